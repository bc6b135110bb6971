#include "InstallPass.h"

#include "AppsEntry.h"
#include "FormatCheck.h"
#include "InstalledState.h"
#include "ListInWords.h"
#include "PassLock.h"
#include "PassLog.h"
#include "PassPlan.h"
#include "ProductInfo.h"
#include "SettingsFile.h"

namespace
{
/** The engine names the folder; a folder the user never chose comes from the settings file, and
    that file is what they must change when the folder is what failed.
*/
juce::String withSettingsFile (const InstallSession& session, int slot, const FormatOutcome& f)
{
    if (f.failure != FailureKind::installFolder || session.installFolders[(size_t) slot] == defaultInstallFolders()[(size_t) slot])
        return f.reason;
    return f.reason + " (the folder is named in " + session.settingsFolder.getChildFile (SettingsFile::fileName).getFullPathName() + ")";
}
/** The record goes to the folder's log; should that log be held open by someone who lets no one
    write it, to the administrators' own folder, whose log no user may open (and so hold), saying
    why.
*/
void logTo (const juce::File& folder, const InstallSession& session, const InstallPass::Request& request, InstallPass::Outcome& outcome)
{
    const auto written = PassLog::append (folder, request.frontEnd, outcome, folder != session.administratorsFolder);
    if (written.wasOk())
    {
        outcome.log = folder.getChildFile (PassLog::fileName);
        return;
    }
    if (folder == session.administratorsFolder)
        return;
    auto moved = outcome;
    juce::StringArray notes { outcome.note, "the log in " + folder.getFullPathName() + " could not be written ("
                                            + written.getErrorMessage() + "): this record is written here instead" };
    notes.removeEmptyStrings();
    moved.note = notes.joinIntoString ("; ");
    if (PassLog::append (session.administratorsFolder, request.frontEnd, moved, false).wasOk())
        outcome.log = session.administratorsFolder.getChildFile (PassLog::fileName);
}
/** What a pass found and did, from which its outcome is made. */
struct Findings
{
    InstallEngine::Selection asked {};

    /** Why it could not start, and how; empty and none when it ran. */
    juce::String reason {};
    FailureKind failure = FailureKind::none;

    PassPlan::Plan plan {};
    InstallEngine::Changes changes {};
    InstalledSnapshot before {}, after {};
    juce::String note {}, entryProblem {};
};

/** The pass's outcome, made once, here, from what it found and did: each format's record from
    the plan, the engine's change and the two snapshots; the pass's own reason, note and
    entry problem.
*/
InstallPass::Outcome outcomeOf (const InstallSession& session, PassAction action, const Findings& found)
{
    InstallPass::Outcome outcome;
    outcome.action = action;
    outcome.reason = found.reason;
    outcome.failure = found.failure;
    outcome.installed = found.reason.isEmpty() ? found.after : found.before;
    outcome.entryProblem = found.entryProblem;
    juce::StringArray notes { found.note, found.entryProblem };
    notes.removeEmptyStrings();
    outcome.note = notes.joinIntoString ("; ");

    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        auto& f = outcome.formats[(size_t) slot];
        f.asked = found.asked[(size_t) slot];
        f.path = session.bundle (slot);
        if (! isShipped (slot))
            continue;
        const auto& after = (f.asked ? outcome.installed : found.before)[(size_t) slot];
        f.installedBefore = found.before[(size_t) slot].installed;
        f.versionBefore = found.before[(size_t) slot].libraryVersion;
        f.installedAfter = after.installed;
        f.versionAfter = after.libraryVersion;
        if (! f.asked)
            continue;

        const auto& step = found.plan[(size_t) slot];
        const auto& change = found.changes[(size_t) slot];
        if (found.reason.isNotEmpty())
        {
            f.reason = found.reason;
            f.failure = found.failure;
            continue;
        }
        f.found = step.found;
        if (change.has_value())
        {
            f.ok = change->result.wasOk();
            f.reason = change->result.getErrorMessage();
            f.failure = change->result.kind();
            f.restartNeeded = f.ok && change->restartNeeded;
            f.leftIntact = f.ok && change->leftIntact;
            f.reinstalled = step.step == PassPlan::Step::reinstall;
        }
        else
        {
            jassert (step.step == PassPlan::Step::leave);
            f.ok = step.failure == FailureKind::none;
            f.reason = step.reason;
            f.failure = step.failure;
        }
        if (! f.ok)
            f.reason = withSettingsFile (session, slot, f);
    }
    return outcome;
}

juce::String noteOf (const PassLock::Attempt& lock, const InstallSession& session)
{
    auto notes = lock.notes;
    notes.add (session.settingsNote);
    notes.removeEmptyStrings();
    return notes.joinIntoString ("; ");
}

/** Plans the pass from what it found, then has the engine carry out the plan's changes. */
void runPlan (const InstallSession& session, const InstallPass::Request& request, const InstallEngine::ArchiveForSlot& archiveFor,
              Findings& found)
{
    const auto& asked = found.asked;
    const InstallEngine::ReadArchives read (asked, request.action, archiveFor);
    const auto& archives = read.get();

    const auto repair = request.action == PassAction::repair;
    found.plan = PassPlan::make (request.action, asked, { repair ? FormatCheck::of (session, found.before, asked, archives) : std::vector<FormatCheck>(),
                                                          found.before, request.allowDowngrade });
    // What the check found not whole is replaced without being read again.
    const auto work = PassPlan::work (request.action, found.plan);
    found.changes = InstallEngine::runPass (work.changing, work.action, session.installFolders, session.productName, archives,
                                            work.copiesThere, request.progress);
}
} // namespace

bool InstallPass::Outcome::succeeded() const
{
    return allAskedSucceeded (formats);
}

bool InstallPass::Outcome::restartNeeded() const
{
    return std::any_of (formats.begin(), formats.end(), [] (const auto& f) { return f.asked && f.restartNeeded; });
}

juce::String InstallPass::Outcome::firstReason() const
{
    if (reason.isNotEmpty())
        return reason;
    for (const auto& f : formats)
        if (f.asked && ! f.ok)
            return f.reason;
    return {};
}

juce::String InstallPass::describe (Action action, const PassProgress::Snapshot& now, bool stopping)
{
    if (stopping)
        return juce::String::fromUTF8 ("Stopping\xe2\x80\xa6");

    const auto formats = workingFormats (now);
    const juce::String doing = action == Action::install ? "Installing" : action == Action::uninstall ? "Uninstalling" : "Repairing";
    return formats.isEmpty() ? doing : doing + " " + listInWords (formats);
}

juce::StringArray InstallPass::workingFormats (const PassProgress::Snapshot& now)
{
    juce::StringArray formats;
    for (int slot = 0; slot < numFormatSlots; ++slot)
        if (now.isWorking (slot))
            formats.add (formatNames[slot]);
    return formats;
}

InstallPass::Outcome InstallPass::run (const InstallSession& session, const Request& request, const InstallEngine::ArchiveForSlot& archiveFor)
{
    // A format the product does not ship is another installer's business: never asked for here.
    Findings found;
    for (const auto slot : shippedSlots)
        found.asked[(size_t) slot] = request.formats[(size_t) slot];
    jassert (found.asked == request.formats);

    // A pass with nothing to do, or nothing to do it with, has nothing to wait for.
    const bool anything = std::any_of (found.asked.begin(), found.asked.end(), [] (bool b) { return b; });
    const bool noSource = request.action != Action::uninstall && isLeanCopy();
    auto lock = anything && ! noSource ? PassLock::take (session.lockFolders(), PassLock::passWaitMs, PassLock::TakeBack::yes) : PassLock::Attempt {};
    found.note = noteOf (lock, session);
    const auto logFolder = lock.logFolder != juce::File() ? lock.logFolder : session.settingsFolder;

    // What killed passes left is put right first, so that what the pass finds is what is there;
    // read under the lock, so that no other pass changes it between the reading and this pass.
    if (lock.lock != nullptr)
        InstallEngine::tidyUp (session.installFolders, session.productName);
    found.before = session.snapshot();

    if (! anything)
        std::tie (found.failure, found.reason) = std::pair (FailureKind::nothingSelected, "nothing was selected: choose the formats to " + wordFor (request.action));
    else if (noSource)
        std::tie (found.failure, found.reason) = std::pair (FailureKind::sourceAbsent, "this copy of the installer, kept for uninstalling, carries no plug-ins: to "
                                                                                          + wordFor (request.action) + ", run the installer of " + session.productName
                                                                                          + " " + ProductInfo::version());
    else if (lock.lock == nullptr)
        std::tie (found.failure, found.reason) = std::pair (lock.failure, lock.reason);
    else
        runPlan (session, request, archiveFor, found);

    if (found.reason.isEmpty())
    {
        found.after = session.snapshot();
        // Every pass that ran leaves the installed apps' entry as the disk is, whoever changed it.
        found.entryProblem = AppsEntry::reconcile (session, found.after);
    }
    auto outcome = outcomeOf (session, request.action, found);
    logTo (logFolder, session, request, outcome);
    return outcome;
}

void InstallPass::tidyUpNow (const InstallSession& session)
{
    if (const auto lock = PassLock::acquire (session.lockFolders(), 0))
        InstallEngine::tidyUp (session.installFolders, session.productName);
}
