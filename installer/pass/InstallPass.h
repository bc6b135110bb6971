#pragma once

#include "InstallEngine.h"
#include "InstallSession.h"
#include "PassProgress.h"

/** One pass over the formats a user asked for, the same for every front end: it takes the
    machine-wide lock, finishes what a killed pass left, installs or uninstalls each format,
    reads what is installed before and after, and appends a record to the maker's log. The
    window and the command line only ask and show.
*/
namespace InstallPass
{
    using Action = PassAction;

    struct Request
    {
        Action action = Action::install;
        InstallEngine::Selection formats {};

        /** Who asked, for the log: "window" or "command line". */
        juce::String frontEnd;

        /** Where the pass reports how far it has got and learns that it should stop; optional. */
        PassProgress* progress = nullptr;

        /** Whether a newer installed copy is replaced by the carried one: the window's person
            who clicks INSTALL asks for that; a deployment must say so (--allow-downgrade).
        */
        bool allowDowngrade = false;
    };

    struct Outcome
    {
        Action action = Action::install;
        FormatOutcomes formats {};

        /** What is installed once the pass has ended, read once, for whoever shows it next. */
        InstalledSnapshot installed {};

        /** Why the pass changed nothing at all, when it could not start, and what kind of
            failure that is; empty and none when it ran.
        */
        juce::String reason;
        FailureKind failure = FailureKind::none;

        /** It could not start because another installer kept the machine busy for too long:
            worth trying again later.
        */
        bool busy() const  { return failure == FailureKind::busy; }

        /** The log the pass's record went to; none when it could not be written. */
        juce::File log;

        /** What the pass did or met besides the formats, for the log: a maker's folder taken
            back from a user who made it first, a settings file that was not used. Empty mostly.
        */
        juce::String note;

        /** Why the installed apps' entry or the kept installer could not be made to match what is
            installed (AppsEntry::reconcile), also in the note; empty mostly. The formats are done
            as they say, but deployment tools and the person at the window are told: the product
            may not be listed, or not removable from the list.
        */
        juce::String entryProblem;

        /** At least one format was asked for and every one asked for succeeded. */
        bool succeeded() const;

        /** Some format asked for waits for the next restart to finish. */
        bool restartNeeded() const;

        /** The pass's own reason, or that of the first format that failed, in slot order; empty
            when the pass succeeded.
        */
        juce::String firstReason() const;
    };

    /** What a running pass is doing, in a few words: "Installing VST3 and CLAP", say, or just
        "Installing" between formats; "Stopping…" once it was asked to stop.
    */
    juce::String describe (Action, const PassProgress::Snapshot&, bool stopping);

    /** The names of the formats a running pass works on now, in slot order: what describe()
        names, for a front end that words it in another language.
    */
    juce::StringArray workingFormats (const PassProgress::Snapshot&);

    /** Runs the pass. When it cannot start (another installer is busy past PassLock::passWaitMs,
        no lock can be made, nothing was asked for), every format asked for fails with that reason
        and nothing is changed. archiveFor is called once for each format asked for, on the
        thread that runs the pass, before any is installed.
    */
    Outcome run (const InstallSession&, const Request&, const InstallEngine::ArchiveForSlot& archiveFor = payloadArchive);

    /** Puts right what a killed pass left, as a pass begins with, for a window that shows what
        is installed before any pass runs; unless another installer is running a pass right now,
        which does it itself.
    */
    void tidyUpNow (const InstallSession&);
}
