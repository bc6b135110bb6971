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

    /** Makes the entry and the kept copy match what is installed after a pass, in steps
        (Steps): with at least one format installed, the kept copy is put in place (unless it is
        this installer's lean copy already, or a newer installer) and then the entry written with
        the installed version and size; with none, the entry goes, then the kept copy, at the next
        restart when it is the one running. A failure stops the steps, leaves the pass's own
        outcome as it is, and gives the words for the log; empty when every step succeeded.
    */
    juce::String reconcile (const InstallSession&, const InstalledSnapshot& after, FileOperations& = FileOperations::system());

    /** The names of the steps reconcile takes for what is installed after a pass. */
    juce::StringArray stepNames (const InstallSession&, const InstalledSnapshot& after);

    /** The entry's values for what is installed, as reconcile writes them. */
    juce::NamedValueSet valuesFor (const InstallSession&, const InstalledSnapshot&);
}
