#pragma once

#include "FormatCheck.h"
#include "InstallPass.h"
#include "Language.h"

#include <functional>

/** The installer without its window, for deployment tools that run it unattended, read its
    exit code and log its output. It begins as the window does (InstallSession) and runs the
    same pass under the same lock; it only reads its orders from the arguments instead of the
    buttons.
*/
namespace CommandLine
{
    /** The codes of the Windows installer conventions, which deployment tools act on: they
        try again later on exitBusy and schedule a restart on exitRestartNeeded.
    */
    enum ExitCode
    {
        exitSucceeded      = 0,     // every requested format succeeded
        exitFailed         = 1,     // a format failed, or the window could not open
        exitUsage          = 2,     // the arguments could not be understood
        // Where every format that failed failed for one reason, the system's code for it:
        exitAccessDenied   = 5,     // ERROR_ACCESS_DENIED
        exitWriteProtected = 19,    // ERROR_WRITE_PROTECT: the disk is read-only
        exitInUse          = 32,    // ERROR_SHARING_VIOLATION: a program holds a file of the plug-in
        exitDiskFull       = 112,   // ERROR_DISK_FULL
        exitInstallFolder  = 267,   // ERROR_DIRECTORY: the install folder is not set or cannot be used
        exitStopped        = 1602,  // ERROR_INSTALL_USEREXIT: the pass was stopped
        exitSourceAbsent   = 1612,  // ERROR_INSTALL_SOURCE_ABSENT: the lean copy was asked to install or repair
        exitDamagedPackage = 1620,  // ERROR_INSTALL_PACKAGE_INVALID: the carried archive is damaged
        exitNewerInstalled = 1638,  // ERROR_PRODUCT_VERSION: a newer version is installed, and was kept
        exitNotInstalled   = 1605,  // --verify: a format asked for is not installed (and none is damaged)
        exitBusy           = 1618,  // another installer kept the machine busy for too long
        exitRestartNeeded  = 3010   // every requested format succeeded; a restart finishes the job
    };

    /** The exit code for a pass's outcome. */
    int exitCodeFor (const InstallPass::Outcome&);

    /** The exit code for what --verify found: 1 when a format is damaged, at another version or
        cannot be compared; else exitNotInstalled when one is not installed; else 0.
    */
    int exitCodeFor (const std::vector<FormatCheck>&);

    struct Request
    {
        enum class Action { window, help, licence, version, status, install, uninstall, verify, repair };

        Action action = Action::window;
        InstallEngine::Selection formats {};
        bool json = false;

        /** No progress line, even on a terminal. */
        bool quiet = false;

        /** --install or --repair replaces a newer installed copy with the carried one. */
        bool allowDowngrade = false;

        /** The window opens to uninstall (MainComponent::startUninstalling). */
        bool uninstallWindow = false;

        /** The language the window speaks, chosen by --language; else the system's. */
        std::optional<Language> language;
        juce::String error;     // what is wrong with the arguments; empty when nothing is

        bool opensWindow() const  { return action == Action::window && error.isEmpty(); }
    };

    /** The request the arguments (without the program's own name) make: the window for none. */
    Request parse (const juce::StringArray& arguments);

    /** Where output goes: lines of results and of errors, and the one line of a running pass's
        progress, shown in place of the one before and cleared with an empty line. Without a
        progress function, a pass shows none.
    */
    struct Output
    {
        std::function<void (const juce::String&)> out, error;
        std::function<void (const juce::String&)> progress = nullptr;
    };

    /** Carries out any request but the window's, and returns the exit code. */
    int run (const Request&, const Output&);
}
