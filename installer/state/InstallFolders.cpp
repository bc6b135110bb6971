/*
 * Builds the default install folder for each format slot, and measures a folder's path against the
 * lengths Windows allows.
 */
#include "InstallFolders.h"

#include "SystemFolders.h"

InstallFolders defaultInstallFolders()
{
    const auto root = SystemFolders::driveC().getChildFile (defaultInstallRootOnDriveC);
    InstallFolders folders;
    for (int slot = 0; slot < numFormatSlots; ++slot)
        folders[(size_t) slot] = root.getChildFile (defaultInstallSubfolder (slot));
    return folders;
}

juce::String tooLongForWindows (const juce::File& folder)
{
    // With the room taken off, the longest folder path accepted is 32767 - 1024 = 31743 units.
    constexpr int longestPath = 32767, roomForTheBundle = 1024, longestName = 255;
    // Counts UTF-16 units, not characters: one outside the basic plane takes four bytes, so it
    // counts as two.
    const auto units = [] (const juce::String& text) { return (int) (juce::CharPointer_UTF16::getBytesRequiredFor (text.getCharPointer()) / 2); };
    if (units (folder.getFullPathName()) > longestPath - roomForTheBundle)
        return "its path is longer than Windows allows";
    // Each name is measured by itself, since a short path can still hold one that is too long: 255
    // units pass, 256 do not.
    for (const auto& name : juce::StringArray::fromTokens (folder.getFullPathName(), juce::File::getSeparatorString(), {}))
        if (units (name) > longestName)
            return "a name in its path is longer than Windows allows";
    return {};
}
