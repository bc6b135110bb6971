// A standard user beside an elevated installer: what they can write, hold or swap must never
// steer it. The user is "nobody", reached from a root test run by a forked child.
#include "CommandLine.h"
#include "FileSystem.h"
#include "FileTrust.h"
#include "InstalledState.h"
#include "MainComponent.h"
#include "PassLock.h"
#include "ProductInfo.h"
#include "ScreenDriver.h"
#include "SettingsFile.h"
#include "Shutdown.h"
#include "SystemFolders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <future>

#if JUCE_LINUX
 #include <csignal>
 #include <fcntl.h>
 #include <grp.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>

namespace
{
// The id of "nobody" on common Linux systems. It serves as user id and group id alike, in setuid,
// setgid and the chown calls below.
constexpr uid_t standardUser = 65534;

// The pointer leads into the File's own string, so it lives only as long as the File. A temporary
// such as bundle (0) lasts to the end of the full expression, long enough for one system call but
// not for keeping.
const char* pathOf (const juce::File& f)  { return f.getFullPathName().toRawUTF8(); }

// Reads the mode of the path itself: lstat does not follow a link. The mask keeps the permission,
// setuid, setgid and sticky bits and drops the file type, so a folder's 040755 compares as 0755. A
// path that does not exist gives 0.
mode_t modeOf (const juce::File& f)
{
    struct stat info {};
    lstat (pathOf (f), &info);
    return info.st_mode & 07777;
}

/** Runs what as the standard user in a child process; its exit code, or -1. */
int asStandardUser (const std::function<int()>& what)
{
    const pid_t child = fork();
    if (child == 0)
    {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. Leaving root's supplementary groups in place would give the child access that a
        // standard user lacks. Exit code 99 marks a failed switch, so it cannot pass for the 0 the
        // tests expect.
        if (setgroups (0, nullptr) != 0 || setgid (standardUser) != 0 || setuid (standardUser) != 0)
            _exit (99);
        // _exit skips the exit handlers and the unwinding of the fixture, which belong to the
        // parent; the child would otherwise clean up folders the test still uses.
        _exit (what());
    }
    int status = 0;
    // A child ended by a signal fails WIFEXITED and gives -1, so a crash is not taken for exit
    // code 0.
    return waitpid (child, &status, 0) == child && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

/** A child, the standard user's unless it is to stay root, that runs what and then stays,
    until the test ends.
*/
class StandardUserProcess
{
public:
    explicit StandardUserProcess (const std::function<bool()>& what, bool staysRoot = false)
    {
        int ready[2];
        if (pipe (ready) != 0)
            return;
        child = fork();
        if (child == 0)
        {
            close (ready[0]);
            const bool user = staysRoot || (setgroups (0, nullptr) == 0 && setgid (standardUser) == 0 && setuid (standardUser) == 0);
            const char ok = user && what() ? 'y' : 'n';
            (void) ! write (ready[1], &ok, 1);
            pause();
            _exit (0);
        }
        close (ready[1]);
        char ok = 'n';
        started = read (ready[0], &ok, 1) == 1 && ok == 'y';
        close (ready[0]);
    }

    ~StandardUserProcess()
    {
        // A failed fork leaves -1 here, and kill (-1, SIGKILL) run by root would hit nearly every
        // process on the machine.
        if (child > 0)
        {
            // The kill ends the pause and drops the child's locks; the wait then reaps it, so no
            // zombie is left.
            kill (child, SIGKILL);
            waitpid (child, nullptr, 0);
        }
    }

    // Stays false if the pipe, the fork, the switch of user or what itself failed; tests must
    // assert it before relying on the child.
    bool started = false;

private:
    pid_t child = -1;
};

class ElevatedSafetyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root, to act as a standard user beside it";
    }

    juce::File bundle (int slot) const  { return bundleFile (slot, defaultInstallFolders(), product); }

    /** The format these tests install: the first the build ships, and its command-line word. */
    const int first = shippedSlots[0];
    const juce::String word = formatRows[first].id;

    // Returns the exit code and leaves the output lines in out and error. Each call replaces them,
    // so check them before the next run.
    int run (const juce::String& arguments)
    {
        auto ran = runCommandLine (arguments);
        out = ran.out;
        error = ran.error;
        return ran.exitCode;
    }

    ScreenSurroundings surroundings;
    juce::StringArray out, error;
};
} // namespace

TEST_F (ElevatedSafetyTest, AStandardUserCanNeitherOpenNorHoldThePassLock)
{
    // As the first pass makes it.
    {
        const ScopedUmask anyMask (0);
        ASSERT_NE (PassLock::acquire (machineLockFolders(), 0), nullptr);
    }
    const auto lockFile = makerFolder().getChildFile (PassLock::fileName);
    EXPECT_EQ (modeOf (makerFolder()), 0755u);
    EXPECT_EQ (modeOf (lockFile), 0600u);
    EXPECT_EQ (asStandardUser ([&] { return open (pathOf (lockFile), O_RDONLY) < 0 && errno == EACCES ? 0 : 1; }), 0);

    // A lock file as earlier versions made it, readable by all, and a user holding its lock
    // since before this installer started: the pass still goes ahead, on a file of its own.
    ASSERT_EQ (chmod (pathOf (lockFile), 0644), 0);
    const StandardUserProcess holder ([&]
    {
        const int fd = open (pathOf (lockFile), O_RDONLY);
        return fd >= 0 && flock (fd, LOCK_EX | LOCK_NB) == 0;
    });
    ASSERT_TRUE (holder.started) << "the user could not take the old lock";
    auto whyNot = juce::Result::ok();
    EXPECT_NE (PassLock::acquire (machineLockFolders(), 1000, &whyNot), nullptr) << whyNot.getErrorMessage();
    EXPECT_EQ (modeOf (lockFile), 0600u);
    EXPECT_EQ (makerFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*.new-*"), 0);

    // Busy is told apart from a folder that cannot hold the lock.
    {
        const auto held = PassLock::acquire (machineLockFolders(), 0);
        ASSERT_NE (held, nullptr);
        EXPECT_EQ (PassLock::acquire (machineLockFolders(), 100, &whyNot), nullptr);
        EXPECT_TRUE (whyNot.getErrorMessage().startsWith ("another installer is changing plug-ins")) << whyNot.getErrorMessage();
    }
    ASSERT_EQ (chmod (pathOf (makerFolder()), 0777), 0);
    EXPECT_EQ (PassLock::acquire (machineLockFolders(), 0, &whyNot), nullptr);
    EXPECT_EQ (whyNot.getErrorMessage(), "cannot use " + makerFolder().getFullPathName()
                                         + ": users other than administrators can change " + makerFolder().getFullPathName());
    // A pass takes such a folder back: moved aside, and made anew for administrators only.
    EXPECT_EQ (run ("--install " + word), CommandLine::exitSucceeded) << error.joinIntoString ("\n");
    EXPECT_EQ (modeOf (makerFolder()), 0755u);
    EXPECT_EQ (makerFolder().getParentDirectory().getNumberOfChildFiles (juce::File::findDirectories,
                                                                         makerFolder().getFileName() + ".untrusted-*"), 1);
}

TEST_F (ElevatedSafetyTest, NothingIsTrustedBelowAFolderAUserCanChange)
{
    // The settings file and its folder as an administrator leaves them, one folder below a
    // folder the user can change, and so swap for one of their own.
    const auto appData = SystemFolders::commonAppData();
    const auto chosen = SystemFolders::driveC().getChildFile ("chosen");
    ASSERT_TRUE (makerFolder().createDirectory() && chosen.createDirectory());
    const auto settings = makerFolder().getChildFile (SettingsFile::fileName);
    ASSERT_TRUE (settings.replaceWithText ("<Plugin_Manager_Settings VST3_Path=\"" + SystemFolders::toWindowsPath (chosen) + "\"/>"));

    struct Case { const char* what; std::function<void()> change; bool believed; };
    const Case cases[] = {
        { "as an administrator leaves it",        [] {},                                                            true },
        { "the folder above owned by the user",   [&] { (void) ! chown (pathOf (appData), standardUser, standardUser); }, false },
        { "the folder above writable by all",     [&] { chmod (pathOf (appData), 0777); },                          false },
        { "writable by all, but sticky",          [&] { chmod (pathOf (appData), 01777); },                         true },
        { "drive C writable by its group",        [&] { chmod (pathOf (SystemFolders::driveC()), 0775); },           false },
        { "the maker's folder is a user's link",  [&] { makerFolder().moveFileTo (appData.getChildFile ("real"));
                                                        (void) ! symlink ("real", pathOf (makerFolder()));
                                                        (void) ! lchown (pathOf (makerFolder()), standardUser, standardUser); }, false },
        { "the maker's folder is root's link",    [&] { makerFolder().moveFileTo (appData.getChildFile ("real"));
                                                        (void) ! symlink ("real", pathOf (makerFolder())); },       true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();
        auto folders = defaultInstallFolders();
        SettingsFile::apply (makerFolder(), folders);
        EXPECT_EQ (folders[0] == chosen, c.believed);

        // Put back as it was.
        (void) ! chown (pathOf (appData), 0, 0);
        chmod (pathOf (appData), 0755);
        chmod (pathOf (SystemFolders::driveC()), 0755);
        if (juce::File (appData.getChildFile ("real")).isDirectory())
        {
            unlink (pathOf (makerFolder()));
            (appData.getChildFile ("real")).moveFileTo (makerFolder());
        }
    }

    // An install folder the settings name below a folder the user can change is refused, and
    // says so; so is uninstalling from it.
    const auto userFolder = SystemFolders::driveC().getChildFile ("Shared");
    ASSERT_TRUE (userFolder.createDirectory());
    chmod (pathOf (userFolder), 0777);
    ASSERT_TRUE (settings.replaceWithText ("<Plugin_Manager_Settings " + settingsAttribute (first) + "=\""
                                           + SystemFolders::toWindowsPath (userFolder.getChildFile (formatNames[first])) + "\"/>"));
    EXPECT_EQ (run ("--install " + word), CommandLine::exitInstallFolder);
    const auto vst3 = userFolder.getChildFile (formatNames[first]).getChildFile (bundleName (first, product));
    EXPECT_EQ (out, juce::StringArray (formatNames[first] + ": FAILED to install at " + vst3.getFullPathName()
                                       + ": the install folder cannot be used: users other than administrators can change "
                                       + userFolder.getFullPathName() + " (the folder is named in " + settings.getFullPathName() + ")"));
    EXPECT_FALSE (userFolder.getChildFile (formatNames[first]).exists()) << "made below a folder the user can change";

    ASSERT_TRUE (vst3.createDirectory());
    EXPECT_EQ (run ("--uninstall " + word), CommandLine::exitInstallFolder);
    EXPECT_TRUE (vst3.isDirectory());
}

TEST_F (ElevatedSafetyTest, EveryFolderAndFileIsMadeWithItsOwnModeWhateverTheUmask)
{
    for (const mode_t mask : { 000, 002, 077 })
    {
        SCOPED_TRACE ("umask " + juce::String::formatted ("%03o", (unsigned) mask));
        {
            const ScopedUmask umask (mask);
            ASSERT_EQ (run ("--install all"), CommandLine::exitSucceeded) << error.joinIntoString ("\n");
        }
        for (auto f = bundle (first).getParentDirectory(); f != SystemFolders::driveC(); f = f.getParentDirectory())
            EXPECT_EQ (modeOf (f), 0755u) << f.getFullPathName();
        EXPECT_EQ (modeOf (makerFolder()), 0755u);
        for (const auto slot : shippedSlots)
            for (const auto& entry : juce::RangedDirectoryIterator (bundle (slot), true, "*", juce::File::findFilesAndDirectories))
                EXPECT_EQ (modeOf (entry.getFile()), entry.isDirectory() ? 0755u : 0644u) << entry.getFile().getFullPathName();
        ASSERT_EQ (run ("--uninstall all"), CommandLine::exitSucceeded);
        ASSERT_TRUE (SystemFolders::driveC().getChildFile ("Program Files").deleteRecursively());
    }
}

TEST_F (ElevatedSafetyTest, AnOlderInstallersHeldLockIsWaitedForAndAUsersStopsNothing)
{
    // The lock file older installers take, as they made it: open to everyone to read. Held by an
    // administrator's program it is an older installer's pass at work: waited for, and then the
    // machine is busy; held by a standard user it stops nothing, and is replaced.
    const auto lock = makerFolder().getChildFile (PassLock::fileName);
    for (const bool byAnAdministrator : { true, false })
    {
        SCOPED_TRACE (byAnAdministrator ? "held by an administrator" : "held by a standard user");
        ASSERT_TRUE (makerFolder().createDirectory());
        lock.deleteFile();
        ASSERT_TRUE (lock.create());
        chmod (pathOf (lock), 0644);
        struct stat before {};
        ASSERT_EQ (stat (pathOf (lock), &before), 0);
        const StandardUserProcess holder ([&]
        {
            const int fd = open (pathOf (lock), O_RDONLY | O_CLOEXEC);
            return fd >= 0 && flock (fd, LOCK_EX) == 0;
        }, byAnAdministrator);
        ASSERT_TRUE (holder.started);

        const auto started = juce::Time::getMillisecondCounter();
        const auto code = run ("--install " + word);
        const auto waited = juce::Time::getMillisecondCounter() - started;
        struct stat after {};
        stat (pathOf (lock), &after);
        const auto record = logRecords (makerLog().loadFileAsString()).strings.getLast();
        if (byAnAdministrator)
        {
            EXPECT_EQ (code, CommandLine::exitBusy) << out.joinIntoString ("\n") << error.joinIntoString ("\n");
            EXPECT_GE (waited, (juce::uint32) PassLock::passWaitMs - 100);
            EXPECT_EQ (after.st_ino, before.st_ino) << "the lock an older installer holds was replaced";
        }
        else
        {
            EXPECT_EQ (code, CommandLine::exitSucceeded) << error.joinIntoString ("\n");
            EXPECT_LT (waited, (juce::uint32) PassLock::passWaitMs);
            EXPECT_NE (after.st_ino, before.st_ino);
            EXPECT_TRUE (record.contains ("was held by a standard user (uid " + juce::String ((int) standardUser) + "): it was replaced"))
                << record;
        }
    }
}

TEST_F (ElevatedSafetyTest, APipeAUserMadeWhereAModuleIsReadHoldsUpNoPass)
{
    // The settings name a folder a user can write for a format whose bundle is its module (no
    // install goes there); the user makes a pipe at the bundle's place. Reading what is
    // installed there before a pass, and for a status query, must neither wait on it nor read it.
    int slot = -1;
    for (const auto s : shippedSlots)
        if (juce::String (formatRows[s].versionModule).isEmpty() && juce::String (formatRows[s].name) != "VST3")
            slot = s;
    if (slot < 0)
        GTEST_SKIP() << "no shipped format here is a module of its own";
    const auto userFolder = SystemFolders::driveC().getChildFile ("Shared/" + formatNames[slot]);
    ASSERT_TRUE (userFolder.createDirectory());
    chmod (pathOf (userFolder), 0777);
    const auto pipe = userFolder.getChildFile (bundleName (slot, product));
    ASSERT_TRUE (makerFolder().createDirectory());
    ASSERT_TRUE (makerFolder().getChildFile (SettingsFile::fileName).replaceWithText (
        "<Plugin_Manager_Settings " + settingsAttribute (slot) + "=\"" + SystemFolders::toWindowsPath (userFolder) + "\"/>"));
    ASSERT_EQ (mkfifo (pathOf (pipe), 0666), 0);

    for (const auto& arguments : { juce::String ("--status"), juce::String ("--status --json"), "--verify " + juce::String (formatRows[slot].id),
                                   "--install " + word })
    {
        SCOPED_TRACE (arguments);
        auto ran = std::async (std::launch::async, [&] { return runCommandLine (arguments); });
        if (ran.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            close (open (pathOf (pipe), O_WRONLY | O_NONBLOCK));     // lets the reader go
            ADD_FAILURE() << "it waited on the pipe";
        }
        const auto result = ran.get();
        // The verify cannot call what it did not read intact.
        EXPECT_TRUE (result.exitCode == (arguments.startsWith ("--verify") ? CommandLine::exitFailed : CommandLine::exitSucceeded)
                     || arguments.startsWith ("--install"))
            << result.error.joinIntoString ("\n");
    }
    EXPECT_EQ (pipe.getSize(), 0);
}

TEST_F (ElevatedSafetyTest, ALinkAtABundlesPlaceIsInstalledOnlyWhenItLeadsSomewhere)
{
    const auto folder = defaultInstallFolders()[(size_t) first];
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_EQ (symlink ("/nonexistent/Nimbra", pathOf (bundle (first))), 0);

    EXPECT_EQ (run ("--status"), CommandLine::exitSucceeded);
    ASSERT_EQ (out.size(), numShippedFormats);
    EXPECT_TRUE (out[0].contains ("not installed")) << out[0];
    EXPECT_FALSE (isFormatInstalled (first, defaultInstallFolders(), product));

    // The window preselects only what is installed.
    {
        MainComponent screen (InstallSession::begin (product));
        EXPECT_EQ (on (screen).model().selection(), (std::array<bool, 3> { false, false, false }));
    }

    // An install puts the real bundle in the link's place.
    EXPECT_EQ (run ("--install " + word), CommandLine::exitSucceeded);
    EXPECT_TRUE (bundle (first).exists() && ! bundle (first).isSymbolicLink());
    EXPECT_TRUE (isFormatInstalled (first, defaultInstallFolders(), product));
}

TEST_F (ElevatedSafetyTest, TheApplicationsShutdownRemovesOnlyTheUsersOwnScript)
{
    const auto temporary = SystemFolders::temporary();
    const auto script = temporary.getChildFile ("script.sh");
    TempFolder elsewhere;
    const auto target = elsewhere / "script.sh";

    struct Case { const char* what; std::function<void()> make; bool removed; juce::File kept; };
    const Case cases[] = {
        { "the user's own script",         [&] { script.replaceWithText ("x"); },                                 true,  script },
        { "a link to root's file",         [&] { target.replaceWithText ("x"); target.createSymbolicLink (script, true); },
                                                                                                                   false, target },
        { "another user's file",           [&] { script.replaceWithText ("x"); (void) ! chown (pathOf (script), standardUser, standardUser); },
                                                                                                                   false, script },
        { "the temporary folder a link",   [&] { target.replaceWithText ("x"); temporary.deleteRecursively();
                                                 (void) ! symlink (pathOf (elsewhere.get()), pathOf (temporary));
                                                 (void) ! lchown (pathOf (temporary), standardUser, standardUser); },
                                                                                                                   false, target },
        { "in a folder others can write",  [&] { script.replaceWithText ("x"); chmod (pathOf (temporary), 01777); }, false, script },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        unlink (pathOf (temporary));
        ASSERT_TRUE (temporary.createDirectory());
        chmod (pathOf (temporary), 0755);
        c.make();
        Shutdown::tidyTemporaryFolder();
        EXPECT_EQ (c.kept.existsAsFile(), ! c.removed);
        c.kept.deleteFile();
        script.deleteFile();
    }
}
#endif

#if JUCE_WINDOWS
 #include "AccessList_windows.h"
 #include "LockHolder_windows.h"

 #include <windows.h>


TEST (ElevatedSafetyWindows, AnOlderInstallersHeldLockIsWaitedForAndAUsersStopsNothing)
{
    // The lock file older installers take, as they made it: open to everyone. Held by an
    // administrator's program it is an older installer's pass at work, whatever sharing it
    // allows: waited for, and then the machine is busy. Held by a standard user's program it
    // stops nothing: replaced where it can be, else not waited on.
    const ScreenSurroundings surroundings;
    const auto slot = shippedSlots[0];
    const auto lock = makerFolder().getChildFile (PassLock::fileName);
    struct Case { int sharing; bool byAnAdministrator; const char* standardUsersOutcome; };
    const Case cases[] = {
        { 7, true,  nullptr },
        { 1, true,  nullptr },
        { 7, false, "it was replaced" },
        { 3, false, nullptr },          // it cannot be replaced: the lock is not had, and the note says so
        { 1, false, "it could not be replaced" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.byAnAdministrator ? "an administrator's" : "a standard user's") + " program, sharing " + juce::String (c.sharing));
        ASSERT_TRUE (makerFolder().createDirectory());
        lock.deleteFile();
        ASSERT_TRUE (lock.create());
        ASSERT_TRUE (setAccessList (lock, L"D:P(A;;FA;;;WD)"));
        const auto before = fileIndexOf (lock);
        const LockHolder holder (lock, c.sharing, c.byAnAdministrator);
        ASSERT_TRUE (holder.holding);

        const auto started = juce::Time::getMillisecondCounter();
        const auto ran = runCommandLine ("--install " + juce::String (formatRows[slot].id));
        const auto waited = juce::Time::getMillisecondCounter() - started;
        const auto record = logRecords (makerLog().loadFileAsString()).strings.getLast();
        if (c.byAnAdministrator)
        {
            EXPECT_EQ (ran.exitCode, CommandLine::exitBusy) << ran.out.joinIntoString ("\n") << ran.error.joinIntoString ("\n");
            EXPECT_GE (waited, (juce::uint32) PassLock::passWaitMs - 100);
            EXPECT_EQ (fileIndexOf (lock), before) << "the lock an older installer holds was replaced";
        }
        else
        {
            EXPECT_EQ (ran.exitCode, CommandLine::exitSucceeded) << ran.error.joinIntoString ("\n");
            EXPECT_LT (waited, (juce::uint32) PassLock::passWaitMs);
            const auto held = "was held by a standard user's program (" + juce::File (QV_LOCK_HOLDER).getFileName() + " (process "
                            + juce::String ((int) holder.id()) + ")): ";
            if (c.standardUsersOutcome != nullptr)
            {
                EXPECT_TRUE (record.contains (held + c.standardUsersOutcome)) << record;
            }
            if (c.sharing != 7)
            {
                EXPECT_TRUE (record.contains ("the lock older installers take could not be had")) << record;
            }
        }
    }
}
#endif
