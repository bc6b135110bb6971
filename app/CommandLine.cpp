/*
 * Turns the installer's arguments into a Request, carries it out without a window and ends in an
 * exit code. parse reads the arguments from left to right, stops at the first error and checks
 * last whether the options fit together; it prints nothing and leaves its error text in the
 * Request. run reports that error first, then answers help, licence and version, and begins an
 * InstallSession for the rest, read-only for --status and --verify. Results go to Output::out and
 * problems to Output::error, so JSON output has no messages mixed in. The exitCodeFor functions
 * reduce the results of several formats to one number.
 */
#include "CommandLine.h"

#include "InstallPass.h"
#include "JsonText.h"
#include "PassLog.h"
#include "PassThread.h"
#include "PrintableText.h"
#include "InstalledState.h"
#include "InstallerInfo.h"
#include "Licence.h"
#include "ProductInfo.h"
#include "SettingsFile.h"
#include "SystemFolders.h"
#include "VerifyReport.h"

#include <optional>

namespace
{
using Action = CommandLine::Request::Action;

/** "vst3, clap, aax or all": the shipped formats' words. */
juce::String formatChoices()
{
    // The words come from the shipped formats, so a refusal suggests no format that this installer
    // lacks.
    return shippedFormats (true).joinIntoString (", ") + " or all";
}

/** "--status, --install, --uninstall, --verify and --repair", with "or" in place of "and". */
juce::String actionOptions (const char* lastJoin)
{
    // lastJoin must become a juce::String before it is joined: two plain character pointers cannot
    // be added with +.
    return "--status, --install, --uninstall, --verify " + juce::String (lastJoin) + " --repair";
}

// Like the other refusals, this is a bare clause without a full stop: run puts "qv_installer: "
// before it and ". See qv_installer --help." after it.
juce::String needsFormats (const juce::String& option)
{
    return option + " needs a list of formats: " + formatChoices();
}

// Adds the listed formats to the selection and returns an empty string, or returns what is wrong
// with the list. The selection is filled token by token, so "vst3,foo" has already marked the
// first format when the second is refused. That does no harm because run returns on an error
// before it looks at the formats.
juce::String parseFormats (const juce::String& list, const juce::String& option, InstallEngine::Selection& formats)
{
    // Catches "--install=" and also "--verify=": formatListAt returns the empty text after the
    // equals sign, not a missing list, so a list that may be left out is still refused when it is
    // given empty.
    if (list.trim().isEmpty())
        return needsFormats (option);

    for (const auto& token : juce::StringArray::fromTokens (list, ",", {}))
    {
        // Blanks around a name are dropped, so "vst3, clap" in quotes reads the same as
        // "vst3,clap". Naming a format twice, or beside "all", sets the same flag again and
        // changes nothing.
        const auto name = token.trim();
        const auto slot = slotForWord (name);
        if (name.equalsIgnoreCase ("all"))
            for (const auto shipped : shippedSlots)
                formats[(size_t) shipped] = true;
        else if (slot >= 0 && isShipped (slot))
            formats[(size_t) slot] = true;
        else if (slot >= 0)
            return "this installer carries no " + formatNames[slot] + ": it carries " + shippedFormatList();
        else
            return "unknown format \"" + PrintableText::escapeControls (name) + "\" for " + option + "; use " + formatChoices();
    }
    // No token was refused; parse takes the empty string as "no error".
    return {};
}

/** The list of formats that the option at arguments[i] takes, given as "--install=vst3" or as
    the next argument (and then i moves past it). A list that may be left out, when no list
    follows, stands for every format; one that may not is missing when nothing follows.
*/
std::optional<juce::String> formatListAt (const juce::StringArray& arguments, int& i, bool optional)
{
    // i still points at the option itself here. Only the return that takes the next argument moves
    // it, which keeps the loop in parse from reading the list again as an option.
    const auto& argument = arguments[i];
    if (argument.containsChar ('='))
        return argument.fromFirstOccurrenceOf ("=", false, false);
    // An optional list must not swallow the next option: in "--verify --json" the second argument
    // starts with "-", so the list counts as left out and parse reads --json next. A required list
    // takes whatever follows, and parseFormats then judges it as format names.
    const bool follows = i + 1 < arguments.size()
                      && (! optional || (! arguments[i + 1].startsWith ("-") && arguments[i + 1] != "/?"));
    if (follows)
        return arguments[++i];
    // "all" goes through parseFormats just as if it had been typed, so there is one way to select
    // every shipped format. The empty optional is what parse turns into the needsFormats refusal.
    return optional ? std::optional<juce::String> ("all") : std::nullopt;
}

/** The codes --language takes, as the help and its refusal list them. */
juce::String languageCodes()
{
    juce::StringArray codes;
    for (const auto language : Languages::carried())
        codes.add (Languages::codeOf (language));
    // Languages::carried() is followed by the pseudo language, added separately, so that its code
    // is named in the help and in the refusal too.
    codes.add (Languages::codeOf (Language::pseudo));
    return codes.joinIntoString (", ");
}

juce::String helpText()
{
    // The path is worked out when the help is asked for, so the text shows the settings file's
    // place on this machine. The log named at the end is its sibling in the same folder.
    const auto settings = SettingsFile::folderIn (SystemFolders::commonAppData()).getChildFile (SettingsFile::fileName);
    // The exit codes below are typed as text and not taken from CommandLine::ExitCode, so a number
    // changed there has to be changed here as well.
    return "Usage: qv_installer [--status | --install FORMATS | --uninstall FORMATS | --verify [FORMATS]\n"
           "                    | --repair [FORMATS]] [--json] [--quiet] [--allow-downgrade]\n"
           "       qv_installer --licence [--language CODE] | --version | --help\n"
           "       qv_installer [--uninstall-window] [--language CODE]\n"
           "\n"
           "Installs " + ProductInfo::name() + " " + ProductInfo::version() + " without a window, for deployment tools.\n"
           "Started with no arguments, the installer opens its window instead.\n"
           "\n"
           "  --status             one line per format: format, installed or not, version, bundle path\n"
           "  --install FORMATS    install these formats, replacing any installed copy but a newer one\n"
           "  --uninstall FORMATS  remove these formats\n"
           "  --verify [FORMATS]   whether each format (all it carries, without a list) is installed\n"
           "                       at the version it carries and whole: every file's name, size and\n"
           "                       CRC-32 against the carried archive; changes nothing on the disk\n"
           "  --repair [FORMATS]   install again each format that is installed at the carried version\n"
           "                       and not whole; the others are left as they are\n"
           "  --json               with any of those: the same as a JSON array, one object a format\n"
           "  --quiet              no progress line while a pass runs (none is shown where standard\n"
           "                       error is not a terminal)\n"
           "  --allow-downgrade    with --install or --repair: replace a copy newer than this one too\n"
           "  --uninstall-window   the window, to uninstall: every installed format selected, and\n"
           "                       INSTALL reading UNINSTALL whatever Shift does\n"
           "  --language CODE      the language the window speaks, in place of the system's display\n"
           "                       language: " + languageCodes() + "\n"
           "  --licence            the licence agreement, as the window shows it under EULA (in a\n"
           "                       language of --language's, where the maker gives one in it)\n"
           "  --version            the installer's version and the product it carries\n"
           "  --help               this text\n"
           "\n"
           "FORMATS is a comma-separated list of " + shippedFormatList (true) + " (in any case), or all.\n"
           "Installing from the command line means accepting the licence agreement that the\n"
           "installer's window shows under EULA; read it with --licence.\n"
           "The install folders are the ones the window uses, set in\n"
           "  " + settings.getFullPathName() + "\n"
           "\n"
           "Exit codes:\n"
           "     0  every requested format succeeded; with --verify: every one is installed and whole\n"
           "     1  a format failed, or the entry among the installed apps could not be kept; with\n"
           "        --verify: one is damaged, another version, or cannot be compared\n"
           "     2  the arguments could not be understood\n"
           "        Where every format that failed failed for one reason, that reason's code:\n"
           "     5  access was denied\n"
           "    19  the disk is read-only\n"
           "    32  a program holds a file of the plug-in (an audio host): close it and try again\n"
           "   112  the disk is full\n"
           "   267  the install folder is not set, or cannot be used\n"
           "  1602  the pass was stopped\n"
           "  1620  the installer's archive is damaged: download the installer again\n"
           "  1638  a newer version is installed, and was kept (see --allow-downgrade)\n"
           "  1605  with --verify: a format is not installed, and none is damaged\n"
           "  1618  another installer kept the machine busy for too long: try again later\n"
           "  3010  every requested format succeeded, and a restart finishes removing files\n"
           "        that were in use\n"
           "\n"
           "Every pass is recorded in\n"
           "  " + settings.getSiblingFile (PassLog::fileName).getFullPathName() + "\n";
}

/** The JSON's name for a kind of failure: one word a script can match, null for none. */
juce::var jsonName (FailureKind kind)
{
    switch (kind)
    {
        // An empty juce::var is written as null in JSON, which tells "no failure" apart from the
        // word "other".
        case FailureKind::none:             return {};
        case FailureKind::inUse:            return "in_use";
        case FailureKind::diskFull:         return "disk_full";
        case FailureKind::accessDenied:     return "access_denied";
        case FailureKind::readOnlyDisk:     return "read_only_disk";
        case FailureKind::fileInTheWay:     return "file_in_the_way";
        case FailureKind::installFolder:    return "install_folder";
        case FailureKind::damagedArchive:   return "damaged_archive";
        case FailureKind::busy:             return "busy";
        case FailureKind::cannotLock:       return "cannot_lock";
        case FailureKind::nothingSelected:  return "nothing_selected";
        case FailureKind::stopped:          return "stopped";
        case FailureKind::cannotCompare:    return "cannot_compare";
        case FailureKind::newerInstalled:   return "newer_installed";
        case FailureKind::sourceAbsent:     return "source_absent";
        case FailureKind::other:            return "other";
    }
    // Reached only by a value outside the enumerators above, since each of those returns from the
    // switch.
    return "other";
}

// Hands the text over one line at a time, without line ends, as Output's functions expect.
// Trimming the end first keeps a text that closes with a line break, as the help does, from
// printing an empty last line; indents at the start of lines stay.
void printLines (const std::function<void (const juce::String&)>& print, const juce::String& text)
{
    for (const auto& line : juce::StringArray::fromLines (text.trimEnd()))
        print (line);
}

int printStatus (const InstallSession& session, bool json, const CommandLine::Output& output)
{
    juce::Array<juce::var> formats;
    // One snapshot serves the whole loop, so the lines describe the formats as they were found at
    // one moment.
    const auto snapshot = session.snapshot();
    for (const auto slot : shippedSlots)
    {
        const auto& copy = snapshot[(size_t) slot];
        // A default-made juce::File stands for "nothing was moved aside".
        const bool aside = copy.movedAside != juce::File();
        if (json)
        {
            // The plain pointer needs no delete: DynamicObject is reference-counted, and the
            // juce::var made from it below takes hold of it. An early exit between the two would
            // leak it.
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("format", formatNames[slot]);
            entry->setProperty ("installed", copy.installed);
            entry->setProperty ("version", JsonText::orNull (copy.libraryVersion));
            entry->setProperty ("path", copy.path.getFullPathName());
            entry->setProperty ("moved_aside", aside ? juce::var (copy.movedAside.getFullPathName()) : juce::var());
            entry->setProperty ("not_trusted", JsonText::orNull (copy.notTrusted));
            formats.add (juce::var (entry));
        }
        else
        {
            // A bundle a killed pass moved aside is where it lies now; the next pass puts it back.
            const auto state = copy.notTrusted.isNotEmpty() ? "not trusted" : copy.installed ? "installed" : aside ? "moved aside" : "not installed";
            // The columns are padded to 6, 15 and 12 characters, and a longer text pushes the rest
            // along instead of being cut. "not installed" has 13 characters, so two blanks follow
            // it. The path shown is where a bundle moved aside lies now, if there is one; the JSON
            // gives both places.
            output.out (formatNames[slot].paddedRight (' ', 6) + juce::String (state).paddedRight (' ', 15)
                        + PrintableText::escapeControls (copy.libraryVersion).paddedRight (' ', 12)
                        + PrintableText::escapeControls ((aside ? copy.movedAside : copy.path).getFullPathName()));
        }
    }
    if (json)
        printLines (output.out, JsonText::write (formats));
    // A format that is not installed is an answer here and not a failure, so --status does not
    // change its exit code for it; --verify does.
    return CommandLine::exitSucceeded;
}

// Builds one format's result line, and the order of the tests matters. A kept newer version comes
// first, because it also counts as a failure and its reason says enough alone. Next come the
// formats a repair did not reinstall, which would otherwise read as "installed". Failures follow,
// and the successes are told apart last.
juce::String lineFor (int slot, const FormatOutcome& f, PassAction action)
{
    const bool uninstall = action == PassAction::uninstall;
    const auto path = PrintableText::escapeControls (f.path.getFullPathName());
    juce::String what;
    if (f.failure == FailureKind::newerInstalled)
        what = PrintableText::escapeControls (f.reason);
    else if (action == PassAction::repair && ! f.reinstalled)
        what = PrintableText::escapeControls (f.found) + (f.ok ? ": left alone" : ": " + PrintableText::escapeControls (f.reason));
    else if (! f.ok)
        what = (uninstall ? "FAILED to uninstall from " : "FAILED to install at ") + path + ": " + PrintableText::escapeControls (f.reason);
    else if (! uninstall && f.leftIntact)
        what = ProductInfo::version() + " is installed and intact at " + path + ": left as it is";
    else if (! uninstall)
        what = "installed " + ProductInfo::version() + (f.reinstalled ? " again at " : " at ") + path;
    else
        what = f.installedBefore ? "uninstalled from " + path : "was not installed at " + path;
    // Puts what the check found before what was done about it. For a found text F, a version 2.0
    // and a path P, a successful repair reads "F: installed 2.0 again at P".
    if (f.reinstalled)
        what = PrintableText::escapeControls (f.found) + ": " + what;
    // Appended last, so it can follow any of the wordings above.
    if (f.restartNeeded)
        what << "; files that were in use are removed at the next restart";
    return formatNames[slot] + ": " + what;
}

/** Runs the pass on a thread of its own while this one keeps the progress line up to date. */
InstallPass::Outcome runShowingProgress (const InstallSession& session, const InstallPass::Request& request,
                                         const std::function<void (const juce::String&)>& show)
{
    // The request is only read here; the calling thread does no more than wait, read pass.progress
    // and call show, so show runs on the caller's thread.
    PassThread pass (session, request);
    // A pass that ends within quietMs shows no progress at all: the loop is skipped, and there is
    // no line to clear.
    bool ended = pass.waitForEnd (PassProgress::quietMs);
    while (! ended)
    {
        const auto now = pass.progress.read();
        // The fraction runs from 0 to 1, so 0.427 is shown as "43%".
        show (InstallPass::describe (request.action, now, false) + ": " + juce::String (juce::roundToInt (now.fraction() * 100.0)) + "%");
        // Waiting for the end doubles as the pause between updates, so the loop leaves as soon as
        // the pass is over instead of sleeping out the interval. The empty line then clears the
        // progress before any result is printed.
        ended = pass.waitForEnd (1000 / PassProgress::updatesPerSecond);
        if (ended)
            show ({});
    }
    // Read only after waitForEnd has returned true, when the pass is no longer working on it.
    return pass.outcome();
}

/** Installs, uninstalls or repairs, as the request asks, in one pass. */
int runPass (const InstallSession& session, const CommandLine::Request& request, const CommandLine::Output& output)
{
    // run sends only install, uninstall and repair here, so what is neither of the first two
    // tested is an install.
    const auto action = request.action == Action::uninstall ? PassAction::uninstall
                      : request.action == Action::repair    ? PassAction::repair
                                                            : PassAction::install;
    const InstallPass::Request pass { action, request.formats, "command line", nullptr, request.allowDowngrade };
    // With --quiet, or without a progress function, the pass runs directly on this thread. Both
    // ways give the same kind of outcome, so everything below is shared.
    const auto outcome = output.progress != nullptr && ! request.quiet ? runShowingProgress (session, pass, output.progress)
                                                                       : InstallPass::run (session, pass);

    // A reason on the outcome itself concerns the whole pass, not one format. The text output then
    // leaves out the lines per format further down, which would only repeat it, while the JSON is
    // still written for scripts to read.
    if (outcome.reason.isNotEmpty())
        output.error ("qv_installer: " + PrintableText::escapeControls (outcome.reason) + "; nothing was changed.");
    if (outcome.entryProblem.isNotEmpty())
        output.error ("qv_installer: " + PrintableText::escapeControls (outcome.entryProblem));

    juce::Array<juce::var> formats;
    for (const auto slot : shippedSlots)
    {
        const auto& f = outcome.formats[(size_t) slot];
        if (! f.asked)
            continue;
        if (request.json)
        {
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("format", formatNames[slot]);
            entry->setProperty ("action", wordFor (action));
            entry->setProperty ("ok", f.ok);
            entry->setProperty ("version_before", JsonText::orNull (f.versionBefore));
            entry->setProperty ("version_after", JsonText::orNull (f.versionAfter));
            entry->setProperty ("path", f.path.getFullPathName());
            // Reason and kind are both null for a format that succeeded, so a script can test
            // either one.
            entry->setProperty ("reason", f.ok ? juce::var() : juce::var (f.reason));
            entry->setProperty ("kind", f.ok ? juce::var() : jsonName (f.failure));
            entry->setProperty ("restart_needed", f.restartNeeded);
            // Only a repair compares the installed copy first, so these two properties are absent
            // from the other actions' objects.
            if (action == PassAction::repair)
            {
                entry->setProperty ("found", f.found);
                entry->setProperty ("reinstalled", f.reinstalled);
            }
            formats.add (juce::var (entry));
        }
        else if (outcome.reason.isEmpty())
        {
            output.out (lineFor (slot, f, action));
        }
    }
    if (request.json)
        printLines (output.out, JsonText::write (formats));
    // Comes from the outcome alone, so --json and --quiet do not affect the exit code.
    return CommandLine::exitCodeFor (outcome);
}

/** Checks the formats asked for without taking a lock or writing anything, beside any pass. */
int verify (const CommandLine::Request& request, const CommandLine::Output& output)
{
    const auto session = InstallSession::beginReadOnly (ProductInfo::name());
    // A note about the settings is reported but does not stop the check, and it does not alter the
    // exit code.
    if (session.settingsNote.isNotEmpty())
        output.error ("qv_installer: " + PrintableText::escapeControls (session.settingsNote));
    const auto checks = FormatCheck::of (session, session.snapshot(), request.formats);
    printLines (output.out, VerifyReport::text (checks, request.json));
    return CommandLine::exitCodeFor (checks);
}
} // namespace

int CommandLine::exitCodeFor (const std::vector<FormatCheck>& checks)
{
    const auto any = [&checks] (auto test) { return std::any_of (checks.begin(), checks.end(), test); };
    // Damage outranks absence: with one format damaged and another not installed the result is 1,
    // not 1605. A copy at another version, or one that cannot be compared, is also installed
    // without being intact and counts here.
    if (any ([] (const FormatCheck& c) { return c.installed() && c.state != FormatCheck::State::intact; }))
        return exitFailed;
    // any_of is false for an empty list, so no checks at all gives exitSucceeded.
    return any ([] (const FormatCheck& c) { return ! c.installed(); }) ? exitNotInstalled : exitSucceeded;
}

int CommandLine::exitCodeFor (const InstallPass::Outcome& outcome)
{
    // Tested before everything else, so that a deployment tool is told to try again later whatever
    // the formats say.
    if (outcome.busy())
        return exitBusy;
    // The formats are in place, but the entry among the installed apps is not, so the pass may not
    // report success. This has to come before the next test, which would return 0 or 3010.
    if (outcome.succeeded() && outcome.entryProblem.isNotEmpty())
        return exitFailed;
    if (outcome.succeeded())
        return outcome.restartNeeded() ? exitRestartNeeded : exitSucceeded;

    // A deployment tool acts on the reason only where every format that failed failed for it.
    auto shared = outcome.failure;
    // A failure of the whole pass decides the code by itself. Only without one are the formats
    // compared: two that failed with inUse give 32, inUse and diskFull together give 1, and a
    // format that succeeded beside one that failed with inUse still gives 32.
    if (shared == FailureKind::none)
    {
        for (const auto& f : outcome.formats)
        {
            if (! f.asked || f.ok)
                continue;
            // The first failed format sets shared, and a later one that differs ends the search:
            // no single system code would be true of both.
            if (shared != FailureKind::none && f.failure != shared)
                return exitFailed;
            shared = f.failure;
        }
    }
    switch (shared)
    {
        case FailureKind::diskFull:         return exitDiskFull;
        case FailureKind::inUse:            return exitInUse;
        case FailureKind::accessDenied:     return exitAccessDenied;
        case FailureKind::readOnlyDisk:     return exitWriteProtected;
        case FailureKind::installFolder:    return exitInstallFolder;
        case FailureKind::damagedArchive:   return exitDamagedPackage;
        case FailureKind::stopped:          return exitStopped;
        case FailureKind::newerInstalled:   return exitNewerInstalled;
        case FailureKind::sourceAbsent:     return exitSourceAbsent;
        case FailureKind::busy:             return exitBusy;
        // These kinds have no code of their own and end as exitFailed. A new FailureKind needs a
        // place in this switch and in jsonName.
        case FailureKind::none:
        case FailureKind::fileInTheWay:
        case FailureKind::cannotLock:
        case FailureKind::nothingSelected:
        case FailureKind::cannotCompare:
        case FailureKind::other:            break;
    }
    return exitFailed;
}

namespace
{
/** Why options that each make sense make no request together; empty when they do. */
juce::String mismatchOf (const CommandLine::Request& r)
{
    // Help and version do not come this far, because parse returns at once for them. The first
    // rule that is broken gives the message, so the order below decides which one the user sees.
    if (r.json && r.action == Action::window)
        return "--json goes with " + actionOptions ("or");
    if (r.quiet && r.action == Action::window)
        return "--quiet goes with " + actionOptions ("or");
    if (r.uninstallWindow && (r.action != Action::window || r.json || r.quiet))
        return "--uninstall-window goes alone";
    if (r.language.has_value() && r.action != Action::window && r.action != Action::licence)
        return "--language goes with the window or --licence only: the command line speaks English";
    if (r.action == Action::licence && (r.json || r.quiet || r.uninstallWindow || r.allowDowngrade))
        return "--licence goes alone, or with --language";
    // Also refuses --allow-downgrade given alone, where the action is still the window.
    if (r.allowDowngrade && r.action != Action::install && r.action != Action::repair)
        return "--allow-downgrade goes with --install or --repair";
    return {};
}
} // namespace

CommandLine::Request CommandLine::parse (const juce::StringArray& arguments)
{
    // A fresh Request asks for the window, so no arguments at all means the window in the system's
    // language.
    Request request;
    if (arguments.isEmpty())
        return request;

    // Any action other than the window means one was chosen before, so even "--install vst3
    // --install clap" is refused: several formats belong in one list.
    const auto choose = [&request] (Action action, const juce::String& option)
    {
        if (request.action != Action::window && request.error.isEmpty())
            request.error = "choose one of " + actionOptions ("and") + ", not " + option + " as well";
        request.action = action;
    };

    // The loop ends at the first error, so the user is told of the earliest problem and later
    // arguments are not read.
    for (int i = 0; i < arguments.size() && request.error.isEmpty(); ++i)
    {
        const auto& argument = arguments[i];
        // The part before "=" is compared only for options that take a value. The others are
        // matched against the whole argument, so "--json=1" is an unknown option.
        const auto option = argument.upToFirstOccurrenceOf ("=", false, false);
        const bool takesFormats = option == "--install" || option == "--uninstall";
        const bool mayTakeFormats = option == "--verify" || option == "--repair";

        // Help and version drop whatever was read before them and skip mismatchOf. The values are
        // given by position, so a field added to or moved within Request has to be followed in
        // both returns.
        if (argument == "--help" || argument == "-h" || argument == "/?")
            return { Action::help, {}, false, false, false, false, {}, {} };
        if (argument == "--version")
            return { Action::version, {}, false, false, false, false, {}, {} };
        if (argument == "--status")
            choose (Action::status, argument);
        else if (argument == "--licence" || argument == "--license")
            choose (Action::licence, argument);
        else if (argument == "--json")
            request.json = true;
        else if (argument == "--quiet")
            request.quiet = true;
        else if (argument == "--allow-downgrade")
            request.allowDowngrade = true;
        else if (argument == "--uninstall-window")
            request.uninstallWindow = true;
        else if (option == "--language")
        {
            // When --language is the last argument, the index passes the end and juce::StringArray
            // yields an empty string, which the test below refuses with the list of codes.
            const auto code = argument.contains ("=") ? argument.fromFirstOccurrenceOf ("=", false, false) : arguments[++i];
            request.language = Languages::fromCode (code);
            if (! request.language.has_value() || code.trim().isEmpty())
                request.error = "--language takes one of " + languageCodes() + ", not \"" + PrintableText::escapeControls (code) + "\"";
        }
        else if (takesFormats || mayTakeFormats)
        {
            choose (option == "--install" ? Action::install : option == "--uninstall" ? Action::uninstall
                  : option == "--verify"  ? Action::verify  : Action::repair, option);
            // Called even when choose has just set an error; parseFormats is then skipped, so the
            // message about two actions is not overwritten by one about the list.
            const auto list = formatListAt (arguments, i, mayTakeFormats);
            if (! list.has_value())
                request.error = needsFormats (option);
            else if (request.error.isEmpty())
                request.error = parseFormats (*list, option, request.formats);
        }
        else
            request.error = "unknown option \"" + PrintableText::escapeControls (argument) + "\"";
    }

    // Checked after all arguments are read, because options may come in any order: "--json
    // --status" is fine although --json is read while the action is still the window.
    if (request.error.isEmpty())
        request.error = mismatchOf (request);
    return request;
}

int CommandLine::run (const Request& request, const Output& output)
{
    // start in Main.cpp opens the window itself and passes on the other requests. One with an
    // error is among them even if its action is the window, since opensWindow() also asks for an
    // empty error.
    jassert (! request.opensWindow());

    // Must come before any use of the action or the formats, which may be half filled when parse
    // stopped early.
    if (request.error.isNotEmpty())
    {
        output.error ("qv_installer: " + request.error + ". See qv_installer --help.");
        return exitUsage;
    }
    // These three only print text, so they are answered before any InstallSession is begun.
    if (request.action == Action::help || request.action == Action::licence || request.action == Action::version)
    {
        printLines (output.out, request.action == Action::help    ? helpText()
                              : request.action == Action::licence ? Licence::text (request.language.value_or (Language::english))
                                                                  : "qv_installer " + InstallerInfo::version() + ", "
                                                                    + ProductInfo::name() + " " + ProductInfo::version());
        return exitSucceeded;
    }

    if (request.action == Action::verify)
        return verify (request, output);
    // A status query changes nothing, leftovers included; a pass tidies them up itself.
    if (request.action == Action::status)
        return printStatus (InstallSession::beginReadOnly (ProductInfo::name()), request.json, output);
    // Only install, uninstall and repair are left, and they get the full session, not the
    // read-only one.
    return runPass (InstallSession::begin (ProductInfo::name()), request, output);
}
