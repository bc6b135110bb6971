/*
 * Puts together the folders a session works with. Both ways to begin start from the same defaults
 * and then apply the settings file over them; they differ only in which SettingsFile call does
 * that.
 */
#include "InstallSession.h"

#include "MakerInfo.h"
#include "SettingsFile.h"
#include "SystemFolders.h"

juce::File administratorsFolderIn (const juce::File& commonProgramFiles)
{
    return commonProgramFiles.getChildFile (MakerInfo::name());
}

LockFolders machineLockFolders()
{
    // The maker's folder comes first and the administrators' second, the same order as in
    // InstallSession::lockFolders.
    return { SettingsFile::folderIn (SystemFolders::commonAppData()),
             administratorsFolderIn (SystemFolders::driveC().getChildFile (defaultInstallRootOnDriveC)) };
}

namespace
{
InstallSession withDefaultFolders (const juce::String& productName)
{
    const auto lockFolders = machineLockFolders();
    // The values follow the order of InstallSession's members, so reordering those would mix up
    // the folders. The empty one is settingsNote, filled in once the settings are applied.
    return { productName, lockFolders.maker, defaultInstallFolders(), {}, lockFolders.administrators };
}
} // namespace

InstallSession InstallSession::begin (const juce::String& productName)
{
    auto session = withDefaultFolders (productName);
    // The default folders must be in place by now, because the settings are applied on top of
    // them.
    session.settingsNote = SettingsFile::apply (session.settingsFolder, session.installFolders);
    return session;
}

InstallSession InstallSession::beginReadOnly (const juce::String& productName)
{
    auto session = withDefaultFolders (productName);
    session.settingsNote = SettingsFile::applyReadOnly (session.settingsFolder, session.installFolders);
    return session;
}
