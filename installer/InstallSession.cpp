/*
 * Settles the folders first, defaults and then settings, because the tidy-up works on whatever
 * folders result.
 */
#include "InstallSession.h"

#include "InstallEngine.h"
#include "PassLock.h"
#include "SettingsFile.h"
#include "SystemFolders.h"

InstallSession InstallSession::begin (const juce::String& productName)
{
    InstallSession session { SettingsFile::folderIn (SystemFolders::commonAppData()), defaultInstallFolders(), {} };
    session.settingsNote = SettingsFile::apply (session.settingsFolder, session.installFolders);

    // A wait of 0 keeps start-up from being held up by another installer's pass.
    if (const auto lock = PassLock::acquire (session.settingsFolder, 0))
        InstallEngine::tidyUp (*lock, session.installFolders, productName);
    return session;
}
