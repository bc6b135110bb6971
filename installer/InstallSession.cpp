/*
 * Builds an install session from the default folders and the settings file's changes to them, then
 * tidies the install folders under the pass lock unless the caller leaves that to the pass.
 */
#include "InstallSession.h"

#include "InstallEngine.h"
#include "PassLock.h"
#include "SettingsFile.h"
#include "SystemFolders.h"

PassLock::Folders machineLockFolders()
{
    return { SettingsFile::folderIn (SystemFolders::commonAppData()),
             PassLock::administratorsFolderIn (SystemFolders::driveC().getChildFile (defaultInstallRootOnDriveC)) };
}

namespace
{
InstallSession withDefaultFolders (const juce::String& productName)
{
    const auto lockFolders = machineLockFolders();
    return { productName, lockFolders.maker, defaultInstallFolders(), {}, lockFolders.administrators };
}
} // namespace

InstallSession InstallSession::begin (const juce::String& productName, Leftovers leftovers)
{
    auto session = withDefaultFolders (productName);
    // Comes before the tidying, which has to look in the folders the settings file chose, not in
    // the defaults.
    session.settingsNote = SettingsFile::apply (session.settingsFolder, session.installFolders);

    if (leftovers == Leftovers::leaveToThePass)
        return session;
    // With a timeout of 0, a lock held elsewhere is not waited for: the tidying is skipped and the
    // session begins all the same.
    if (const auto lock = PassLock::acquire (session.lockFolders(), 0))
        InstallEngine::tidyUp (*lock, session.installFolders, productName);
    return session;
}

InstallSession InstallSession::beginReadOnly (const juce::String& productName)
{
    auto session = withDefaultFolders (productName);
    session.settingsNote = SettingsFile::applyReadOnly (session.settingsFolder, session.installFolders);
    return session;
}
