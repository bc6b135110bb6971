#pragma once

#include <juce_core/juce_core.h>

/** Whether the program can open its window here. On Linux that needs an X display, which a
    program started over ssh, from a service or in a container may not have; the framework
    would crash without one.
*/
namespace WindowSystem
{
    /** True when a window can open; otherwise why not. */
    bool canOpenWindows (juce::String& whyNot);
}
