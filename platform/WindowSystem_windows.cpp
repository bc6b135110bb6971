/*
 * Answers true without any test and leaves the caller's string untouched.
 */
#include "WindowSystem.h"

bool WindowSystem::canOpenWindows (juce::String&)
{
    return true;
}
