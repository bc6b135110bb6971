#include "LargeMemory.h"

#include <cstdlib>
#include <sys/mman.h>

namespace
{
constexpr size_t hugePage = 2u << 20;
}

LargeMemory::Block LargeMemory::allocate (size_t size)
{
    // Whole huge pages, aligned to one, or the system cannot back them so.
    const auto rounded = (std::max (size, (size_t) 1) + hugePage - 1) / hugePage * hugePage;
    auto* memory = static_cast<juce::uint8*> (std::aligned_alloc (hugePage, rounded));
    // Only advice: a system without huge pages gives ordinary ones.
    if (memory != nullptr)
        madvise (memory, rounded, MADV_HUGEPAGE);
    return Block (memory);
}

void LargeMemory::Release::operator() (juce::uint8* memory) const
{
    std::free (memory);
}
