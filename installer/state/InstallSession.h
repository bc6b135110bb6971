#pragma once

#include "InstallFolders.h"
#include "InstalledState.h"
#include "LockFolders.h"

/** What the window and the command line both begin with, so that they see the same folders
    and the same bundles.
*/
struct InstallSession
{
    /** The product whose bundles this session installs, removes and reads. */
    juce::String productName;

    /** The maker's folder, holding the settings file, the log, and the lock older installers
        take.
    */
    juce::File settingsFolder;

    /** The default folders with the settings file's rules applied (SettingsFile::apply). */
    InstallFolders installFolders;

    /** Why the settings file was not used, when there was one; for the log. */
    juce::String settingsNote;

    /** The administrators' own folder, holding the lock every pass takes (PassLock). */
    juce::File administratorsFolder;

    LockFolders lockFolders() const  { return { settingsFolder, administratorsFolder }; }

    /** Where a format's bundle is, and what is there now, read from the disk at each call. */
    juce::File bundle (int slot) const                 { return bundleFile (slot, installFolders, productName); }
    InstalledCopy installedCopy (int slot) const       { return ::installedCopy (slot, installFolders, productName); }
    InstalledSnapshot snapshot() const                 { return readInstalled (installFolders, productName); }

    /** Reads the settings file, making the maker's folder and the settings file where they are
        missing. What a killed pass left is the next pass's to tidy (InstallPass::tidyUpNow, for a
        window that shows what is there before any pass).
    */
    static InstallSession begin (const juce::String& productName);

    /** A session that changes nothing on the disk: the settings file is read as begin reads it,
        but neither it nor any folder is made, and no lock is taken; leftovers are left alone.
    */
    static InstallSession beginReadOnly (const juce::String& productName);
};
