#include "LargeMemory.h"

#include <cstdlib>

// Large pages on Windows need a privilege that is not a user's (SeLockMemoryPrivilege), and are
// locked in memory besides: ordinary pages.

LargeMemory::Block LargeMemory::allocate (size_t size)
{
    return Block (static_cast<juce::uint8*> (std::malloc (std::max (size, (size_t) 1))));
}

void LargeMemory::Release::operator() (juce::uint8* memory) const
{
    std::free (memory);
}
