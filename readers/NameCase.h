#pragma once

#include <juce_core/juce_core.h>

/** Names as Windows tells them apart on NTFS: whatever their case. It upper-cases each UTF-16
    code unit of both names by one table, Unicode's simple upper-case mapping of the Basic
    Multilingual Plane, and compares what it gets; there is no other folding (no normalisation,
    and the German sharp s stays one letter). The same table on every build machine and target,
    so that the build's check of an archive and the installer on Windows agree.
*/
namespace NameCase
{
    /** The upper case NTFS gives one character; one outside the Basic Multilingual Plane is its
        own.
    */
    juce::juce_wchar upperAsWindows (juce::juce_wchar);

    /** The name with every character upper-cased so: two names are one file on Windows when
        these are equal.
    */
    juce::String foldedAsWindows (const juce::String&);
}
