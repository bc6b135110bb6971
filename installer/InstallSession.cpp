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

InstallSession InstallSession::begin (const juce::String& productName, Leftovers leftovers)
{
    const auto lockFolders = machineLockFolders();
    InstallSession session { productName, lockFolders.maker, defaultInstallFolders(), {}, lockFolders.administrators };
    session.settingsNote = SettingsFile::apply (session.settingsFolder, session.installFolders);

    if (leftovers == Leftovers::leaveToThePass)
        return session;
    if (const auto lock = PassLock::acquire (session.lockFolders(), 0))
        InstallEngine::tidyUp (*lock, session.installFolders, productName);
    return session;
}
