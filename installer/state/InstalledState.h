#pragma once

#include "InstallFolders.h"

/** Whether, and in which version, each format is installed: read from the disk on every call,
    never remembered. The bundle of a slot is productName + the slot's extension in the slot's
    install folder; it counts as installed when anything exists there, through links (a
    dangling link is not installed).
*/
juce::String bundleName (int slot, const juce::String& productName);
juce::File bundleFile (int slot, const InstallFolders&, const juce::String& productName);

/** What is at a slot's bundle, read once: where it is, whether it counts as installed, and its
    version ("" when it has none or nothing is installed).
*/
struct InstalledCopy
{
    juce::File path;
    bool installed = false;

    /** The version as the screen and the status show it (versionModule), and the version that
        decides whether the copy is the carried one (libraryModule): the same but for a bundle
        that is a folder, whose own version cannot be read.
    */
    juce::String version, libraryVersion {};

    /** Where a killed pass left the installed bundle moved aside, with nothing at its name:
        the next pass puts it back. None mostly.
    */
    juce::File movedAside {};

    /** Why nothing in the bundle was read: its folder is one that others than administrators
        (and whoever runs this) could change, so what it holds could be anything, a pipe that
        never answers included. Empty mostly.
    */
    juce::String notTrusted {};
};

InstalledCopy installedCopy (int slot, const InstallFolders&, const juce::String& productName);

/** Every shipped slot's installed copy, read once, at one moment of a pass: what the pass
    decides by and reports. A slot the product does not ship is left empty.
*/
using InstalledSnapshot = std::array<InstalledCopy, numFormatSlots>;

InstalledSnapshot readInstalled (const InstallFolders&, const juce::String& productName);
bool isFormatInstalled (int slot, const InstallFolders&, const juce::String& productName);

/** The installed library's file version, or "" when it has none. The library is the format's
    version module (the format table): the bundle itself, or a file inside it.
*/
juce::String installedVersion (int slot, const InstallFolders&, const juce::String& productName);


