#pragma once

#include <juce_core/juce_core.h>

/** Who the installer runs as: what a support desk needs to know about a pass. */
namespace Identity
{
    /** The account's name, as the system knows it. */
    juce::String userName();

    /** Whether it runs with administrator rights: root on Linux, an elevated token on Windows. */
    bool isElevated();
}
