#include "FileSystem.h"

juce::String FileSystem::uniqueSuffix()
{
    // Each thread's own, seeded apart from the others' by its address as well as the clock.
    thread_local juce::Random random;
    return juce::String::toHexString (random.nextInt64());
}
