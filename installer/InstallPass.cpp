#include "InstallPass.h"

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
    const juce::String doing = action == Action::install ? "Installing" : "Uninstalling";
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
        return cannotStart ("nothing was selected: choose the formats to " + juce::String (request.action == Action::install ? "install" : "uninstall"));
    if (lock.lock == nullptr)
        return cannotStart (lock.reason);

    outcome.formats = InstallEngine::runPass (*lock.lock, asked, request.action, session.installFolders, session.productName, archiveFor,
                                              request.progress);
    for (const auto slot : shippedSlots)
    {
        auto& f = outcome.formats[(size_t) slot];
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
