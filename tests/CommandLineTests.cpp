/*
 * Drives the installer's command line from argument words to printed lines, exit codes, files on
 * disk, log records and the entry among the installed apps. Two table tests check the parser and
 * the exit code mapping without running a pass; the fixture's run() carries out whole commands and
 * replaces its captured output on every call, so an assertion must follow the run it is about.
 * Formats are handled as slots, taken from shippedSlots where a build may ship fewer. Disk state
 * can outlive a test under Wine, so tests uninstall, delete or restore what they depend on. Where
 * timing or a failing disk operation matters, tests call PassThread, PassLock or
 * AppsEntry::reconcile directly.
 */
#include "AppsEntry.h"
#include "CommandLine.h"
#include "InstalledApps.h"
#include "MakerInfo.h"
#include "InstallSession.h"
#include "InstalledState.h"
#include "InstallerInfo.h"
#include "Licence.h"
#include "PassLock.h"
#include "PassLog.h"
#include "PassThread.h"
#include "ProductInfo.h"
#include "SettingsFile.h"
#include "SystemFolders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#if JUCE_WINDOWS
 #include "AccessList_windows.h"

 #include <windows.h>
#else
 #include <csignal>
 #include <sys/inotify.h>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace
{
using Action = CommandLine::Request::Action;
using Selection = InstallEngine::Selection;

// Two spaces in a row would make an empty word between them, so the argument strings in these
// tests use single spaces.
juce::StringArray words (const juce::String& text)  { return juce::StringArray::fromTokens (text, " ", ""); }

/** The slot of the first format that arguments name and this build does not ship; -1 for none. */
int firstFormatNotShipped (const juce::String& arguments)
{
    // Splitting at spaces, equals signs and commas makes one list of words out of either spelling:
    // "--install=aax" gives "--install" and "aax". Option names and "all" must give a negative
    // slot from slotForWord to be passed over.
    for (const auto& word : juce::StringArray::fromTokens (arguments, " =,", ""))
        if (const auto slot = slotForWord (word); slot >= 0 && ! isShipped (slot))
            return slot;
    return -1;
}

/** Runs the command line as the program would, in fresh surroundings, keeping what it prints. */
class CommandLineTest : public testing::Test
{
protected:
    // Replaces out and error with what this run printed, so a test that needs an earlier run's
    // output must copy it before calling again.
    int run (const juce::String& arguments)
    {
        auto ran = runCommandLine (arguments);
        out = ran.out;
        error = ran.error;
        return ran.exitCode;
    }

    // Worked out from the default install folders at each call, not from the settings file. A test
    // that sends a format elsewhere through the settings has to build its own path.
    juce::File bundle (int slot) const  { return bundleFile (slot, defaultInstallFolders(), product); }
    juce::String path (int slot) const  { return bundle (slot).getFullPathName(); }

    // googletest makes a new fixture object for each test, so every test starts with surroundings
    // of its own; declared first, they outlive the captured output.
    ScreenSurroundings surroundings;
    juce::StringArray out, error;
};

/** The shared settings file with the given text while it lives; under Wine drive C is the whole
    test run's, so the file is put back as it was.
*/
class SettingsFileWith
{
public:
    explicit SettingsFileWith (const juce::String& text)
    {
        // The old contents have to be read before the write below replaces them. A file that
        // cannot be read leaves existed false, and the destructor then deletes the file instead of
        // writing anything back.
        existed = file.loadFileAsData (before);
        // False when the folder cannot be made or the text cannot be written; the && keeps the
        // write from being tried without its folder. Tests that rely on the text being in place
        // assert this first.
        made = file.getParentDirectory().createDirectory() && file.replaceWithText (text);
    }

    // Runs at the end of the scope that holds the object, also when an ASSERT leaves the test
    // early. It puts back the file but leaves the parent folder, even if the constructor made it.
    ~SettingsFileWith()
    {
        if (existed)
            file.replaceWithData (before.getData(), before.getSize());
        else
            file.deleteFile();
    }

    // Public because a test may need the file's neighbours: the pass log is found as a sibling of
    // this file.
    const juce::File file = SettingsFile::folderIn (SystemFolders::commonAppData()).getChildFile (SettingsFile::fileName);
    bool made = false;

private:
    juce::MemoryBlock before;
    bool existed = false;
};
} // namespace

TEST (CommandLine, ArgumentsMakeOneRequestOrSayWhatIsWrong)
{
    // Written for every format of the table; a build that ships fewer refuses the others by name.
    const Selection none {}, all = shippedSelection();
    // The error is a prefix of the message, so a row can stop before wording that depends on the
    // shipped formats. In a row with an error, the formats and json columns are not compared; they
    // are checked for accepted requests.
    struct Case { const char* arguments; Action action; Selection formats; bool json; const char* error; };
    // Selections are written in slot order, VST3, CLAP, AAX, whatever order the words were typed
    // in: "--verify=aax,vst3" must give { true, false, true }. A format named beside ALL adds
    // nothing, so "clap,ALL" equals all.
    const Case cases[] = {
        { "",                              Action::window,    none,                    false, "" },
        { "--status",                      Action::status,    none,                    false, "" },
        { "--json --status",               Action::status,    none,                    true,  "" },
        { "--install vst3",                Action::install,   { true, false, false },  false, "" },
        { "--install VST3,Clap",           Action::install,   { true, true, false },   false, "" },
        { "--install=aax",                 Action::install,   { false, false, true },  false, "" },
        { "--install clap,ALL",            Action::install,   all,                     false, "" },
        { "--uninstall all",               Action::uninstall, all,                     false, "" },
        { "--status --help",               Action::help,      none,                    false, "" },
        { "--licence",                     Action::licence,   none,                    false, "" },
        { "--license",                     Action::licence,   none,                    false, "" },
        { "--version",                     Action::version,   none,                    false, "" },
        { "--install all --version",       Action::version,   none,                    false, "" },
        { "--install",                     Action::install,   none,                    false, "--install needs a list of formats" },
        { "--uninstall=",                  Action::uninstall, none,                    false, "--uninstall needs a list of formats" },
        { "--install vst4",                Action::install,   none,                    false, "unknown format \"vst4\" for --install" },
        { "--install vst3,,clap",          Action::install,   { true, false, false },  false, "unknown format \"\"" },
        { "--status --install all",        Action::install,   none,                    false, "choose one of --status, --install, --uninstall, --verify and --repair" },
        { "--install all --uninstall aax", Action::uninstall, all,                     false, "choose one of" },
        { "--json",                        Action::window,    none,                    false, "--json goes with --status, --install, --uninstall, --verify or --repair" },
        { "--install all --json",          Action::install,   all,                     true,  "" },
        { "--json --uninstall=clap",       Action::uninstall, { false, true, false },  true,  "" },
        { "--install all --quiet",         Action::install,   all,                     false, "" },
        { "--quiet",                       Action::window,    none,                    false, "--quiet goes with --status, --install, --uninstall, --verify or --repair" },
        // A verify's and a repair's list may be left out: every format this installer carries.
        { "--verify",                      Action::verify,    all,                     false, "" },
        { "--verify --json",               Action::verify,    all,                     true,  "" },
        { "--verify clap --quiet",         Action::verify,    { false, true, false },  false, "" },
        { "--verify=aax,vst3",             Action::verify,    { true, false, true },   false, "" },
        { "--repair",                      Action::repair,    all,                     false, "" },
        { "--repair vst3",                 Action::repair,    { true, false, false },  false, "" },
        { "--verify=",                     Action::verify,    none,                    false, "--verify needs a list of formats" },
        { "--verify vst4",                 Action::verify,    none,                    false, "unknown format \"vst4\" for --verify" },
        { "--verify --repair",             Action::repair,    all,                     false, "choose one of" },
        { "--install all --verify clap",   Action::verify,    all,                     false, "choose one of" },
        { "status",                        Action::window,    none,                    false, "unknown option \"status\"" },
        { "--status extra",                Action::status,    none,                    false, "unknown option \"extra\"" },
        // What is typed is shown as text: a control character in it cannot clear the screen or end a line.
        { "--install vst3\x07",            Action::install,   none,                    false, "unknown format \"vst3\\u0007\" for --install" },
        { "\x1b[2Jstatus",                 Action::window,    none,                    false, "unknown option \"\\u001b[2Jstatus\"" },
        { "--install all --allow-downgrade", Action::install,  all,                     false, "" },
        { "--repair --allow-downgrade",    Action::repair,    all,                     false, "" },
        { "--uninstall all --allow-downgrade", Action::uninstall, all,                  false, "--allow-downgrade goes with --install or --repair" },
        { "--uninstall-window",            Action::window,    none,                    false, "" },
        { "--uninstall-window --json",     Action::window,    none,                    true,  "--json goes with" },
        { "--uninstall-window --status",   Action::status,    none,                    false, "--uninstall-window goes alone" },
        { "--language de",                 Action::window,    none,                    false, "" },
        { "--uninstall-window --language=ja", Action::window, none,                    false, "" },
        { "--licence --language pt-BR",    Action::licence,   none,                    false, "" },
        { "--language xx",                 Action::window,    none,                    false, "--language takes one of en, de, fr, es, it, pt-BR, ja, zh-CN, qps-ploc, not \"xx\"" },
        { "--language",                    Action::window,    none,                    false, "--language takes one of" },
        { "--language=",                   Action::window,    none,                    false, "--language takes one of" },
        { "--language de --status",        Action::status,    none,                    false, "--language goes with the window or --licence only" },
        { "--licence --json",              Action::licence,   none,                    true,  "--licence goes alone, or with --language" },
    };

    for (const auto& c : cases)
    {
        // Names the failing row in the test's output, since the checks below share the same lines
        // for every row.
        SCOPED_TRACE (c.arguments);
        const auto request = CommandLine::parse (words (c.arguments));
        const auto notCarried = firstFormatNotShipped (c.arguments);
        // A row naming a format this build lacks should be refused for that, unless its own
        // expected error came first. Without AAX, "--install=aax" must give the message below,
        // while "--install all --uninstall aax" may instead be refused with "choose one of" and
        // then goes through the ordinary checks.
        if (notCarried >= 0 && ! (juce::String (c.error).isNotEmpty() && request.error.startsWith (c.error)))
        {
            // Compared whole, not as a prefix: the message has to name the missing format and list
            // the ones that are carried.
            EXPECT_EQ (request.error, "this installer carries no " + formatNames[notCarried] + ": it carries " + shippedFormatList());
            continue;
        }
        // A row that expects no error takes none: any text starts with "".
        if (juce::String (c.error).isEmpty())
            EXPECT_EQ (request.error, juce::String());
        else
            EXPECT_TRUE (request.error.startsWith (c.error)) << request.error;
        // An error keeps the window shut even where the action is still window, as for a bare
        // "--json" or an unknown option.
        EXPECT_EQ (request.opensWindow(), c.action == Action::window && juce::String (c.error).isEmpty());
        // Checked in rows with an error too, so the parser must note this flag even when it
        // refuses the combination: "--uninstall-window --json" is an error and still has
        // uninstallWindow set. The same goes for allowDowngrade below, with "--uninstall all
        // --allow-downgrade".
        EXPECT_EQ (request.uninstallWindow, juce::String (c.arguments).contains ("--uninstall-window"));
        EXPECT_EQ (request.allowDowngrade, juce::String (c.arguments).contains ("--allow-downgrade"));
        if (request.error.isEmpty())
        {
            // Left to accepted rows, because "--language xx" contains the option but is refused,
            // and what the request then holds for the language is not laid down here.
            EXPECT_EQ (request.language.has_value(), juce::String (c.arguments).contains ("--language"));
            EXPECT_EQ (request.action, c.action);
            EXPECT_EQ (request.formats, c.formats);
            EXPECT_EQ (request.json, c.json);
            EXPECT_EQ (request.quiet, juce::String (c.arguments).contains ("--quiet"));
        }
    }
}

TEST (CommandLine, AnOutcomeEndsWithTheCodeDeploymentToolsActOn)
{
    // A format: not asked, done, done but for the next restart, or failed for a reason.
    enum Format { notAsked, ok, okAfterRestart, failed, diskFull, inUse, newer, damaged };
    // The formats are listed by slot, and busy stands for the pass as a whole, which failed before
    // it could touch a format.
    struct Case { const char* outcome; bool busy; std::array<Format, numFormatSlots> formats; int code; };
    // The rows fix an order of precedence. Any failure outranks a pending restart: { newer, ok,
    // okAfterRestart } gives exitNewerInstalled. A specific code needs all failures to share one
    // kind: { diskFull, ok, diskFull } gives exitDiskFull, but { diskFull, inUse, ok } falls back
    // to exitFailed. A pass asked for nothing counts as failed.
    const Case cases[] = {
        { "all done",                            false, { ok, notAsked, ok },                CommandLine::exitSucceeded },
        { "all done, one waits for a restart",   false, { ok, okAfterRestart, notAsked },    CommandLine::exitRestartNeeded },
        { "one failed, one waits for a restart", false, { failed, okAfterRestart, ok },      CommandLine::exitFailed },
        { "one failed",                          false, { ok, failed, ok },                  CommandLine::exitFailed },
        { "nothing asked",                       false, { notAsked, notAsked, notAsked },    CommandLine::exitFailed },
        { "another installer kept it busy",      true,  { failed, failed, notAsked },        CommandLine::exitBusy },
        { "every failure a full disk",           false, { diskFull, ok, diskFull },          CommandLine::exitDiskFull },
        { "a full disk and a file in use",       false, { diskFull, inUse, ok },             CommandLine::exitFailed },
        { "a file in use",                       false, { notAsked, inUse, ok },             CommandLine::exitInUse },
        { "a newer copy kept",                   false, { newer, ok, okAfterRestart },       CommandLine::exitNewerInstalled },
        { "a newer copy kept, another damaged",  false, { newer, damaged, ok },              CommandLine::exitFailed },
        { "a damaged archive",                   false, { damaged, notAsked, notAsked },     CommandLine::exitDamagedPackage },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.outcome);
        InstallPass::Outcome outcome;
        // The lock is taken for the whole pass, so being busy is recorded on the outcome itself as
        // well as on its formats.
        outcome.failure = c.busy ? FailureKind::busy : FailureKind::none;
        for (size_t slot = 0; slot < c.formats.size(); ++slot)
        {
            auto& f = outcome.formats[slot];
            const auto format = c.formats[slot];
            // A format that was not asked has ok false as well, so the mapping must look at asked
            // before it counts a failure: { ok, notAsked, ok } is a full success.
            f.asked = format != notAsked;
            // Waiting for a restart is a kind of success: ok stays true and restartNeeded is what
            // sets it apart.
            f.ok = format == ok || format == okAfterRestart;
            f.restartNeeded = format == okAfterRestart;
            // A plain failed takes its kind from the row: busy when the pass never got the lock,
            // other in the remaining rows. Formats that succeeded or were not asked carry none.
            f.failure = format == diskFull ? FailureKind::diskFull : format == inUse ? FailureKind::inUse
                      : format == newer    ? FailureKind::newerInstalled : format == damaged ? FailureKind::damagedArchive
                      : format == failed   ? (c.busy ? FailureKind::busy : FailureKind::other) : FailureKind::none;
        }
        EXPECT_EQ (CommandLine::exitCodeFor (outcome), c.code);
    }
}

TEST_F (CommandLineTest, APassThatTakesAWhileShowsOneProgressLineUnlessQuiet)
{
    for (const auto* arguments : { "--install all", "--install all --quiet" })
    {
        SCOPED_TRACE (arguments);
        // Another installer holds the lock for a second: the pass waits, then runs.
        auto held = PassLock::acquire (InstallSession::begin (product).lockFolders());
        // Asserted before the thread starts: without the lock in hand, the pass would not wait and
        // the timing this test needs would be gone.
        ASSERT_NE (held, nullptr);
        // The thread resets held through a reference, so nothing here may touch held until the
        // join. One second is long enough for a progress line to appear and well under the 5.0
        // seconds after which a pass gives up as busy.
        std::thread release ([&held] { juce::Thread::sleep (1000); held.reset(); });

        juce::StringArray lines;
        const auto request = CommandLine::parse (words (arguments));
        // Calls CommandLine::run itself, because the third callback, which receives the progress
        // lines, is not among what the fixture's run() keeps. The lines for out and error are
        // added here, not replaced, so those of both rounds pile up.
        const auto exitCode = CommandLine::run (request, { [this] (const juce::String& line) { out.add (line); },
                                                           [this] (const juce::String& line) { error.add (line); },
                                                           [&lines] (const juce::String& line) { lines.add (line); } });
        // Joined before any assertion that could return from the test, since destroying a thread
        // that is still joinable ends the program.
        release.join();
        EXPECT_EQ (exitCode, CommandLine::exitSucceeded) << error.joinIntoString ("\n");
        if (request.quiet)
        {
            // Quiet means no call at all, not even the empty line that would clear the progress
            // line.
            EXPECT_TRUE (lines.isEmpty()) << lines.joinIntoString ("|");
            continue;
        }
        // An ASSERT, because the first and last lines are read next: at least one line showing
        // progress and the empty one that clears it.
        ASSERT_GE (lines.size(), 2);
        EXPECT_EQ (lines[0], "Installing: 0%") << "the first line comes while the pass waits for the lock";
        EXPECT_EQ (lines.strings.getLast(), "") << "the progress line is not cleared at the end";
        // Accepts no format, one, or a list joined by commas and a final "and", then 0 to 100
        // without a leading zero. "Installing: 0%" and "Installing VST3, CLAP and AAX: 40%" match;
        // "Installing: 05%" does not. The loop stops one short because the last line is the empty
        // one.
        const std::regex shape ("Installing( [A-Z0-9]+((, [A-Z0-9]+)* and [A-Z0-9]+)?)?: (100|[1-9]?[0-9])%");
        for (int i = 0; i < lines.size() - 1; ++i)
            EXPECT_TRUE (std::regex_match (lines[i].toStdString(), shape)) << lines[i];
    }
}

// A front end that goes away in the middle of a pass (the window's screen, say) stops it before
// its next format, and what it did is recorded.
TEST_F (CommandLineTest, APassWhoseFrontEndGoesAwayStopsBeforeItsNextFormat)
{
    // With a single format there is no next one for the pass to stop before.
    SKIP_UNLESS_SHIPPING (2);
    const auto session = InstallSession::begin (product);
    {
        // The braces around this object are the point of the test: its destructor at the closing
        // brace stands for the front end going away, and the checks after it need the pass to have
        // stopped by then.
        PassThread pass (session, { InstallPass::Action::install, shippedSelection(), "window", nullptr });
        // Polls about once a millisecond until some progress is recorded, and gives up after 2000
        // rounds or as soon as the pass ends by itself.
        for (int i = 0; i < 2000 && pass.progress.read().done == 0 && ! pass.waitForEnd (0); ++i)
            juce::Thread::sleep (1);
        // If the pass is already over, destroying the object would interrupt nothing and the
        // checks below would say nothing about stopping.
        ASSERT_FALSE (pass.waitForEnd (0)) << "the pass ended before it could be left";
    }
    int installed = 0;
    for (const auto slot : shippedSlots)
        installed += isFormatInstalled (slot, session.installFolders, product) ? 1 : 0;
    // How many formats went in depends on timing, so the test asks for fewer than all and not for
    // an exact number.
    EXPECT_LT (installed, numShippedFormats) << "every format was installed after the front end went away";
    // The interrupted pass has to be the newest record, hence the look at the last one below.
    const auto records = logRecords (session.settingsFolder.getChildFile (PassLog::fileName).loadFileAsString());
    EXPECT_TRUE (records.strings.getLast().contains ("stopped before it finished")) << records.joinIntoString ("\n");
}

TEST_F (CommandLineTest, TheLicenceAndTheVersionAreThereToRead)
{
    // What --install accepts, word for word as the window shows it, and where --help says so.
    EXPECT_EQ (run ("--licence"), CommandLine::exitSucceeded);
    // Joined by line breaks, the printed lines must give back the licence text exactly, so an
    // added heading or a dropped empty line fails here.
    EXPECT_EQ (out.joinIntoString ("\n"), Licence::text());
    EXPECT_TRUE (Licence::text().startsWith ("QUORVANE, INC. END-USER LICENSE AGREEMENT"));
    EXPECT_TRUE (error.isEmpty());

    EXPECT_EQ (run ("--version"), CommandLine::exitSucceeded);
    // Compares the whole list, so exactly one line is printed, with the installer's own version
    // before the product's.
    EXPECT_EQ (out, juce::StringArray ("qv_installer " + InstallerInfo::version() + ", " + product + " " + ProductInfo::version()));

    EXPECT_EQ (run ("--help"), CommandLine::exitSucceeded);
    // Joined by a space and not a line break, so a phrase can still be found when the help text
    // wraps in the middle of it.
    const auto help = out.joinIntoString (" ");
    EXPECT_TRUE (help.contains ("--licence") && help.contains ("--version")) << help;
    EXPECT_TRUE (help.contains ("read it with --licence")) << help;
}

TEST_F (CommandLineTest, StatusAndPassesSayWhatHappenedToEachFormat)
{
    // Used before and after the installs, so both states are held to the same layout. An ASSERT in
    // here returns from the lambda and not from the test, which goes on with the failure recorded.
    const auto expectStatus = [this] (bool installed)
    {
        EXPECT_EQ (run ("--status"), CommandLine::exitSucceeded);
        ASSERT_EQ (out.size(), numShippedFormats);
        for (int i = 0; i < numShippedFormats; ++i)
        {
            const auto slot = shippedSlots[(size_t) i];
            // Every format's library version, a VST3 bundle's from its module too.
            const auto version = installed ? carriedFileVersion() : juce::String();
            // Columns are padded to 6, 15 and 12 characters before the path. "installed" has 9
            // letters and gets 6 spaces; with nothing installed, the version column is 12 spaces.
            // Scripts that cut the line by position depend on these widths.
            EXPECT_EQ (out[i], formatNames[slot].paddedRight (' ', 6) + juce::String (installed ? "installed" : "not installed").paddedRight (' ', 15)
                               + version.paddedRight (' ', 12) + path (slot));
        }

        EXPECT_EQ (run ("--status --json"), CommandLine::exitSucceeded);
        const auto json = juce::JSON::parse (out.joinIntoString ("\n"));
        ASSERT_TRUE (json.isArray());
        ASSERT_EQ (json.size(), numShippedFormats);
        for (int i = 0; i < numShippedFormats; ++i)
        {
            const auto slot = shippedSlots[(size_t) i];
            SCOPED_TRACE (formatNames[slot]);
            const auto& entry = json[i];
            const auto version = installed ? carriedFileVersion() : juce::String();
            EXPECT_EQ (entry["format"].toString(), formatNames[slot]);
            EXPECT_EQ ((bool) entry["installed"], installed);
            // A void value also turns into empty text, so the comparison of texts below could not
            // tell a JSON null from an empty string; this line does.
            EXPECT_EQ (entry["version"].isVoid(), version.isEmpty());
            EXPECT_EQ (entry["version"].toString(), version);
            EXPECT_EQ (entry["path"].toString(), path (slot));
        }
    };
    expectStatus (false);

    const auto last = shippedSlots.back();
    // One format goes in alone first, so that the later install of all formats meets one that is
    // already present and intact.
    EXPECT_EQ (run ("--install " + juce::String (formatRows[last].id) + " --json"), CommandLine::exitSucceeded);
    const auto installed = juce::JSON::parse (out.joinIntoString ("\n"));
    ASSERT_EQ (installed.size(), 1);
    // Both sides go through the same JSON writer on one line, so spacing does not matter while
    // names, values and their order do. The path and version are written by that writer too, which
    // escapes the backslashes of a Windows path.
    EXPECT_EQ (juce::JSON::toString (installed[0], true),
               juce::JSON::toString (juce::JSON::parse ("{\"format\": \"" + formatNames[last] + "\", \"action\": \"install\", \"ok\": true, "
                                                        "\"version_before\": null, \"version_after\": " + juce::JSON::toString (carriedFileVersion()) + ", "
                                                        "\"path\": " + juce::JSON::toString (path (last)) + ", \"reason\": null, \"kind\": null, "
                                                        "\"restart_needed\": false}"), true));

    // Listed in any order and case, reported in the table's.
    juce::StringArray listed, installing, uninstalling;
    for (const auto slot : shippedSlots)
    {
        // Inserting at the front turns the table's order round: slots 0, 1 and 2 are asked for as
        // 2, 1, 0. The upper case tests the other half of the rule.
        listed.insert (0, juce::String (formatRows[slot].id).toUpperCase());
        // The one installed already is whole, and is said to be left as it is.
        installing.add (formatNames[slot] + (slot == last ? ": " + ProductInfo::version() + " is installed and intact at " + path (slot) + ": left as it is"
                                                          : ": installed " + ProductInfo::version() + " at " + path (slot)));
        uninstalling.add (formatNames[slot] + ": uninstalled from " + path (slot));
    }
    EXPECT_EQ (run ("--install " + listed.joinIntoString (",")), CommandLine::exitSucceeded);
    EXPECT_EQ (out, installing);
    EXPECT_TRUE (error.isEmpty());
    const auto records = logRecords (makerLog().loadFileAsString());
    ASSERT_FALSE (records.isEmpty());
    // Works in both directions: the newest record must hold the "left as it is" line for the
    // format installed earlier and must not hold it for the others. Before and after show the same
    // version there, since nothing was replaced.
    for (const auto slot : shippedSlots)
        EXPECT_EQ (records[records.size() - 1].contains (formatNames[slot] + juce::String (": install ok; before: ") + carriedFileVersion() + "; after: "
                                                         + carriedFileVersion() + "; at " + path (slot) + "; intact: left as it is"),
                   slot == last) << records[records.size() - 1];
    expectStatus (true);

    EXPECT_EQ (run ("--uninstall all"), CommandLine::exitSucceeded);
    EXPECT_EQ (out, uninstalling);
    // Goes over every slot, not just the shipped ones, so a bundle of a format this build does not
    // carry would show up too.
    for (int slot = 0; slot < numFormatSlots; ++slot)
        EXPECT_FALSE (FileSystem::pathExists (bundle (slot)));
}

TEST_F (CommandLineTest, ACopyInAFolderOthersCouldChangeIsNeitherReadNorIntact)
{
    // Whoever can change the folder could have put anything at the bundle's place: nothing in
    // it is read, and it is reported as such, not as the carried version or as intact.
    const auto slot = shippedSlots[0];
    const juce::String word = formatRows[slot].id, name = formatNames[slot];
    ASSERT_OK (installStandIn (slot));
    const auto folder = bundle (slot).getParentDirectory();
   #if JUCE_WINDOWS
    // Full control for the system, administrators and Everyone (WD), inherited by files and
    // folders below. The P cuts off what the parent would pass down, so this list is all that
    // applies.
    ASSERT_TRUE (setAccessList (folder, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)"));
    // The prefix outlives the test: the folder is given back as the installer makes it.
    const juce::ScopeGuard restore { [&] { setAccessList (folder, L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)"); } };
   #else
    // 0777 lets any user add, rename or remove entries here, which is enough to swap the bundle
    // without write access to its files.
    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);
   #endif

    EXPECT_EQ (run ("--status"), CommandLine::exitSucceeded);
    // "not trusted" takes 11 characters and 16 spaces follow: 27 in all, the 15 of the state
    // column plus the 12 of an empty version column. The path therefore starts where it does in
    // the other lines.
    EXPECT_EQ (out[0], name.paddedRight (' ', 6) + "not trusted" + juce::String::repeatedString (" ", 16) + bundle (slot).getFullPathName());
    EXPECT_EQ (run ("--status --json"), CommandLine::exitSucceeded);
    const auto status = juce::JSON::parse (out.joinIntoString ("\n"));
    // Presence and contents are kept apart: the copy counts as installed because something is
    // there, while its version stays null because it was not read.
    EXPECT_TRUE ((bool) status[0]["installed"]);
    EXPECT_TRUE (status[0]["version"].isVoid());
    EXPECT_TRUE (status[0]["not_trusted"].toString().contains (folder.getFullPathName())) << status[0]["not_trusted"].toString();
    for (int i = 1; i < numShippedFormats; ++i)
        EXPECT_TRUE (status[i]["not_trusted"].isVoid());

    EXPECT_EQ (run ("--verify " + word + " --json"), CommandLine::exitFailed);
    const auto verified = juce::JSON::parse (out.joinIntoString ("\n"));
    EXPECT_EQ (verified[0]["state"].toString(), "not_trusted");
    EXPECT_FALSE ((bool) verified[0]["intact"]);
    // The verify and the status must give the same reason, so a tool reading either sees the same
    // folder named.
    EXPECT_EQ (verified[0]["reason"].toString(), status[0]["not_trusted"].toString());
    EXPECT_EQ (run ("--verify " + word), CommandLine::exitFailed);
    EXPECT_TRUE (out[0].startsWith (name + ": not read: ")) << out[0];

    // A repair does not go ahead in such a folder; it fails with the install folder's own exit
    // code, not the general one a verify gives.
    EXPECT_EQ (run ("--repair " + word), CommandLine::exitInstallFolder);
    EXPECT_TRUE (out[0].startsWith (name + ": not read: ")) << out[0];
}

TEST_F (CommandLineTest, AStatusWritesNothingWhateverTheSettingsFileSays)
{
    const auto settings = SettingsFile::folderIn (SystemFolders::commonAppData()).getChildFile (SettingsFile::fileName);
    const auto nowhere = SystemFolders::driveC().getChildFile ("Nowhere");
    const auto noSettings = [&]
    {
        // Under Wine drive C is the whole run's: the maker's folder may be an earlier test's.
        settings.deleteFile();
        // Starts with no settings file at all, so a query that filled in defaults and saved them
        // would be caught by the check below.
        EXPECT_EQ (run ("--status"), CommandLine::exitSucceeded);
        EXPECT_FALSE (settings.exists()) << "a status wrote the settings file";
    };
    noSettings();
    {
        // Names two folders under a parent that does not exist. Checking the parent for existence
        // later catches either folder being made, and the parent alone too.
        const SettingsFileWith named ("<Plugin_Manager_Settings VST3_Path=\"" + SystemFolders::toWindowsPath (nowhere.getChildFile ("VST3"))
                                      + "\" CLAP_Path=\"" + SystemFolders::toWindowsPath (nowhere.getChildFile ("CLAP")) + "\"/>");
        // Read back from disk and not taken from the string above, so the comparison is with what
        // the file really held before the queries.
        const auto before = settings.loadFileAsString();
        for (const auto* arguments : { "--status", "--status --json" })
        {
            EXPECT_EQ (run (arguments), CommandLine::exitSucceeded);
            EXPECT_FALSE (nowhere.exists()) << arguments << " made a folder the settings file names";
            EXPECT_EQ (settings.loadFileAsString(), before);
        }
    }
}

TEST_F (CommandLineTest, ACopyAUserCouldChangeIsDamagedAndAnInstallOrARepairTakesThatAway)
{
    // A module an audio host loads is the installer's only while nobody else can write it: not
    // through its own permissions or owner, its folder's, nor a second name in a user's folder.
    const auto slot = shippedSlots[0];
    const juce::String word = formatRows[slot].id, name = formatNames[slot];
    ASSERT_EQ (run ("--install " + word), CommandLine::exitSucceeded);      // where the module lies is read from the copy
    const auto module = libraryModule (slot, bundle (slot));
    // Some formats are a single file, so the module is the bundle itself; there the "folder" shape
    // falls on that same file.
    const auto moduleFolder = module == bundle (slot) ? module : module.getParentDirectory();
    // Builds the name a report uses: the bundle's own name, then the path inside it with forward
    // slashes on every platform. A module at Contents\x86_64-win\X.vst3 in X.vst3 is shown as
    // "X.vst3/Contents/x86_64-win/X.vst3".
    const auto shown = [&] (const juce::File& f)
    {
        return f == bundle (slot) ? bundle (slot).getFileName()
                                  : bundle (slot).getFileName() + "/" + f.getRelativePathFrom (bundle (slot)).replaceCharacter ('\\', '/');
    };
    const auto usersFolder = SystemFolders::driveC().getChildFile ("Users").getChildFile ("standard user");
    const auto usersLink = usersFolder.getChildFile ("module");

    // An empty string means the shape is in place; any other text says why it could not be made
    // here, and the shape is then skipped with a printed line, not failed.
    struct Shape { const char* what; juce::File at; std::function<juce::String()> plant; };     // the planting's failure, if any
    const Shape shapes[] = {
        { "a file anyone may write", module, [&]() -> juce::String
          {
             #if JUCE_WINDOWS
              return setAccessList (module, L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FA;;;WD)") ? "" : "cannot set the access list";
             #else
              return chmod (module.getFullPathName().toRawUTF8(), 0666) == 0 ? "" : "cannot chmod";
             #endif
          } },
        { "a folder anyone may write", moduleFolder, [&]() -> juce::String
          {
             #if JUCE_WINDOWS
              return setAccessList (moduleFolder, L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FA;;;WD)") ? "" : "cannot set the access list";
             #else
              // For a single-file format this is a file, so it gets 0666: writable by anyone
              // without execute bits that files do not otherwise have.
              return chmod (moduleFolder.getFullPathName().toRawUTF8(), moduleFolder.isDirectory() ? 0777 : 0666) == 0 ? "" : "cannot chmod";
             #endif
          } },
        { "a second name in a user's folder", module, [&]() -> juce::String
          {
              // The folder was deleted at the start of the round, so it has to be made again
              // before a link can go into it.
              usersFolder.createDirectory();
             #if JUCE_WINDOWS
              // A hard link is a second name for the same file, so contents, owner and permissions
              // stay as they were; the number of names is what gives it away.
              return CreateHardLinkW (usersLink.getFullPathName().toWideCharPointer(), module.getFullPathName().toWideCharPointer(), nullptr)
                       ? "" : "cannot make a hard link";
             #else
              return link (module.getFullPathName().toRawUTF8(), usersLink.getFullPathName().toRawUTF8()) == 0
                       ? "" : "cannot make a hard link: " + juce::String (strerror (errno));
             #endif
          } },
       #if JUCE_LINUX
        { "a bundle another user owns", bundle (slot), [&]() -> juce::String
          {
              // Wine keeps no owner of its own: under it every file is the running user's.
              return chown (bundle (slot).getFullPathName().toRawUTF8(), 65534, 65534) == 0 ? "" : "cannot chown (needs root)";
          } },
       #endif
    };

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.what);
        // Both commands must cure each shape, and each starts from a freshly planted one, since
        // the first cure would leave nothing for the second to find.
        for (const auto* pass : { "--install", "--repair" })
        {
            SCOPED_TRACE (pass);
            // Clears the link of the round before: making a hard link fails when the name is
            // already taken.
            usersFolder.deleteRecursively();
            // Uninstalling first makes the next install write a new bundle, so no permission or
            // link from the last round is carried into this one.
            ASSERT_EQ (run ("--uninstall " + word), CommandLine::exitSucceeded);
            ASSERT_EQ (run ("--install " + word), CommandLine::exitSucceeded);
            if (const auto failed = shape.plant(); failed.isNotEmpty())
            {
                std::cout << "not tested here: " << shape.what << ": " << failed << "\n";
                // Leaves the loop over the two commands, not the one over shapes: a planting that
                // failed once here would fail for the other command too.
                break;
            }

            // One planting has to be reported once, at the place where it was made. A folder open
            // to users must not also be counted through the files inside it.
            const auto words = "1 open to users (" + shown (shape.at) + ")";
            EXPECT_EQ (run ("--verify " + word + " --json"), CommandLine::exitFailed);
            const auto verified = juce::JSON::parse (out.joinIntoString ("\n"));
            EXPECT_EQ (verified[0]["state"].toString(), "damaged");
            EXPECT_EQ ((int) verified[0]["open_to_users"]["count"], 1);
            EXPECT_EQ (verified[0]["open_to_users"]["names"][0].toString(), shown (shape.at));
            // The bytes are untouched in all these shapes, so a verify has to call the copy
            // damaged on account of access alone.
            for (const auto* kind : { "changed", "missing", "extra" })
                EXPECT_EQ ((int) verified[0][kind]["count"], 0) << kind;
            EXPECT_EQ (run ("--verify " + word), CommandLine::exitFailed);
            EXPECT_TRUE (out[0].startsWith (name + ": damaged: " + words + "; ")) << out[0];

            EXPECT_EQ (run (juce::String (pass) + " " + word), CommandLine::exitSucceeded);
            // A repair says what it found before what it did, while an install says just that it
            // installed.
            EXPECT_TRUE (out[0].startsWith (name + (juce::String (pass) == "--repair" ? ": damaged: " + words + ": installed " : ": installed ")))
                << out[0];
            EXPECT_EQ (run ("--verify " + word), CommandLine::exitSucceeded) << out[0];
           #if JUCE_LINUX
            // A new copy, as a first install makes one: the user's name still leads to the old file only.
            for (const auto& f : { module, moduleFolder, bundle (slot) })
            {
                // lstat looks at the entry itself and does not follow a symbolic link, so a link
                // put in the module's place would show its own details here.
                struct stat info {};
                ASSERT_EQ (lstat (f.getFullPathName().toRawUTF8(), &info), 0);
                EXPECT_EQ (info.st_uid, geteuid()) << f.getFullPathName();
                EXPECT_EQ (info.st_mode & 07777, (mode_t) (S_ISDIR (info.st_mode) ? 0755 : 0644)) << f.getFullPathName();
                // A count of one proves that the file was replaced and not merely given new
                // permissions: the old file would still have two names. Folders are left out,
                // since their count depends on what they contain.
                EXPECT_TRUE (S_ISDIR (info.st_mode) || info.st_nlink == 1) << f.getFullPathName();
            }
           #endif
            // True for the hard link shape alone. The old file must keep its contents under the
            // user's name, which shows that the new copy was not written into the shared file.
            if (usersLink.existsAsFile())
            {
                EXPECT_GT (usersLink.getSize(), 0);
            }
        }
    }
    usersFolder.deleteRecursively();
}

TEST_F (CommandLineTest, AnInstallIsListedAmongTheInstalledAppsUntilNothingIsInstalled)
{
    const auto session = InstallSession::beginReadOnly (product);
    // Reads the entry again at every call, so the same name serves before and after each pass.
    const auto entry = [&] { return InstalledApps::read (session.administratorsFolder, MakerInfo::appsEntryKey()); };
    const auto kept = AppsEntry::keptInstaller (session);
    // Under Wine drive C is the whole test run's: what earlier tests installed goes first.
    ASSERT_EQ (run ("--uninstall all"), CommandLine::exitSucceeded);
    ASSERT_TRUE (entry().isEmpty());

    ASSERT_EQ (run ("--install all"), CommandLine::exitSucceeded);
    const auto listed = entry();
    EXPECT_EQ (listed["DisplayName"].toString(), product);
    EXPECT_EQ (listed["DisplayVersion"].toString(), ProductInfo::version());
    EXPECT_EQ (listed["Publisher"].toString(), MakerInfo::company());
    EXPECT_EQ (listed["InstallLocation"].toString(), session.administratorsFolder.getFullPathName());
    // The path is in quotes because it may contain spaces, which would otherwise end the program's
    // name in a command line.
    EXPECT_EQ (listed["QuietUninstallString"].toString(), "\"" + kept.getFullPathName() + "\" --uninstall all --quiet");
    EXPECT_EQ (listed["UninstallString"].toString(), "\"" + kept.getFullPathName() + "\" --uninstall-window");
    juce::int64 bundles = 0;
    for (const auto slot : shippedSlots)
    {
        // A single-file bundle is counted here, a folder bundle by the loop below, which finds
        // nothing to walk through in a plain file. The two together cover both kinds without
        // counting any file twice.
        bundles += bundle (slot).existsAsFile() ? bundle (slot).getSize() : 0;
        for (const auto& f : juce::RangedDirectoryIterator (bundle (slot), true, "*", juce::File::findFiles))
            bundles += f.getFileSize();
    }
    // The size is in units of 1024 bytes, rounded up by adding 1023 before dividing: 1024 bytes
    // give 1 and 1025 give 2. The kept installer counts as part of what is installed.
    EXPECT_EQ ((juce::int64) (int) listed["EstimatedSize"], (bundles + kept.getSize() + 1023) / 1024);

    // The kept copy is this program's lean copy, without the archives' data; a second install
    // copies nothing.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const juce::MemoryBlock selfBytes (programToKeep().data, programToKeep().size);
    ASSERT_TRUE (kept.existsAsFile());
    EXPECT_EQ (kept.getSize(), (juce::int64) selfBytes.getSize());
    juce::int64 archives = 0;
    for (const auto slot : shippedSlots)
        archives += (juce::int64) payloadArchive (slot).size;
    // If the kept copy held the archives as well, it and they together would be larger than the
    // running program, which contains both.
    EXPECT_LE (kept.getSize() + archives, self.getSize());
    const auto keptAt = kept.getLastModificationTime();
    // Long enough for a rewrite to show even where file times are kept in whole seconds.
    juce::Thread::sleep (1100);
    ASSERT_EQ (run ("--install " + juce::String (formatRows[shippedSlots[0]].id)), CommandLine::exitSucceeded);
    EXPECT_EQ (kept.getLastModificationTime(), keptAt) << "the kept copy was written again";
    EXPECT_FALSE (entry().isEmpty());

    // One of the same size with a byte changed (damaged on the disk) is put right.
    // (loadFileAsData adds to what a block holds, so each read has a block of its own.)
    juce::MemoryBlock keptAfter;
    auto damaged = selfBytes;
    // Inverting all bits is sure to change the byte, whatever it was. The size stays the same, so
    // the installer has to compare contents to notice.
    damaged[damaged.getSize() / 2] = (char) ~damaged[damaged.getSize() / 2];
    ASSERT_TRUE (kept.replaceWithData (damaged.getData(), damaged.getSize()));
    ASSERT_EQ (run ("--install " + juce::String (formatRows[shippedSlots[0]].id)), CommandLine::exitSucceeded);
    ASSERT_TRUE (kept.loadFileAsData (keptAfter));
    EXPECT_TRUE (keptAfter == selfBytes) << "a damaged kept copy stayed";

    // What a killed pass or an uninstall left beside the kept copy goes at the next pass.
    const auto leftover = kept.getSiblingFile (kept.getFileName() + ".qv-leftover-5eed");
    // Carries the marker ".qv-leftover-" in its name, which is how the next pass tells it from
    // files that are not the installer's.
    ASSERT_TRUE (leftover.replaceWithText ("an earlier copy"));
    ASSERT_EQ (run ("--install " + juce::String (formatRows[shippedSlots[0]].id)), CommandLine::exitSucceeded);
    EXPECT_FALSE (leftover.exists());
    EXPECT_TRUE (kept.existsAsFile());

    // What another installer removed behind this one's back is not listed after the next pass.
    for (const auto slot : shippedSlots)
        ASSERT_TRUE (bundle (slot).deleteRecursively());
    // Nothing is left to uninstall, yet the command must succeed and still bring the entry up to
    // date: what is on the disk decides, not what this pass removed. The kept copy and its folder
    // go with the entry.
    ASSERT_EQ (run ("--uninstall all"), CommandLine::exitSucceeded);
    EXPECT_TRUE (entry().isEmpty());
    EXPECT_FALSE (kept.exists());
    EXPECT_FALSE (kept.getParentDirectory().exists());
}

TEST_F (CommandLineTest, APassThatFailsOneFormatStillListsTheOnesItInstalled)
{
    if (numShippedFormats < 2)
        GTEST_SKIP() << "one format: it installs or it does not";
    const auto session = InstallSession::beginReadOnly (product);
    ASSERT_EQ (run ("--uninstall all"), CommandLine::exitSucceeded);
    // A file where the last format's install folder belongs: that one fails, the others go in.
    const auto broken = shippedSlots.back();
    const auto folder = bundle (broken).getParentDirectory();
    ASSERT_TRUE (folder.deleteRecursively() && folder.create());
    // For the ASSERTs below, which leave the test at once: the file must not stay where later
    // installs need a folder. On the normal path the file is deleted before the last run, and
    // deleting it again does nothing.
    const juce::ScopeGuard unbreak { [folder] { folder.deleteFile(); } };

    // The exit code reports the one format that failed, though the others went in; the checks that
    // follow show that the entry was written all the same.
    EXPECT_EQ (run ("--install all"), CommandLine::exitInstallFolder);
    const auto listed = InstalledApps::read (session.administratorsFolder, MakerInfo::appsEntryKey());
    ASSERT_FALSE (listed.isEmpty()) << "a pass that installed formats but failed one left no entry";
    EXPECT_EQ (listed["DisplayVersion"].toString(), ProductInfo::version());
    juce::int64 bytes = AppsEntry::keptInstaller (session).getSize();
    for (const auto slot : shippedSlots)
    {
        // The size must cover what is really there, so the failed format adds nothing to the sum.
        if (slot == broken)
            continue;
        ASSERT_TRUE (FileSystem::pathExists (bundle (slot))) << formatNames[slot];
        bytes += bundle (slot).existsAsFile() ? bundle (slot).getSize() : 0;
        for (const auto& f : juce::RangedDirectoryIterator (bundle (slot), true, "*", juce::File::findFiles))
            bytes += f.getFileSize();
    }
    EXPECT_EQ ((juce::int64) listed["EstimatedSize"], (bytes + 1023) / 1024);
    folder.deleteFile();
    EXPECT_EQ (run ("--uninstall all"), CommandLine::exitSucceeded);
}

#if JUCE_LINUX
TEST_F (CommandLineTest, AFullAdministratorsFolderKeepsTheOldEntryAndCopyWholeAndSaysWhy)
{
    // The administrators' folder on a disk of its own with room for a kept copy, its replacement and an entry;
    // then the disk fills, and the kept copy must be written again (a byte of it changed).
    const auto session = InstallSession::beginReadOnly (product);
    const auto folder = session.administratorsFolder;
    ASSERT_EQ (run ("--uninstall all"), CommandLine::exitSucceeded);
    // Shifting by 20 gives whole megabytes and drops the rest. A program of 10.5 MB counts as 10,
    // so the disk gets 24 MB; two copies take 21 and leave 3 for the entry. The spare 4 covers up
    // to 2 MB lost by rounding twice.
    const auto room = "size=" + juce::String (2 * (programToKeep().size >> 20) + 4) + "m";     // the copy and its replacement
    // Mounted over the folder after the uninstall and before the first install, so the kept copy
    // and the entry land on the small disk while the bundles do not.
    ScopedTmpfs disk (folder, room.toRawUTF8());
    if (! disk.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN)";
    const auto word = juce::String (formatRows[shippedSlots[0]].id);
    ASSERT_EQ (run ("--install " + word), CommandLine::exitSucceeded) << error.joinIntoString ("\n");
    const auto kept = AppsEntry::keptInstaller (session);
    const auto entryFile = folder.getChildFile (MakerInfo::appsEntryKey() + ".entry");
    ASSERT_TRUE (kept.existsAsFile() && entryFile.existsAsFile());

    juce::MemoryBlock keptBefore, entryBefore;
    {
        juce::FileOutputStream filler (folder.getChildFile ("filler"));
        const juce::MemoryBlock megabyte (1 << 20, true);
        // Writes blocks of zeros until one fails, which leaves no room for another copy however
        // much the install used.
        while (filler.write (megabyte.getData(), megabyte.getSize()) && filler.getStatus().wasOk())
        {
        }
        filler.flush();
    }
    {
        // The stream opens the existing file without cutting it short, so moving to the middle and
        // writing one byte changes it in place. That works on a full disk, since no new space is
        // needed.
        juce::FileOutputStream damage (kept);
        damage.setPosition (kept.getSize() / 2);
        damage.writeByte (0x5a);
    }
    // Read after the damage and before the pass: the test is that the files stay exactly as they
    // were, the changed byte included.
    ASSERT_TRUE (kept.loadFileAsData (keptBefore) && entryFile.loadFileAsData (entryBefore));

    // A second format goes in, so the entry must change; it cannot, and the old one stays.
    const auto second = juce::String (formatRows[shippedSlots.back()].id);
    // The bundles lie outside the full disk, so the failure is that of keeping the installer, and
    // that alone must make the pass fail.
    EXPECT_EQ (run ("--install " + second), CommandLine::exitFailed);
    ASSERT_EQ (error.size(), 1) << error.joinIntoString ("\n");
    EXPECT_TRUE (error[0].startsWith ("qv_installer: the installer could not be kept: the disk is full")) << error[0];
    const auto record = logRecords (makerLog().loadFileAsString()).strings.getLast();
    EXPECT_TRUE (record.contains ("\nnote: the installer could not be kept: the disk is full")) << record;
    juce::MemoryBlock keptAfter, entryAfter;
    ASSERT_TRUE (kept.loadFileAsData (keptAfter) && entryFile.loadFileAsData (entryAfter));
    // Even a damaged copy is kept until a complete new one can take its place; writing straight
    // over it would have left a part of a file on the full disk.
    EXPECT_TRUE (keptAfter == keptBefore) << "the kept copy was cut short";
    EXPECT_TRUE (entryAfter == entryBefore) << "the entry was cut short";
    EXPECT_TRUE (juce::JSON::parse (entryAfter.toString()).isObject());
    // Looks through the whole folder for working names, since a half-written replacement would go
    // on using the space that ran out.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*.qv-*"))
        ADD_FAILURE() << "left beside: " << f.getFullPathName();

    // Room again: the next pass puts both right.
    folder.getChildFile ("filler").deleteFile();
    EXPECT_EQ (run ("--install " + second), CommandLine::exitSucceeded) << error.joinIntoString ("\n");
    // (loadFileAsData adds to what a block holds, so each read has a block of its own.)
    juce::MemoryBlock keptAtLast;
    ASSERT_TRUE (kept.loadFileAsData (keptAtLast));
    EXPECT_TRUE (keptAtLast.matches (programToKeep().data, programToKeep().size));
    EXPECT_EQ (run ("--uninstall all"), CommandLine::exitSucceeded);
}
#endif

#if JUCE_LINUX
TEST_F (CommandLineTest, ARepairReadsTheCopyItReplacesOnce)
{
    // Its check reads the damaged copy; the install that follows knows it is not whole, and
    // replaces it without reading it again.
    const auto slot = shippedSlots[0];
    const juce::String word = formatRows[slot].id;
    ASSERT_EQ (run ("--install " + word), CommandLine::exitSucceeded);
    const auto module = libraryModule (slot, bundle (slot));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (module.loadFileAsData (bytes));
    bytes[bytes.getSize() / 2] = (char) ~bytes[bytes.getSize() / 2];       // a byte changed, the size kept
    ASSERT_TRUE (module.replaceWithData (bytes.getData(), bytes.getSize()));
    // Non-blocking, so that the reading loop below ends when no event is left instead of waiting
    // for one. The watch follows the file and not its name, so opening the new module that takes
    // its place is not counted.
    const int watch = inotify_init1 (IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE (watch, 0);
    // (Closes are watched too: identical events one after another are told as one.)
    ASSERT_GE (inotify_add_watch (watch, module.getFullPathName().toRawUTF8(), IN_OPEN | IN_CLOSE), 0);
    EXPECT_EQ (run ("--repair " + word), CommandLine::exitSucceeded);
    int opened = 0;
    // Aligned because the bytes are read as inotify_event structures.
    alignas (inotify_event) char events[4096];
    // One read can return several events of different lengths: each is a fixed header followed by
    // len bytes of name, and the step to the next one has to add both. Closing events pass through
    // the loop but add nothing.
    for (ssize_t got; (got = read (watch, events, sizeof (events))) > 0;)
        for (ssize_t at = 0; at < got; at += (ssize_t) sizeof (inotify_event) + reinterpret_cast<inotify_event*> (events + at)->len)
            opened += (reinterpret_cast<inotify_event*> (events + at)->mask & IN_OPEN) != 0 ? 1 : 0;
    close (watch);
    // Once for its version, once for its contents: the check's two looks, and no more.
    EXPECT_EQ (opened, 2);
    EXPECT_EQ (run ("--verify " + word), CommandLine::exitSucceeded);
}
#endif

namespace
{
/** A file's identity on its volume, which a rewrite changes and a mend of other files keeps. */
juce::uint64 identityOf (const juce::File& file)
{
   #if JUCE_WINDOWS
    return fileIndexOf (file);
   #else
    struct stat st {};
    // 0 stands for a file that cannot be looked at, so two files that are both missing would
    // compare as the same.
    return stat (file.getFullPathName().toRawUTF8(), &st) == 0 ? (juce::uint64) st.st_ino : 0;
   #endif
}
} // namespace

TEST_F (CommandLineTest, AnInstallOrARepairOverACopyOfItsVersionWritesAnewOnlyTheFilesThatDiffer)
{
    constexpr int vst3 = 0;
    if (! isShipped (vst3))
        GTEST_SKIP() << "the VST3 stand-in is the one with files enough to mend one, and this build ships no VST3";
    // A null harmed means the module itself, whose path inside the bundle depends on the platform
    // and is found at run time.
    struct Case { const char* what; const char* command; const char* harmed; bool moduleKept; };
    const Case cases[] = {
        { "an install, a small file a byte off", "--install vst3", "desktop.ini", true },
        { "a repair, a small file a byte off", "--repair vst3", "desktop.ini", true },
        { "a repair, the module a byte off", "--repair vst3", nullptr, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_EQ (run ("--install vst3"), CommandLine::exitSucceeded);
        const auto module = libraryModule (vst3, bundle (vst3));
        const auto harmed = c.harmed != nullptr ? bundle (vst3).getChildFile (c.harmed) : module;
        juce::MemoryBlock bytes;
        ASSERT_TRUE (harmed.loadFileAsData (bytes));
        bytes[bytes.getSize() / 2] = (char) ~bytes[bytes.getSize() / 2];
        ASSERT_TRUE (harmed.replaceWithData (bytes.getData(), bytes.getSize()));
        // Taken after the damage is written, because replacing the contents may itself give the
        // file a new identity. The difference measured is then the installer's doing alone.
        const auto moduleBefore = identityOf (module), harmedBefore = identityOf (harmed);

        EXPECT_EQ (run (c.command), CommandLine::exitSucceeded);
        // With a small file harmed the module must be the very same file as before, not an equal
        // one; with the module harmed it must be a new one.
        EXPECT_EQ (identityOf (module) == moduleBefore, c.moduleKept);
        EXPECT_NE (identityOf (harmed), harmedBefore);
        EXPECT_EQ (run ("--verify vst3"), CommandLine::exitSucceeded);
        // Counts entries whose names begin with the bundle's: one means the bundle is there and no
        // working copy was left beside it.
        EXPECT_EQ (bundle (vst3).getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, bundle (vst3).getFileName() + "*"), 1);
    }
}

/** The kept installer of an install just made, the lean copy this test program carries, and the
    same bytes with one changed: what a kept copy that must be written anew holds.
*/
struct KeptCopy
{
    // The members are set in the order they are declared: kept needs the session, and other needs
    // selfBytes. Make this object after the install, since the snapshot of what is installed is
    // taken once, here, and handed to each later reconciling.
    const InstallSession session = InstallSession::beginReadOnly (product);
    const juce::File kept = AppsEntry::keptInstaller (session);
    const juce::MemoryBlock selfBytes { programToKeep().data, programToKeep().size };
    const juce::MemoryBlock other = changed (selfBytes);
    const InstalledSnapshot installed = session.snapshot();

    juce::MemoryBlock bytes() const  { return read (kept); }

    static juce::MemoryBlock read (const juce::File& f)
    {
        juce::MemoryBlock block;     // (loadFileAsData adds to what a block holds)
        f.loadFileAsData (block);
        return block;
    }

    // Takes the block by value, so the caller's bytes stay as they are, and keeps the size, so a
    // check by size alone would take the result for the real program.
    static juce::MemoryBlock changed (juce::MemoryBlock block)
    {
        block[block.getSize() / 2] = (char) ~block[block.getSize() / 2];
        return block;
    }
};

TEST_F (CommandLineTest, KeepingTheInstallerFailingAtAnyStepLeavesTheOldCopyOrTheNewAndNothingBeside)
{
    // The kept copy differs from this installer (a byte of it changed), so the entry's
    // reconciling writes it anew: each of its disk operations is failed in turn.
    using Kind = FileOperations::Kind;
    ASSERT_EQ (run ("--install " + juce::String (formatRows[shippedSlots[0]].id)), CommandLine::exitSucceeded);
    const KeptCopy copy;
    // The names are bound to the members by position, so adding or moving a member of KeptCopy
    // means changing this line and its twin in the kill test.
    const auto& [session, kept, selfBytes, other, installed] = copy;
    // Captures the object and not the name kept, because lambdas cannot capture structured
    // bindings before C++20.
    const auto keptBytes = [&copy] { return copy.bytes(); };

    // Calls are counted from 1, so 0 fails none of them: this run succeeds and tells how often
    // each kind of operation is used.
    FailingOperations counting (Kind::rename, 0);
    ASSERT_TRUE (kept.replaceWithData (other.getData(), other.getSize()));
    EXPECT_EQ (AppsEntry::reconcile (session, installed, counting), juce::String());
    for (const auto kind : { Kind::create, Kind::write, Kind::close, Kind::rename, Kind::remove })
    {
        // Guards the loop below, which would pass without testing anything if a kind were not used
        // at all.
        ASSERT_GT (counting.calls[kind], 0) << (int) kind;
        // If the counting run made three writes, the reconciling is done three times with the
        // first, second and third write failing in turn.
        for (int nth = 1; nth <= counting.calls[kind]; ++nth)
        {
            SCOPED_TRACE (juce::String ((int) kind) + " #" + juce::String (nth));
            // The run before left the right copy in place, and reconciling would then have nothing
            // to write, so the differing one is put back each time.
            ASSERT_TRUE (kept.replaceWithData (other.getData(), other.getSize()));
            FailingOperations failing (kind, nth);
            const auto problem = AppsEntry::reconcile (session, installed, failing);
            const auto now = keptBytes();
            EXPECT_TRUE (now == other || now == selfBytes) << "the kept copy is neither the old one nor the new";
            // Ties the report to the disk: no message must mean that the new copy is in place, and
            // a message that it is not.
            EXPECT_EQ (problem.isEmpty(), now == selfBytes) << problem;
            // The entry names a program that is there.
            EXPECT_FALSE (InstalledApps::read (session.administratorsFolder, MakerInfo::appsEntryKey()).isEmpty());
            // What was left beside it in part goes at the next reconciling, which keeps the new copy.
            EXPECT_EQ (AppsEntry::reconcile (session, installed), juce::String());
            EXPECT_TRUE (keptBytes() == selfBytes);
            EXPECT_TRUE (FileSystem::workingCopiesOf (kept).isEmpty());
        }
    }
    EXPECT_EQ (run ("--uninstall all"), CommandLine::exitSucceeded);
}

#if JUCE_LINUX
TEST_F (CommandLineTest, AKillAtAnyMomentOfKeepingTheInstallerLeavesTheOldCopyOrTheNew)
{
    // A pass killed at moments spread over the writing of the kept copy: its place holds the old
    // copy or the new one, whole, never nothing and never a part; the next pass puts it right.
    ASSERT_EQ (run ("--install " + juce::String (formatRows[shippedSlots[0]].id)), CommandLine::exitSucceeded);
    const KeptCopy copy;
    const auto& [session, kept, selfBytes, other, installed] = copy;
    const auto keptBytes = [&copy] { return copy.bytes(); };

    bool sawOld = false, sawNew = false;
    // The delays roughly double: 0, 3, 9, 21, 45, 93 and 189 ms, seven rounds, ending before 381.
    // Short ones hit the start of the writing and long ones let it finish, on fast and slow
    // machines alike.
    for (int delayMs = 0; delayMs < 300; delayMs = delayMs * 2 + 3)
    {
        SCOPED_TRACE ("killed after " + juce::String (delayMs) + " ms");
        ASSERT_TRUE (kept.replaceWithData (other.getData(), other.getSize()));
        const auto child = fork();
        ASSERT_GE (child, 0);
        // The child does the reconciling and nothing else, then leaves with _exit, so it runs
        // neither the rest of the test nor the exit handlers it shares with the parent.
        if (child == 0)
            _exit (AppsEntry::reconcile (session, installed).isEmpty() ? 0 : 1);
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        kill (child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone before the copy is read. Until this call its
        // process number cannot be given to another process, so the kill above cannot hit a
        // stranger even if the child had already finished.
        waitpid (child, &status, 0);

        const auto now = keptBytes();
        EXPECT_TRUE (now == other || now == selfBytes) << "the kept copy is " << now.getSize() << " bytes, neither the old nor the new";
        sawOld = sawOld || now == other;
        sawNew = sawNew || now == selfBytes;
        EXPECT_FALSE (InstalledApps::read (session.administratorsFolder, MakerInfo::appsEntryKey()).isEmpty());
        EXPECT_EQ (AppsEntry::reconcile (session, installed), juce::String());
        EXPECT_TRUE (keptBytes() == selfBytes);
        EXPECT_TRUE (FileSystem::workingCopiesOf (kept).isEmpty());
    }
    // Without both outcomes, all kills fell before or after the replacement, and the rounds would
    // prove little about the moments in between.
    EXPECT_TRUE (sawOld && sawNew) << "the kills did not span the writing";
    EXPECT_EQ (run ("--uninstall all"), CommandLine::exitSucceeded);
}
#endif

TEST_F (CommandLineTest, TwoInstallersRacingLeaveOneEntryThatMatchesTheDisk)
{
    // One installs while the other uninstalls, over and over: each pass reconciles the entry
    // under the lock it changes the bundles under, so whichever ends last leaves the truth.
    const auto session = InstallSession::beginReadOnly (product);
    std::atomic<int> busy { 0 };
    // Gives back a job for a thread. The arguments are captured by value because this lambda's
    // parameter is gone by the time the thread runs, while busy is shared by reference and is
    // atomic for that reason.
    const auto passes = [&] (const char* arguments)
    {
        return [&, arguments]
        {
            for (int i = 0; i < 4; ++i)
                busy += runCommandLine (arguments).exitCode == CommandLine::exitBusy ? 1 : 0;
        };
    };
    std::thread installing (passes ("--install all")), uninstalling (passes ("--uninstall all"));
    installing.join();
    uninstalling.join();
    // Each pass has to wait its turn and get the lock; one that gave up as busy would not have
    // taken part in the race.
    EXPECT_EQ (busy, 0);
    bool anyInstalled = false;
    for (const auto slot : shippedSlots)
        anyInstalled = anyInstalled || FileSystem::pathExists (bundle (slot));
    // Which side ends last is left open, so the test compares the entry with the disk: listed
    // exactly when some bundle is there, and the kept installer likewise.
    EXPECT_EQ (InstalledApps::read (session.administratorsFolder, MakerInfo::appsEntryKey()).isEmpty(), ! anyInstalled);
    EXPECT_EQ (AppsEntry::keptInstaller (session).exists(), anyInstalled);
}

TEST_F (CommandLineTest, StatusWritesNothingAndAPassFindsWhatAKilledPassMovedAside)
{
    // A status query makes nothing where a pass would write: not the maker's folder, not the
    // administrators', no install folder. (On Linux drive C is the test's own, and empty; under
    // Wine it is the test run's prefix, whose own files are not read here.)
    const juce::File written[] = { machineLockFolders().maker, machineLockFolders().administrators,
                                   SystemFolders::driveC().getChildFile (defaultInstallRootOnDriveC) };
    // Takes names and contents of all three trees, so a file made, removed or rewritten in any of
    // them shows up as a difference.
    const auto untouched = [&]
    {
        std::vector<std::map<juce::String, juce::MemoryBlock>> trees;
        for (const auto& folder : written)
            trees.push_back (snapshotTree (folder));
        return trees;
    };
    const auto before = untouched();
    for (const auto* arguments : { "--status", "--status --json" })
    {
        EXPECT_EQ (run (arguments), CommandLine::exitSucceeded) << arguments;
        EXPECT_EQ (untouched(), before) << arguments;
    }
   #if JUCE_LINUX
    EXPECT_FALSE (SystemFolders::driveC().exists()) << "drive C was empty, and a status query made something there";
   #endif

    // A pass killed after it moved the installed bundle aside: the bundle is reported where it
    // lies, and the next pass finds it installed, since it puts it back before it looks.
    const auto slot = shippedSlots[0];
    const juce::String word = formatRows[slot].id, name = formatNames[slot];
    const auto aside = bundle (slot).getSiblingFile (bundle (slot).getFileName() + ".qv-previous");
    ASSERT_OK (installStandIn (slot));
    // Recreates what a pass killed halfway leaves: nothing at the bundle's place and the whole
    // bundle under the ".qv-previous" name beside it.
    ASSERT_TRUE (bundle (slot).moveFileTo (aside));
    EXPECT_EQ (run ("--status"), CommandLine::exitSucceeded);
    EXPECT_EQ (out[0], name.paddedRight (' ', 6) + "moved aside" + juce::String::repeatedString (" ", 16) + aside.getFullPathName());
    EXPECT_EQ (run ("--status --json"), CommandLine::exitSucceeded);
    const auto json = juce::JSON::parse (out.joinIntoString ("\n"));
    // Not installed, since no host would find it at its place, but told apart from a format that
    // is absent by moved_aside.
    EXPECT_FALSE ((bool) json[0]["installed"]);
    EXPECT_EQ (json[0]["moved_aside"].toString(), aside.getFullPathName());
    for (int i = 1; i < numShippedFormats; ++i)
        EXPECT_TRUE (json[i]["moved_aside"].isVoid());
    EXPECT_TRUE (FileSystem::pathExists (aside) && ! FileSystem::pathExists (bundle (slot))) << "a status query tidied up";

    EXPECT_EQ (run ("--repair " + word), CommandLine::exitSucceeded);
    // Intact, not repaired: the bundle is put back before the check, so the check finds a whole
    // copy and has nothing to write.
    EXPECT_EQ (out, juce::StringArray (name + ": intact: left alone"));
    const auto record = logRecords (makerLog().loadFileAsString()).strings.getLast();
    juce::String line;
    // Picks this format's line out of a record of several lines; if there were more than one, the
    // last would be kept.
    for (const auto& l : juce::StringArray::fromLines (record))
        if (l.startsWith (name + ": "))
            line = l;
    EXPECT_TRUE (line.startsWith (name + ": repair ok; before: ") && line.endsWith ("; found: intact; left alone")
                 && ! line.contains ("not installed")) << record;
    EXPECT_TRUE (FileSystem::pathExists (bundle (slot)) && ! FileSystem::pathExists (aside));

    ASSERT_TRUE (bundle (slot).moveFileTo (aside));
    // Uninstalling must see the bundle that was set aside as well, or the next pass would put back
    // what the user asked to remove.
    EXPECT_EQ (run ("--uninstall " + word), CommandLine::exitSucceeded);
    EXPECT_EQ (out, juce::StringArray (name + ": uninstalled from " + path (slot)));
    EXPECT_FALSE (FileSystem::pathExists (bundle (slot)) || FileSystem::pathExists (aside));
}

TEST_F (CommandLineTest, TheSettingsFileSaysWhereFormatsGo)
{
    const auto slot = shippedSlots.back();
    const auto word = juce::String (formatRows[slot].id);
    const auto elsewhere = SystemFolders::driveC().getChildFile ("Studio/" + formatNames[slot]);
    // The object must live to the end of the test: the status and the uninstall below find the
    // folder through the same settings.
    const SettingsFileWith settings ("<Plugin_Manager_Settings " + settingsAttribute (slot) + "=\"" + SystemFolders::toWindowsPath (elsewhere) + "\"/>");
    ASSERT_TRUE (settings.made);

    EXPECT_EQ (run ("--install " + word), CommandLine::exitSucceeded);
    EXPECT_TRUE (FileSystem::pathExists (elsewhere.getChildFile (bundleName (slot, product))));
    EXPECT_FALSE (FileSystem::pathExists (bundle (slot)));
    // The && makes sure the run comes before out is read. The last line belongs to this format
    // because it has the last shipped slot.
    EXPECT_TRUE (run ("--status") == 0 && out.strings.getLast().endsWith (elsewhere.getChildFile (bundleName (slot, product)).getFullPathName()));
    EXPECT_EQ (run ("--uninstall " + word), CommandLine::exitSucceeded);
}

TEST_F (CommandLineTest, FailuresAndUsageErrorsHaveTheirOwnExitCodes)
{
    // A file where one format's folder should be: that format fails, the others still install.
    const auto broken = nthShipped (numShippedFormats > 1 ? 1 : 0), first = shippedSlots[0];
    const auto brokenFolder = defaultInstallFolders()[(size_t) broken];
    ASSERT_TRUE (brokenFolder.deleteRecursively());     // under Wine, earlier tests may have made it
    ASSERT_TRUE (brokenFolder.getParentDirectory().createDirectory());
    ASSERT_TRUE (brokenFolder.create());
    ASSERT_TRUE (brokenFolder.existsAsFile());
    EXPECT_EQ (run ("--install all"), CommandLine::exitInstallFolder) << "the one reason every failed format failed for";
    ASSERT_EQ (out.size(), numShippedFormats);
    for (int i = 0; i < numShippedFormats; ++i)
    {
        const auto slot = shippedSlots[(size_t) i];
        if (slot == broken)
            EXPECT_EQ (out[i], formatNames[slot] + ": FAILED to install at " + path (slot) + ": the install folder cannot be used: "
                               "a file stands where a folder belongs: " + brokenFolder.getFullPathName());
        else
            EXPECT_TRUE (out[i].startsWith (formatNames[slot] + ": installed")) << out[i];
    }
    ASSERT_TRUE (brokenFolder.deleteFile());
    // Needed for builds with a single format, whose only install has just failed: the checks below
    // want a bundle that a refused command could have harmed.
    ASSERT_EQ (run ("--install " + juce::String (formatRows[first].id)), CommandLine::exitSucceeded);

    // Another installer in the middle of a pass.
    {
        const auto held = PassLock::acquire (machineLockFolders());
        ASSERT_NE (held, nullptr);
        // Takes about five seconds, the time the message below states, because the lock is held
        // for the whole of the wait.
        EXPECT_EQ (run ("--uninstall " + juce::String (formatRows[first].id)), CommandLine::exitBusy);
        EXPECT_TRUE (out.isEmpty());
        ASSERT_EQ (error.size(), 1);
        EXPECT_EQ (error[0], "qv_installer: another installer is changing plug-ins on this machine (waited 5.0 s); nothing was changed.");
        EXPECT_TRUE (FileSystem::pathExists (bundle (first)));
    }

    EXPECT_EQ (run ("--uninstall vst5"), CommandLine::exitUsage);
    EXPECT_TRUE (out.isEmpty());
    EXPECT_EQ (error, juce::StringArray ("qv_installer: unknown format \"vst5\" for --uninstall; use "
                                         + shippedFormats (true).joinIntoString (", ") + " or all. See qv_installer --help."));
    // A usage error is found before anything is touched, so the bundle must still be there.
    EXPECT_TRUE (FileSystem::pathExists (bundle (first)));

    EXPECT_EQ (run ("--help"), CommandLine::exitSucceeded);
    // Joined by line breaks this time, because the search below needs them: a code has to follow a
    // break and spaces, and be followed by two spaces, so a number within a sentence does not
    // count.
    const auto help = out.joinIntoString ("\n");
    EXPECT_TRUE (help.contains ("accepting the licence agreement"));
    // Every code a caller may act on is listed, each at the start of its line.
    for (const auto code : { CommandLine::exitSucceeded, CommandLine::exitFailed, CommandLine::exitUsage, CommandLine::exitNotInstalled,
                             CommandLine::exitBusy, CommandLine::exitRestartNeeded })
        EXPECT_TRUE (std::regex_search (help.toStdString(), std::regex ("\n *" + std::to_string (code) + "  "))) << code;
    for (const auto* option : { "--verify [FORMATS]", "--repair [FORMATS]" })
        EXPECT_TRUE (help.contains (option)) << option;
}

TEST_F (CommandLineTest, ControlCharactersInAFolderNameCannotForgeALineOrALogRecord)
{
    // A settings file may carry any character as a reference: line breaks of every kind here.
    const auto slot = shippedSlots.back();
    // The XML references stand for a line feed, a carriage return, a next-line character, a line
    // separator and a tab. Printed raw, the first would make "CLAP: installed 9.9 at C:" look like
    // a line of the installer's own.
    const auto forged = SystemFolders::toWindowsPath (SystemFolders::driveC().getChildFile ("Studio"))
                      + "&#10;CLAP: installed 9.9 at C:&#13;&#x85;&#x2028;&#9;x";
    const SettingsFileWith settings ("<Plugin_Manager_Settings " + settingsAttribute (slot) + "=\"" + forged + "\"/>");
    ASSERT_TRUE (settings.made);
    const auto log = settings.file.getSiblingFile (PassLog::fileName);
    // Removed so that the single install below leaves exactly one record to look at.
    log.deleteFile();

    const auto printable = [] (const juce::StringArray& lines)
    {
        for (const auto& line : lines)
            for (const auto c : line)
                if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029)
                    return false;
        return true;
    };

    EXPECT_EQ (run ("--status"), CommandLine::exitSucceeded);
    ASSERT_EQ (out.size(), numShippedFormats);
    EXPECT_TRUE (printable (out)) << out.joinIntoString ("|");
    EXPECT_TRUE (out.strings.getLast().contains ("Studio\\u000aCLAP: installed 9.9 at C:\\u000d\\u0085\\u2028\\u0009x")) << out.strings.getLast();

    // The exit code is not checked, since whether a folder of this name can be made depends on the
    // file system. What counts is that one line comes out, on either stream.
    run ("--install " + juce::String (formatRows[slot].id));
    EXPECT_TRUE (printable (out) && printable (error)) << out.joinIntoString ("|") << error.joinIntoString ("|");
    EXPECT_EQ (out.size() + error.size(), 1);

    const auto records = logRecords (log.loadFileAsString());
    ASSERT_EQ (records.size(), 1);
    const auto lines = juce::StringArray::fromLines (records[0]);
    // Two opening lines and one for each shipped format, plus one more if the third line is a
    // "pass: " line. With three formats that is 5 or 6; a raw break in the path would add to it.
    EXPECT_EQ (lines.size(), 2 + numShippedFormats + (lines[2].startsWith ("pass: ") ? 1 : 0)) << records[0];
    EXPECT_TRUE (lines.strings.getLast().startsWith (formatNames[slot] + ": ")
                 && lines.strings.getLast().contains ("\\u000aCLAP: installed 9.9")) << records[0];
}

#if JUCE_WINDOWS
TEST_F (CommandLineTest, AFileHeldOpenIsRemovedAtTheNextRestartAndTheExitCodeSaysSo)
{
    if (! isShipped (0))
        GTEST_SKIP() << "a VST3 module is what a host holds here, and this build ships no VST3";
    ASSERT_EQ (run ("--install vst3"), CommandLine::exitSucceeded);

    // As a host holds a plug-in it has loaded: open, and not to be deleted while open.
    const auto module = bundle (0).getChildFile ("Contents/x86_64-win/" + bundle (0).getFileName());
    // Sharing is granted for reading but not for deleting, so Windows refuses to delete the file
    // while this handle is open.
    const auto held = CreateFileW (module.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE (held, INVALID_HANDLE_VALUE);

    // Still a success: ok is true below, and the exit code is what tells a deployment tool that a
    // restart has to finish the work.
    EXPECT_EQ (run ("--uninstall vst3 --json"), CommandLine::exitRestartNeeded);
    const auto json = juce::JSON::parse (out.joinIntoString ("\n"));
    EXPECT_EQ (json[0]["ok"], juce::var (true));
    EXPECT_EQ (json[0]["restart_needed"], juce::var (true));
    EXPECT_FALSE (FileSystem::pathExists (bundle (0))) << "the bundle's name is free at once";
    // Closed before the next pass, whose tidy-up is expected to delete the leftover; while the
    // handle is open, it could not.
    CloseHandle (held);

    // The system has the leftover in its list for the next start; this test's prefix is thrown
    // away, so the list is cleared rather than left to act.
    const wchar_t* sessionManager = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    std::vector<wchar_t> pending (1 << 16);
    // The size goes in as the buffer's length in bytes and comes back as the bytes used, hence the
    // division by the size of a wchar_t below.
    DWORD size = (DWORD) (pending.size() * sizeof (wchar_t));
    ASSERT_EQ (RegGetValueW (HKEY_LOCAL_MACHINE, sessionManager, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr,
                             pending.data(), &size), ERROR_SUCCESS);
    EXPECT_TRUE (juce::String (pending.data(), size / sizeof (wchar_t)).contains (bundle (0).getFileName() + ".qv-leftover-"));
    RegDeleteKeyValueW (HKEY_LOCAL_MACHINE, sessionManager, L"PendingFileRenameOperations");

    // The next pass's tidy-up takes what is left now that nothing holds it.
    EXPECT_EQ (run ("--install vst3"), CommandLine::exitSucceeded);
    // One entry in the whole folder, the new bundle, so the leftover is gone and no working copy
    // has taken its place.
    EXPECT_EQ (bundle (0).getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_EQ (run ("--uninstall vst3"), CommandLine::exitSucceeded);
}
#endif
