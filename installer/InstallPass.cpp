#include "InstallPass.h"

#include "FormatCheck.h"
#include "InstalledState.h"
#include "PassLock.h"
#include "PassLog.h"
#include "SettingsFile.h"

namespace
{
void readBefore (FormatOutcome& f, const InstalledCopy& copy)
{
    f.installedBefore = f.installedAfter = copy.installed;
    f.versionBefore = f.versionAfter = copy.version;
}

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
    write it, to the administrators' own folder, where no user can hold one, saying why.
*/
void logTo (const juce::File& folder, const InstallSession& session, const InstallPass::Request& request, InstallPass::Outcome& outcome)
{
    const auto written = PassLog::append (folder, request.frontEnd, outcome);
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
    if (PassLog::append (session.administratorsFolder, request.frontEnd, moved).wasOk())
        outcome.log = session.administratorsFolder.getChildFile (PassLog::fileName);
}
/** Checks each format a repair was asked for, under the pass's lock, and says which are to be
    installed again: those at the carried version that are not whole. The others are left alone;
    one whose archive cannot be read fails.
*/
InstallEngine::Selection findWhatToRepair (const InstallSession& session, const InstallEngine::Selection& asked,
                                           const InstallEngine::ArchiveForSlot& archive, FormatOutcomes& formats)
{
    InstallEngine::Selection damaged {};
    for (const auto& check : FormatCheck::of (session, asked, archive))
    {
        auto& f = formats[(size_t) check.slot];
        f.found = check.words();
        f.ok = check.state != FormatCheck::State::notCompared;
        f.reason = f.ok ? juce::String() : check.reason;
        f.failure = f.ok ? FailureKind::none : FailureKind::other;
        damaged[(size_t) check.slot] = check.state == FormatCheck::State::damaged;
    }
    return damaged;
}

/** The engine's outcome for a format a repair installed again, with what the repair found. */
FormatOutcome withFindings (FormatOutcome ran, const FormatOutcome& checked)
{
    ran.found = checked.found;
    ran.reinstalled = true;
    return ran;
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
    return formats.isEmpty() ? doing : doing + " " + formats.joinIntoString (" and ");
}

InstallPass::Outcome InstallPass::run (const InstallSession& session, const Request& request, const InstallEngine::ArchiveForSlot& archiveFor)
{
    Outcome outcome;
    outcome.action = request.action;
    // A format the product does not ship is another installer's business: never asked for here.
    InstallEngine::Selection asked {};
    for (const auto slot : shippedSlots)
        asked[(size_t) slot] = request.formats[(size_t) slot];
    jassert (asked == request.formats);
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        auto& f = outcome.formats[(size_t) slot];
        f.asked = asked[(size_t) slot];
        f.path = session.bundle (slot);
    }

    // A pass with nothing to do has nothing to wait for.
    const bool anything = std::any_of (asked.begin(), asked.end(), [] (bool b) { return b; });
    auto lock = anything ? PassLock::take (session.lockFolders(), PassLock::passWaitMs, PassLock::TakeBack::yes) : PassLock::Attempt {};
    outcome.busy = lock.failure == PassLock::Attempt::Failure::busy;
    auto notes = lock.notes;
    notes.add (session.settingsNote);
    notes.removeEmptyStrings();
    outcome.note = notes.joinIntoString ("; ");
    const auto logFolder = lock.logFolder != juce::File() ? lock.logFolder : session.settingsFolder;

    const auto cannotStart = [&] (const juce::String& reason)
    {
        outcome.reason = reason;
        for (auto& f : outcome.formats)
            if (f.asked)
                f.reason = reason;
        logTo (logFolder, session, request, outcome);
        return outcome;
    };

    // Read under the lock when there is one, so that no other pass changes them between the
    // read and ours.
    std::array<InstalledCopy, numFormatSlots> before;
    for (const auto slot : shippedSlots)
        readBefore (outcome.formats[(size_t) slot], before[(size_t) slot] = session.installedCopy (slot));

    if (! anything)
        return cannotStart ("nothing was selected: choose the formats to " + wordFor (request.action));
    if (lock.lock == nullptr)
        return cannotStart (lock.reason);

    // Each archive is asked for once, however many steps of the pass read it.
    std::array<Resource, numFormatSlots> archives {};
    for (const auto slot : shippedSlots)
        if (asked[(size_t) slot])
            archives[(size_t) slot] = archiveFor (slot);
    const auto archive = [&archives] (int slot) { return archives[(size_t) slot]; };

    const auto changing = request.action == Action::repair ? findWhatToRepair (session, asked, archive, outcome.formats) : asked;
    const auto ran = InstallEngine::runPass (*lock.lock, changing, request.action == Action::repair ? Action::install : request.action,
                                             session.installFolders, session.productName, archive, request.progress);
    for (const auto slot : shippedSlots)
    {
        auto& f = outcome.formats[(size_t) slot];
        if (changing[(size_t) slot])
            f = request.action == Action::repair ? withFindings (ran[(size_t) slot], f) : ran[(size_t) slot];
        readBefore (f, before[(size_t) slot]);
        if (! f.asked)
            continue;
        if (! f.ok)
            f.reason = withSettingsFile (session, slot, f);
        const auto after = session.installedCopy (slot);
        f.installedAfter = after.installed;
        f.versionAfter = after.version;
    }
    logTo (logFolder, session, request, outcome);
    return outcome;
}
