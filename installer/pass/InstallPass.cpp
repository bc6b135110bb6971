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

#include <optional>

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
/** Fills each format's outcome with what the plan decided where the engine did not run it. */
void applyPlan (const PassPlan::Plan& plan, FormatOutcomes& formats)
{
    for (size_t slot = 0; slot < plan.size(); ++slot)
    {
        const auto& step = plan[slot];
        auto& f = formats[slot];
        f.found = step.found;
        if (step.step != PassPlan::Step::leave)
            continue;
        f.ok = step.failure == FailureKind::none;
        f.reason = step.reason;
        f.failure = step.failure;
    }
}

/** What the engine did with a format: its record, with what the plan found before it. */
void takeRun (FormatOutcome& f, const FormatOutcome& ran, const PassPlan::Format& step)
{
    const auto asked = f.asked;
    f = ran;
    f.asked = asked;
    f.found = step.found;
    f.reinstalled = step.step == PassPlan::Step::reinstall;
}

InstallPass::Outcome startOutcome (const InstallSession& session, const InstallPass::Request& request, const InstallEngine::Selection& asked)
{
    InstallPass::Outcome outcome;
    outcome.action = request.action;
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        auto& f = outcome.formats[(size_t) slot];
        f.asked = asked[(size_t) slot];
        f.path = session.bundle (slot);
    }
    return outcome;
}

void noteOf (const PassLock::Attempt& lock, const InstallSession& session, InstallPass::Outcome& outcome)
{
    auto notes = lock.notes;
    notes.add (session.settingsNote);
    notes.removeEmptyStrings();
    outcome.note = notes.joinIntoString ("; ");
}

/** Every format asked for fails for the reason the pass could not start for. */
void cannotStart (InstallPass::Outcome& outcome, FailureKind kind, const juce::String& reason)
{
    outcome.reason = reason;
    outcome.failure = kind;
    for (auto& f : outcome.formats)
    {
        if (f.asked)
        {
            f.reason = reason;
            f.failure = kind;
        }
    }
}

/** Plans the pass from what it found, then has the engine carry out the plan's changes. */
void runPlan (const InstallSession& session, const InstallPass::Request& request,
              const InstalledSnapshot& before, const InstallEngine::ArchiveForSlot& archiveFor, InstallPass::Outcome& outcome)
{
    const auto uninstall = request.action == PassAction::uninstall;
    InstallEngine::Selection asked {};
    for (size_t slot = 0; slot < asked.size(); ++slot)
        asked[slot] = outcome.formats[slot].asked;

    // Each archive is asked for, and its directory read, once, however many steps read it: a
    // repair's check, then the install.
    std::array<std::optional<BundleArchive::Archive>, numFormatSlots> read;
    InstallEngine::Archives archives {};
    for (const auto slot : shippedSlots)
        if (asked[(size_t) slot] && ! uninstall)
        {
            const auto resource = archiveFor (slot);
            archives[(size_t) slot] = &read[(size_t) slot].emplace (resource.data, (size_t) resource.size);
        }

    const auto repair = request.action == PassAction::repair;
    const auto plan = PassPlan::make (request.action, asked, { repair ? FormatCheck::of (session, before, asked, archives) : std::vector<FormatCheck>(),
                                                               before, request.allowDowngrade });
    applyPlan (plan, outcome.formats);
    const auto changing = PassPlan::changing (plan);
    // What the check found not whole is replaced without being read again.
    InstallEngine::Selection checkedNotWhole {};
    for (const auto slot : shippedSlots)
        checkedNotWhole[(size_t) slot] = plan[(size_t) slot].step == PassPlan::Step::reinstall;
    const auto ran = InstallEngine::runPass (changing, uninstall ? PassAction::uninstall : PassAction::install, session.installFolders,
                                             session.productName, archives, checkedNotWhole, request.progress);
    for (const auto slot : shippedSlots)
    {
        auto& f = outcome.formats[(size_t) slot];
        if (changing[(size_t) slot])
            takeRun (f, ran[(size_t) slot], plan[(size_t) slot]);
        if (f.asked && ! f.ok)
            f.reason = withSettingsFile (session, slot, f);
    }
}

/** What each shipped format's copy was before the pass, and is after it. */
void recordCopies (const InstalledSnapshot& before, const InstalledSnapshot& after, FormatOutcomes& formats)
{
    for (const auto slot : shippedSlots)
    {
        auto& f = formats[(size_t) slot];
        f.installedBefore = before[(size_t) slot].installed;
        f.versionBefore = before[(size_t) slot].libraryVersion;
        f.installedAfter = (f.asked ? after : before)[(size_t) slot].installed;
        f.versionAfter = (f.asked ? after : before)[(size_t) slot].libraryVersion;
    }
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

    juce::StringArray formats;
    for (int slot = 0; slot < numFormatSlots; ++slot)
        if (now.isWorking (slot))
            formats.add (formatNames[slot]);
    const juce::String doing = action == Action::install ? "Installing" : action == Action::uninstall ? "Uninstalling" : "Repairing";
    return formats.isEmpty() ? doing : doing + " " + listInWords (formats);
}

InstallPass::Outcome InstallPass::run (const InstallSession& session, const Request& request, const InstallEngine::ArchiveForSlot& archiveFor)
{
    // A format the product does not ship is another installer's business: never asked for here.
    InstallEngine::Selection asked {};
    for (const auto slot : shippedSlots)
        asked[(size_t) slot] = request.formats[(size_t) slot];
    jassert (asked == request.formats);
    auto outcome = startOutcome (session, request, asked);

    // A pass with nothing to do, or nothing to do it with, has nothing to wait for.
    const bool anything = std::any_of (asked.begin(), asked.end(), [] (bool b) { return b; });
    const bool noSource = request.action != Action::uninstall && isLeanCopy();
    auto lock = anything && ! noSource ? PassLock::take (session.lockFolders(), PassLock::passWaitMs, PassLock::TakeBack::yes) : PassLock::Attempt {};
    noteOf (lock, session, outcome);
    const auto logFolder = lock.logFolder != juce::File() ? lock.logFolder : session.settingsFolder;

    // What killed passes left is put right first, so that what the pass finds is what is there;
    // read under the lock, so that no other pass changes it between the reading and this pass.
    if (lock.lock != nullptr)
        InstallEngine::tidyUp (session.installFolders, session.productName);
    const auto before = session.snapshot();

    if (! anything)
        cannotStart (outcome, FailureKind::nothingSelected, "nothing was selected: choose the formats to " + wordFor (request.action));
    else if (noSource)
        cannotStart (outcome, FailureKind::sourceAbsent, "this copy of the installer, kept for uninstalling, carries no plug-ins: to "
                                                             + wordFor (request.action) + ", run the installer of " + session.productName
                                                             + " " + ProductInfo::version());
    else if (lock.lock == nullptr)
        cannotStart (outcome, lock.failure, lock.reason);
    else
        runPlan (session, request, before, archiveFor, outcome);

    outcome.installed = outcome.reason.isEmpty() ? session.snapshot() : before;
    recordCopies (before, outcome.installed, outcome.formats);
    // Every pass that ran leaves the installed apps' entry as the disk is, whoever changed it.
    if (outcome.reason.isEmpty())
        if ((outcome.entryProblem = AppsEntry::reconcile (session, outcome.installed)).isNotEmpty())
            outcome.note = outcome.note.isEmpty() ? outcome.entryProblem : outcome.note + "; " + outcome.entryProblem;
    logTo (logFolder, session, request, outcome);
    return outcome;
}

void InstallPass::tidyUpNow (const InstallSession& session)
{
    if (const auto lock = PassLock::acquire (session.lockFolders(), 0))
        InstallEngine::tidyUp (session.installFolders, session.productName);
}
