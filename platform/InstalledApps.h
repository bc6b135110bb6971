#pragma once

#include <juce_core/juce_core.h>

/** The entry that lists a product among the installed apps: Settings > Apps > Installed apps,
    Programs and Features, winget list, and fleet tools' inventories read it. On Windows it is a
    key under HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall, in the 64-bit view, whose
    values are strings and, for a whole number, DWORDs. Linux keeps no registry: there the same
    values are a small JSON file, <key>.entry, in the folder given, so that the logic that keeps
    the entry is the same on both.
*/
namespace InstalledApps
{
    /** Puts the entry in place of any earlier one, with exactly these values; or fails, saying
        why, and the earlier entry stays as it was: on Linux the file is written beside and renamed
        over it; on Windows the key's values are changed one by one, and a refusal puts back those
        it held (a process killed in the middle leaves some values new, each one whole).
    */
    juce::Result write (const juce::File& linuxFolder, const juce::String& key, const juce::NamedValueSet& values);

    /** Removes the entry; ok also when there was none. */
    juce::Result remove (const juce::File& linuxFolder, const juce::String& key);

    /** The entry's values, or none when there is no entry. */
    juce::NamedValueSet read (const juce::File& linuxFolder, const juce::String& key);
}
