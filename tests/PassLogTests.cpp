#include "CommandLine.h"
#include "FileTrust.h"
#include "Identity.h"
#include "InstallPass.h"
#include "InstallSession.h"
#include "InstalledState.h"
#include "InstallerInfo.h"
#include "LogFile.h"
#include "PassLock.h"
#include "PassLog.h"
#include "SettingsFile.h"
#include "SystemFolders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

#if JUCE_WINDOWS
 #include "AccessList_windows.h"
 #include "LockHolder_windows.h"
#endif

#if JUCE_LINUX
 #include <csignal>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace
{

juce::File logFile()      { return makerLog(); }

InstallPass::Outcome pass (InstallPass::Action action, InstallEngine::Selection formats)
{
    return InstallPass::run (InstallSession::begin (product), { action, formats, "command line" });
}

/** The format most of these passes are for: CLAP wherever the build ships more than VST3. */
const int clap = nthShipped (numShippedFormats > 1 ? 1 : 0);

/** The line of a record's lines about one format. */
juce::String lineAbout (const juce::StringArray& lines, int slot)
{
    for (const auto& line : lines)
        if (line.startsWith (formatNames[slot] + ": "))
            return line;
    return {};
}

/** Whether the text is nothing but whole records, each of a first line with the time, a second
    with the versions and the user, a note and the pass's own reason if it has them, and a line a
    format.
*/
bool onlyWholeRecords (const juce::String& text)
{
    if (text.isNotEmpty() && ! text.endsWith ("\n\n"))
        return false;
    for (const auto& record : logRecords (text))
    {
        const auto lines = juce::StringArray::fromLines (record);
        const bool noteLine = lines[2].startsWith ("note: ");
        const bool passLine = lines[noteLine ? 3 : 2].startsWith ("pass: ");
        if (lines.size() != 2 + numShippedFormats + (noteLine ? 1 : 0) + (passLine ? 1 : 0)
            || lines[0].indexOfChar ('T') != 10 || lines[0].indexOfChar ('Z') != 19 || ! lines[0].contains (" from the ")
            || ! lines[1].startsWith ("installer "))
            return false;
    }
    return true;
}

class PassLogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Under Wine the maker's folder is the whole test run's: each test starts a log of its own.
        logFile().deleteFile();
        logFile().getSiblingFile (juce::String (PassLog::fileName) + ".1").deleteFile();
        machineLockFolders().administrators.getChildFile (PassLog::fileName).deleteFile();
        // Nor does it meet a settings file that an earlier test left, which would be noted too.
        makerFolder().getChildFile (SettingsFile::fileName).deleteFile();
    }

    ScreenSurroundings surroundings;
};
} // namespace

/** Runs the process in a time zone three and a half hours west of UTC while it lives, so that
    a time written in local time is told apart from UTC.
*/
class ScopedTimeZoneWestOfUtc
{
public:
    ScopedTimeZoneWestOfUtc()  { setTimeZone ("QVT+03:30"); }
    ~ScopedTimeZoneWestOfUtc() { setTimeZone (previous.isEmpty() ? nullptr : previous.toRawUTF8()); }

private:
    static void setTimeZone (const char* zone)
    {
       #if JUCE_WINDOWS
        _putenv ((juce::String ("TZ=") + (zone != nullptr ? zone : "")).toRawUTF8());
        _tzset();
       #else
        if (zone != nullptr)
            setenv ("TZ", zone, 1);
        else
            unsetenv ("TZ");
        tzset();
       #endif
    }

    const juce::String previous = juce::SystemStats::getEnvironmentVariable ("TZ", {});
};

TEST_F (PassLogTest, EachPassAppendsOneRecordSayingWhoDidWhatAndHowItWent)
{
    const ScopedTimeZoneWestOfUtc westOfUtc;
   #if JUCE_LINUX
    const ScopedUmask strictMask (077);     // the log's mode must not depend on it
   #endif
    const auto installed = pass (InstallPass::Action::install, just (clap));
    ASSERT_TRUE (installed.succeeded());
    const auto version = installedVersion (clap, defaultInstallFolders(), product);
    ASSERT_TRUE (version.isNotEmpty());
    const auto removed = pass (InstallPass::Action::uninstall, shippedSelection());
    ASSERT_TRUE (removed.succeeded());

    const auto text = logFile().loadFileAsString();
    EXPECT_TRUE (onlyWholeRecords (text)) << text;
    const auto records = logRecords (text);
    ASSERT_EQ (records.size(), 2);
   #if JUCE_LINUX
    struct stat info;
    ASSERT_EQ (stat (logFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0644u) << "support desks read the log without root";
   #endif

    const auto at = [] (int slot) { return "; at " + bundleFile (slot, defaultInstallFolders(), product).getFullPathName(); };
    const auto first = juce::StringArray::fromLines (records[0]);
    const auto now = juce::Time::getCurrentTime();
    EXPECT_TRUE (first[0].endsWith ("Z install from the command line: succeeded")) << first[0];
    const auto logged = juce::Time::fromISO8601 (first[0].upToFirstOccurrenceOf (" ", false, false));
    EXPECT_LT (std::abs ((now - logged).inSeconds()), 120.0) << "the time is not UTC: " << first[0];
    EXPECT_EQ (first[1], "installer " + InstallerInfo::version() + ", " + product + " " + ProductInfo::version()
                         + ", user " + Identity::userName() + (Identity::isElevated() ? ", elevated" : ", not elevated"));
    const auto second = juce::StringArray::fromLines (records[1]);
    EXPECT_TRUE (second[0].endsWith ("Z uninstall from the command line: succeeded")) << second[0];
    // A line a format, in the table's order.
    for (int i = 0; i < numShippedFormats; ++i)
    {
        const auto slot = shippedSlots[(size_t) i];
        const auto name = formatNames[slot];
        EXPECT_EQ (first[2 + i], slot == clap ? name + ": install ok; before: not installed; after: " + version + at (slot)
                                              : name + ": not asked; before: not installed; after: not installed" + at (slot));
        EXPECT_EQ (second[2 + i], slot == clap ? name + ": uninstall ok; before: " + version + "; after: not installed" + at (slot)
                                               : name + ": uninstall ok; before: not installed; after: not installed" + at (slot));
    }
}

TEST_F (PassLogTest, AMakersFolderAUserMadeFirstIsTakenBackAndTheLogSaysSo)
{
    // As a standard user could make it before the first elevated run: open to everyone, with no
    // settings file in it yet (one would be reported as not used, which is another note).
    ASSERT_TRUE (makerFolder().createDirectory());
    makerFolder().getChildFile (SettingsFile::fileName).deleteFile();
    ASSERT_TRUE (makerFolder().getChildFile ("planted.txt").replaceWithText ("a user's"));
   #if JUCE_LINUX
    ASSERT_EQ (chmod (makerFolder().getFullPathName().toRawUTF8(), 0777), 0);
   #else
    ASSERT_TRUE (setAccessList (makerFolder(), L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)"));
   #endif
    ASSERT_TRUE (FileTrust::checkFolder (makerFolder()).failed());

    const auto installed = pass (InstallPass::Action::install, just (clap));
    EXPECT_TRUE (installed.succeeded()) << installed.firstReason();
    EXPECT_OK (FileTrust::checkFolder (makerFolder()));
    const auto aside = makerFolder().getParentDirectory().findChildFiles (juce::File::findDirectories, false,
                                                                         makerFolder().getFileName() + ".untrusted-*");
    ASSERT_EQ (aside.size(), 1);
    const juce::ScopeGuard removeAside { [&] { aside[0].deleteRecursively(); } };
    EXPECT_EQ (aside[0].getChildFile ("planted.txt").loadFileAsString(), "a user's") << "what the user had there is kept";
    EXPECT_FALSE (makerFolder().getChildFile ("planted.txt").exists());

    const auto text = logFile().loadFileAsString();
    EXPECT_TRUE (onlyWholeRecords (text)) << text;
    const auto lines = juce::StringArray::fromLines (logRecords (text)[0]);
    EXPECT_EQ (lines[2], "note: " + makerFolder().getFullPathName() + " could be changed by users other than administrators: it was moved to "
                         + aside[0].getFullPathName() + " and made anew");
    pass (InstallPass::Action::uninstall, just (clap));
}

/** The first record of the log in the administrators' own folder, where a pass writes when the
    maker's folder cannot be used; that log is taken away, so the next test starts without it.
*/
juce::StringArray recordInAdministratorsFolder()
{
    const auto log = machineLockFolders().administrators.getChildFile (PassLog::fileName);
   #if JUCE_LINUX
    struct stat info;
    EXPECT_TRUE (stat (log.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & 07777) == 0600)
        << "users may open the administrators' log, and so hold it";
   #endif
    const auto text = log.loadFileAsString();
    log.deleteFile();
    EXPECT_TRUE (onlyWholeRecords (text)) << text;
    return juce::StringArray::fromLines (logRecords (text)[0]);
}

#if JUCE_LINUX
TEST_F (PassLogTest, AMakersFolderThatCannotBeTakenBackStopsNoPass)
{
    // Users may rename what the folder above holds, so the maker's folder can neither be used
    // nor taken back: the pass goes on under the administrators' lock, and writes there.
    ASSERT_TRUE (pass (InstallPass::Action::uninstall, just (clap)).succeeded());
    const auto above = makerFolder().getParentDirectory();
    ASSERT_EQ (chmod (above.getFullPathName().toRawUTF8(), 0777), 0);
    const juce::ScopeGuard restore { [&] { chmod (above.getFullPathName().toRawUTF8(), 0755); } };
    logFile().deleteFile();

    const auto installed = pass (InstallPass::Action::install, just (clap));
    EXPECT_TRUE (installed.succeeded()) << installed.firstReason();
    EXPECT_EQ (installed.log, machineLockFolders().administrators.getChildFile (PassLog::fileName));
    EXPECT_FALSE (logFile().exists()) << "a record went where users could change it";
    const auto lines = recordInAdministratorsFolder();
    const auto maker = makerFolder().getFullPathName();
    EXPECT_EQ (lines[2], "note: cannot use " + maker + ": users other than administrators can change " + above.getFullPathName()
                         + "; moving it aside failed: users other than administrators can change " + above.getFullPathName()
                         + "; the pass ran under the lock in " + machineLockFolders().administrators.getFullPathName()
                         + " alone, and its record is written there");
    EXPECT_TRUE (lineAbout (lines, clap).startsWith (formatNames[clap] + ": install ok")) << lines.joinIntoString ("\n");
    EXPECT_EQ (above.getNumberOfChildFiles (juce::File::findDirectories, makerFolder().getFileName() + ".untrusted-*"), 0)
        << "moved aside all the same";

    // That lock alone keeps a second pass out.
    {
        const auto held = PassLock::take (machineLockFolders(), 0, PassLock::TakeBack::yes);
        ASSERT_NE (held.lock, nullptr) << held.reason;
        const auto second = pass (InstallPass::Action::uninstall, just (clap));
        EXPECT_TRUE (second.busy()) << second.reason;
        recordInAdministratorsFolder();
    }
    EXPECT_TRUE (pass (InstallPass::Action::uninstall, just (clap)).succeeded());
    recordInAdministratorsFolder();
}
#endif

#if JUCE_WINDOWS
TEST_F (PassLogTest, AMakersFolderAUserMadeFirstAndHoldsOpenStopsNoPass)
{
    // As a standard user could make it before the first elevated run, then hold it open with
    // leave to read and write but not to delete: no move aside can take it back meanwhile.
    makerFolder().deleteRecursively();
    ASSERT_TRUE (makerFolder().createDirectory());
    ASSERT_TRUE (makerFolder().getChildFile ("planted.txt").replaceWithText ("a user's"));
    ASSERT_TRUE (setAccessList (makerFolder(), L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)"));
    const auto held = CreateFileW (makerFolder().getFullPathName().toWideCharPointer(), FILE_LIST_DIRECTORY,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE (held, INVALID_HANDLE_VALUE);
    const auto installed = pass (InstallPass::Action::install, just (clap));
    CloseHandle (held);

    EXPECT_TRUE (installed.succeeded()) << installed.firstReason();
    EXPECT_EQ (installed.log, machineLockFolders().administrators.getChildFile (PassLog::fileName));
    EXPECT_EQ (makerFolder().getChildFile ("planted.txt").loadFileAsString(), "a user's") << "the user's folder was changed";
    EXPECT_FALSE (logFile().exists()) << "a record went where users could change it";
    const auto lines = recordInAdministratorsFolder();
    const auto maker = makerFolder().getFullPathName();
    EXPECT_TRUE (lines[2].startsWith ("note: cannot use " + maker + ": users other than administrators can change " + maker
                                      + "; moving it aside failed: ")) << lines[2];
    EXPECT_TRUE (lines[2].endsWith ("; the pass ran under the lock in " + machineLockFolders().administrators.getFullPathName()
                                    + " alone, and its record is written there")) << lines[2];

    // Let go of, the folder is taken back by the next pass as any other.
    EXPECT_TRUE (pass (InstallPass::Action::uninstall, just (clap)).succeeded());
    EXPECT_OK (FileTrust::checkFolder (makerFolder()));
    for (const auto& aside : makerFolder().getParentDirectory().findChildFiles (juce::File::findDirectories, false,
                                                                               makerFolder().getFileName() + ".untrusted-*"))
        aside.deleteRecursively();
}

TEST_F (PassLogTest, ALogAUserHoldsOpenLosesNoRecord)
{
    // Users may read the log, and so hold it open letting others read it but not write it.
    ASSERT_TRUE (pass (InstallPass::Action::uninstall, just (clap)).succeeded());
    const auto before = logFile().loadFileAsString();
    const auto held = CreateFileW (logFile().getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    ASSERT_NE (held, INVALID_HANDLE_VALUE);
    const auto installed = pass (InstallPass::Action::install, just (clap));
    CloseHandle (held);

    EXPECT_TRUE (installed.succeeded()) << installed.firstReason();
    EXPECT_EQ (logFile().loadFileAsString(), before);
    EXPECT_EQ (installed.log, machineLockFolders().administrators.getChildFile (PassLog::fileName));
    const auto lines = recordInAdministratorsFolder();
    EXPECT_TRUE (lines[2].startsWith ("note: the log in " + makerFolder().getFullPathName() + " could not be written (")) << lines[2];
    EXPECT_TRUE (lineAbout (lines, clap).startsWith (formatNames[clap] + ": install ok")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (pass (InstallPass::Action::uninstall, just (clap)).succeeded());
}

TEST_F (PassLogTest, ALogAnotherPassIsWritingIsWaitedFor)
{
    // As another pass holds the log while it appends its record: for a moment only.
    ASSERT_TRUE (pass (InstallPass::Action::uninstall, just (clap)).succeeded());
    const auto held = CreateFileW (logFile().getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE (held, INVALID_HANDLE_VALUE);
    std::thread letGo ([held] { juce::Thread::sleep (300); CloseHandle (held); });
    const auto installed = pass (InstallPass::Action::install, just (clap));
    letGo.join();
    EXPECT_TRUE (installed.succeeded()) << installed.firstReason();
    EXPECT_EQ (installed.log, logFile()) << "the record did not wait for the other pass's";
    EXPECT_EQ (logRecords (logFile().loadFileAsString()).size(), 2);
    EXPECT_TRUE (pass (InstallPass::Action::uninstall, just (clap)).succeeded());
}

TEST_F (PassLogTest, AnOldLockFileAUserHoldsStopsNoPass)
{
    // An older version's lock file, which users may open, held by a standard user's program that
    // lets others read it but neither write nor delete it: it cannot be replaced.
    ASSERT_TRUE (pass (InstallPass::Action::uninstall, just (clap)).succeeded());
    const auto lockFile = makerFolder().getChildFile (PassLock::fileName);
    ASSERT_TRUE (setAccessList (lockFile, L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;BU)"));
    auto holder = std::make_unique<LockHolder> (lockFile, FILE_SHARE_READ, false);
    ASSERT_TRUE (holder->holding);
    logFile().deleteFile();
    const auto installed = pass (InstallPass::Action::install, just (clap));
    holder.reset();

    EXPECT_TRUE (installed.succeeded()) << installed.firstReason();
    const auto lines = juce::StringArray::fromLines (logRecords (logFile().loadFileAsString())[0]);
    EXPECT_TRUE (lines[2].startsWith ("note: the old lock file " + lockFile.getFullPathName() + " was held by a standard user's program"))
        << lines[2];
    EXPECT_TRUE (lines[2].contains ("the lock older installers take could not be had (cannot open the lock file ")) << lines[2];
    EXPECT_TRUE (lines[2].endsWith ("): the pass did not wait on it")) << lines[2];

    // Let go of, the old file is replaced by one only administrators can open, without a word.
    EXPECT_TRUE (pass (InstallPass::Action::uninstall, just (clap)).succeeded());
    const auto after = juce::StringArray::fromLines (logRecords (logFile().loadFileAsString())[1]);
    EXPECT_FALSE (after[2].startsWith ("note: ")) << after[2];
}
#endif

// A settings file the installer did not use leaves a word in the log of why; one it used, none.
TEST_F (PassLogTest, ASettingsFileThatWasNotUsedSaysWhyInTheLog)
{
    const auto settings = makerFolder().getChildFile (SettingsFile::fileName);
    struct Case { const char* what; std::string bytes; int mode; const char* why; };
    const Case cases[] = {
        { "used",               "<Plugin_Manager_Settings/>",                                     0644, nullptr },
        { "not text",           "<Plugin_Manager_Settings \xff/>",                               0644, "it is neither UTF-8 nor UTF-16 text" },
        { "a document type",    "<!DOCTYPE r [<!ENTITY a \"b\">]><Plugin_Manager_Settings/>",    0644,
                                "it is not well-formed XML, or it declares a document type" },
        { "larger than 64 KB",  std::string (SettingsFile::maxBytes + 1, ' ') + "<Plugin_Manager_Settings/>", 0644,
                                "it is larger than 64 KB" },
       #if JUCE_LINUX
        { "others can change it", "<Plugin_Manager_Settings/>",                                    0666,
                                  "users other than administrators can change it" },
       #endif
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        logFile().deleteFile();
        ASSERT_TRUE (makerFolder().createDirectory());
        ASSERT_TRUE (settings.replaceWithData (c.bytes.data(), c.bytes.size()));
       #if JUCE_LINUX
        ASSERT_EQ (chmod (settings.getFullPathName().toRawUTF8(), (mode_t) c.mode), 0);
       #endif
        pass (InstallPass::Action::uninstall, just (clap));

        const auto lines = juce::StringArray::fromLines (logRecords (logFile().loadFileAsString())[0]);
        if (c.why == nullptr)
            EXPECT_FALSE (lines[2].startsWith ("note: ")) << lines[2];
        else
            EXPECT_EQ (lines[2], "note: the settings file " + settings.getFullPathName() + " was not used: " + c.why);
        settings.deleteFile();
    }
}

TEST_F (PassLogTest, TheLogRollsOverBeforeItPassesOneMebibyte)
{
    // A log just short of the limit, as a year of passes leaves it.
    makerFolder().createDirectory();
    const auto old = juce::String::repeatedString ("x", (int) PassLog::rollAtBytes - 100) + "\n\n";
    ASSERT_TRUE (logFile().replaceWithText (old, false, false, "\n"));

    ASSERT_TRUE (pass (InstallPass::Action::uninstall, just (shippedSlots[0])).succeeded());
    const auto older = logFile().getSiblingFile (juce::String (PassLog::fileName) + ".1");
    EXPECT_EQ (older.loadFileAsString(), old);
    EXPECT_TRUE (onlyWholeRecords (logFile().loadFileAsString()));
    EXPECT_LT (logFile().getSize(), 2000);

    // The next roll replaces the older log.
    ASSERT_TRUE (logFile().replaceWithText (old, false, false, "\n"));
    ASSERT_TRUE (pass (InstallPass::Action::uninstall, just (shippedSlots[0])).succeeded());
    EXPECT_EQ (older.loadFileAsString(), old);
    EXPECT_LT (logFile().getSize(), 2000);
}

TEST_F (PassLogTest, ALogThatCannotBeWrittenNeverFailsAPass)
{
    makerFolder().createDirectory();
    ASSERT_TRUE (logFile().createDirectory());       // a folder where the log belongs
    const auto outcome = pass (InstallPass::Action::install, just (shippedSlots[0]));
    EXPECT_TRUE (outcome.succeeded());
    EXPECT_TRUE (outcome.firstReason().isEmpty());
    EXPECT_TRUE (logFile().isDirectory());
    EXPECT_EQ (logFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (PassLog::append (makerFolder(), "window", outcome).failed());
    ASSERT_TRUE (logFile().deleteRecursively());
    // No record is lost for it: it goes to the administrators' own folder, saying why.
    EXPECT_EQ (outcome.log, machineLockFolders().administrators.getChildFile (PassLog::fileName));
    const auto moved = recordInAdministratorsFolder();
    EXPECT_TRUE (moved[2].startsWith ("note: the log in " + makerFolder().getFullPathName() + " could not be written (")) << moved[2];
    EXPECT_TRUE (moved[2].endsWith ("): this record is written here instead")) << moved[2];

   #if JUCE_LINUX
    // A link where the log belongs is not followed: what it points to stays as it was.
    TempFolder elsewhere;
    const auto target = elsewhere / "passwd";
    ASSERT_TRUE (target.replaceWithText ("root:x:0:0\n", false, false, "\n"));
    ASSERT_TRUE (target.createSymbolicLink (logFile(), true));
    EXPECT_TRUE (pass (InstallPass::Action::uninstall, just (shippedSlots[0])).succeeded());
    EXPECT_EQ (target.loadFileAsString(), "root:x:0:0\n");
    const auto refused = LogFile::append (logFile(), "record\n\n", PassLog::rollAtBytes);
    EXPECT_EQ (refused.getErrorMessage(), logFile().getFullPathName() + " is not a log file of this installer's");
    ASSERT_TRUE (logFile().deleteFile());

    // Nor is a second name of another file: a hard link.
    ASSERT_EQ (link (target.getFullPathName().toRawUTF8(), logFile().getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (pass (InstallPass::Action::uninstall, just (shippedSlots[0])).succeeded());
    EXPECT_EQ (target.loadFileAsString(), "root:x:0:0\n");
    ASSERT_TRUE (logFile().deleteFile());

    // A maker's folder that users could change gets no log: they could have put anything there.
    // A pass moves it aside and writes to a fresh one.
    const auto folder = makerFolder().getFullPathName();
    ASSERT_EQ (chmod (folder.toRawUTF8(), 0777), 0);
    ASSERT_TRUE (logFile().replaceWithText ("planted"));
    EXPECT_TRUE (pass (InstallPass::Action::uninstall, just (shippedSlots[0])).succeeded());
    const auto aside = makerFolder().getParentDirectory().findChildFiles (juce::File::findDirectories, false,
                                                                         makerFolder().getFileName() + ".untrusted-*");
    ASSERT_EQ (aside.size(), 1);
    EXPECT_EQ (aside[0].getChildFile (PassLog::fileName).loadFileAsString(), "planted");
    EXPECT_TRUE (onlyWholeRecords (logFile().loadFileAsString()));
    aside[0].deleteRecursively();
   #endif
}

#if JUCE_LINUX
TEST_F (PassLogTest, AFullDiskLeavesTheLogWithWholeRecordsOnly)
{
    ScopedTmpfs disk (makerFolder(), "size=64k");
    if (! disk.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN); the full-disk case is not tested";

    const auto first = pass (InstallPass::Action::uninstall, shippedSelection());
    ASSERT_TRUE (first.succeeded());

    // The log's last page gets room for a part of the next record, but not for all of it; then
    // everything else the disk holds is taken, down to the last byte.
    const auto record = PassLog::record (first, "command line", juce::Time::getCurrentTime());
    constexpr juce::int64 page = 4096;
    while (page - logFile().getSize() % page >= (juce::int64) record.size())
        ASSERT_OK (LogFile::append (logFile(), record, PassLog::rollAtBytes));
    const auto before = logFile().loadFileAsString();
    ASSERT_TRUE (onlyWholeRecords (before));
    {
        FileWriter filler (makerFolder().getChildFile ("filler"));
        const std::string block (512, 'f');
        while (filler.write (block.data(), block.size()).wasOk()) {}
        for (int i = 0; i < 512 && filler.write ("f", 1).wasOk(); ++i) {}
    }

    const auto outcome = pass (InstallPass::Action::uninstall, shippedSelection());
    EXPECT_TRUE (outcome.succeeded()) << "a log that could not be written failed the pass";
    EXPECT_EQ (logFile().loadFileAsString(), before);
    const auto direct = LogFile::append (logFile(), PassLog::record (outcome, "window", juce::Time::getCurrentTime()), PassLog::rollAtBytes);
    EXPECT_TRUE (direct.getErrorMessage().startsWith ("the disk is full")) << direct.getErrorMessage();
    EXPECT_EQ (logFile().loadFileAsString(), before);
}

TEST_F (PassLogTest, KilledPassesLeaveTheLogWithWholeRecordsOnly)
{
    // Passes one after another in a child, killed at a different moment each time; the last
    // time once some passes have written their records, however slow the machine is.
    for (int delayMs : { 30, 90, 170, 260, 400, 650, -1 })
    {
        SCOPED_TRACE (delayMs);
        const auto child = fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            for (;;)
                for (const auto* arguments : { "--install all", "--uninstall all" })
                    runCommandLine (arguments);
        }
        if (delayMs >= 0)
            juce::Thread::sleep (delayMs);
        else
            for (int waited = 0; waited < 120000 && logRecords (logFile().loadFileAsString()).size() < 3; waited += 20)
                juce::Thread::sleep (20);
        kill (child, SIGKILL);
        int status = 0;
        waitpid (child, &status, 0);
        EXPECT_TRUE (onlyWholeRecords (logFile().loadFileAsString())) << logFile().loadFileAsString();
    }
    EXPECT_GE (logRecords (logFile().loadFileAsString()).size(), 3) << "no pass got as far as its record";
}
#endif
