#pragma once

#include <juce_core/juce_core.h>

/** Who the installer runs as: what a support desk needs to know about a pass. */
namespace Identity
{
    /** The account's name, as the system knows it. */
    juce::String userName();

    /** Whether it runs with administrator rights: root on Linux, an elevated token on Windows. */
    bool isElevated();

   #if JUCE_WINDOWS
    /** Whether this Windows program runs under Wine, which keeps no access lists: every file
        there belongs to the one Unix user who runs it, elevated or not, and whatever it starts
        runs as that user. A program on Windows cannot be told otherwise: ntdll, which names
        Wine, always comes from System32.
    */
    bool runsUnderWine();
   #endif
}
