#pragma once

#include "FileOperations.h"
#include "InstallSession.h"
#include "InstalledState.h"

/** The product's place among the installed apps: its entry (InstalledApps), and the copy of this
    installer that the entry's uninstall strings run, kept in the administrators' folder as
    Windows Installer keeps its package, so that uninstalling, repairing and verifying need no
    download.
*/
namespace AppsEntry
{
    /** Where the kept copy lies: <administrators' folder>/<product>/qv_installer(.exe). */
    juce::File keptInstaller (const InstallSession&);

    /** Makes the entry and the kept copy match what is installed after a pass: with at least
        one format installed, the entry is written with the installed version and size and the
        kept copy put in place (unless it is this installer already, or a newer one); with none,
        both go, the kept copy at the next restart when it is the one running. Best effort: a
        failure leaves the pass's own outcome as it is, and the words for the log.
    */
    juce::String reconcile (const InstallSession&, const InstalledSnapshot& after, FileOperations& = FileOperations::system());

    /** The entry's values for what is installed, as reconcile writes them. */
    juce::NamedValueSet valuesFor (const InstallSession&, const InstalledSnapshot&);
}
