/*
 * Turns the outcome of a finished pass into a block of text and adds it to the log in the maker's
 * folder. The record is built from the outcome alone plus a few facts about the installer, the
 * product and the user, so it can be made without touching the log. Appending first checks the
 * folder, then stamps the current time and hands the text to LogFile with the size at which it
 * rolls. The user name, the note, the reasons, the findings and the paths go through
 * PrintableText::escapeControls on their way into the text.
 */
#include "PassLog.h"

#include "FileTrust.h"
#include "Identity.h"
#include "InstallerInfo.h"
#include "LogFile.h"
#include "PrintableText.h"
#include "ProductInfo.h"

#include <ctime>

namespace
{
juce::String versionText (bool installed, const juce::String& version)
{
    // The flag is tested first because an empty version has two causes: nothing installed, or a
    // bundle whose version could not be read.
    if (! installed)
        return "not installed";
    return version.isEmpty() ? juce::String ("installed, version unreadable") : version;
}

juce::String utcTime (juce::Time time)
{
    // UTC: support desks compare logs from machines in every time zone. One pass at a time
    // writes the log, so gmtime's shared result is not raced.
    const auto seconds = (std::time_t) (time.toMilliseconds() / 1000);
    char text[32] {};
    // The result takes 20 characters and a terminator, so 32 is enough. Milliseconds are cut off,
    // not rounded: 1999 ms gives 1970-01-01T00:00:01Z.
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%SZ", std::gmtime (&seconds));
    return text;
}
} // namespace

std::string PassLog::record (const InstallPass::Outcome& outcome, const juce::String& frontEnd, juce::Time time)
{
    const auto action = wordFor (outcome.action);
    juce::String text;
    text << utcTime (time) << " " << action << " from the " << frontEnd << ": "
         << (outcome.succeeded() ? "succeeded" : "FAILED") << "\n"
         << "installer " << InstallerInfo::version() << ", " << ProductInfo::name() << " " << ProductInfo::version()
         << ", user " << PrintableText::escapeControls (Identity::userName()) << (Identity::isElevated() ? ", elevated" : ", not elevated") << "\n";
    if (outcome.note.isNotEmpty())
        text << "note: " << PrintableText::escapeControls (outcome.note) << "\n";
    if (outcome.reason.isNotEmpty())
        text << "pass: " << PrintableText::escapeControls (outcome.reason) << "\n";

    // A format that was not asked for gets its line too, with its state before and after, so a
    // record shows everything shipped that was on the machine.
    for (const auto slot : shippedSlots)
    {
        const auto& f = outcome.formats[(size_t) slot];
        text << formatNames[slot] << ": ";
        if (! f.asked)
            text << "not asked";
        else
            text << action << " " << (f.ok ? "ok" : "FAILED");
        text << "; before: " << versionText (f.installedBefore, f.versionBefore)
             << "; after: " << versionText (f.installedAfter, f.versionAfter)
             << "; at " << PrintableText::escapeControls (f.path.getFullPathName());
        if (f.leftIntact)
            text << "; intact: left as it is";
        if (f.found.isNotEmpty())
            text << "; found: " << PrintableText::escapeControls (f.found) << (f.reinstalled ? "; installed again" : "; left alone");
        // Both flags are needed: ok is false by default, so a format that was not asked for would
        // otherwise look like a failure with an empty reason.
        if (f.asked && ! f.ok)
            text << "; reason: " << PrintableText::escapeControls (f.reason);
        if (f.restartNeeded)
            text << "; restart needed";
        text << "\n";
    }
    text << "\n";
    return text.toStdString();
}

juce::Result PassLog::append (const juce::File& makerFolder, const juce::String& frontEnd, const InstallPass::Outcome& outcome,
                              bool everyoneReads)
{
    // Everything in the maker's folder is written by path, which is safe only where no one but
    // administrators can swap what the path leads to.
    if (const auto folder = FileTrust::checkFolder (makerFolder); folder.failed())
        return folder;
    // The time is taken here, so append belongs right after the end of the pass.
    return LogFile::append (makerFolder.getChildFile (fileName), record (outcome, frontEnd, juce::Time::getCurrentTime()), rollAtBytes,
                            everyoneReads);
}
