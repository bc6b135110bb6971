#include "LinkOpener.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

#if JUCE_LINUX
 #include <fcntl.h>
 #include <sys/wait.h>
 #include <unistd.h>

TEST (LinkOpener, AsRootALinkGoesToTheInvokingUserOrNowhere)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the rule is about root; run the tests as root to see it";

    using Way = LinkOpener::Way;
    const juce::URL link ("https://www.quorvane.example/a?b=c");
    const juce::String nobody ("65534");

    // Who runs the installer: its user, and the variables sudo or pkexec leave.
    struct Case { const char* what; bool asNobody; const char* variable; const char* uid; Way expected; juce::String recordedUid; };
    const Case cases[] = {
        { "a normal user",              true,  nullptr,      nullptr, Way::direct,       nobody },
        { "root through sudo",          false, "SUDO_UID",   "65534", Way::invokingUser, nobody },
        { "root through pkexec",        false, "PKEXEC_UID", "65534", Way::invokingUser, nobody },
        { "root, no invoking user",     false, nullptr,      nullptr, Way::notOpened,    {} },
        { "root through sudo from root", false, "SUDO_UID",  "0",     Way::notOpened,    {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const RecordingXdgOpen xdgOpen;
        if (c.variable != nullptr)
            setenv (c.variable, c.uid, 1);

        // Each case in a process of its own, which may drop to a normal user for good.
        const auto child = fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            if (c.asNobody && (setgid (65534) != 0 || setuid (65534) != 0))
                _exit (100);
            _exit ((int) LinkOpener::open (link));
        }
        int status = 0;
        waitpid (child, &status, 0);
        if (c.variable != nullptr)
            unsetenv (c.variable);

        ASSERT_TRUE (WIFEXITED (status));
        EXPECT_EQ (WEXITSTATUS (status), (int) c.expected);
        const auto lines = xdgOpen.lines (c.recordedUid.isEmpty() ? 0 : 1);
        if (c.recordedUid.isEmpty())
        {
            juce::Thread::sleep (300);
            EXPECT_TRUE (xdgOpen.lines (0).isEmpty()) << "a browser started as root";
        }
        else
        {
            EXPECT_EQ (lines, juce::StringArray (c.recordedUid + " " + link.toString (true)));
        }
    }
}

TEST (LinkOpener, TheUsersBrowserGetsNoneOfRootsDescriptorsAndOnlyTheSessionsEnvironment)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the rule is about root; run the tests as root to see it";

    // An xdg-open that writes down what it was given: its environment, and whether any
    // descriptor from 3 up reached it (the shell's own start at 10), the one root holds open
    // here (not close-on-exec) among them, at 3 itself, the first that no child may keep.
    TempFolder bin;
    chmod (bin.get().getFullPathName().toRawUTF8(), 0777);
    const auto record = bin / "environment.txt";
    const int devNull = open ("/dev/null", O_RDONLY);
    const int atThree = fcntl (3, F_DUPFD_CLOEXEC, 10), flagsAtThree = fcntl (3, F_GETFD);   // the test run's own
    const int inherited = dup2 (devNull, 3);
    close (devNull);
    ASSERT_EQ (inherited, 3);
    const auto script = bin / "xdg-open";
    const auto recorded = record.getFullPathName();
    script.replaceWithText ("#!/bin/sh\nenv > '" + recorded + ".part'\n"
                            "for fd in 3 4 5 6 7 8 9 " + juce::String (inherited) + "; do\n"
                            "    [ -e /proc/$$/fd/$fd ] && echo INHERITED >> '" + recorded + ".part'\n"
                            "done\n"
                            "mv '" + recorded + ".part' '" + recorded + "'\n", false, false, "\n");
    chmod (script.getFullPathName().toRawUTF8(), 0755);

    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    setenv ("PATH", (bin.get().getFullPathName() + ":" + path).toRawUTF8(), 1);
    setenv ("SUDO_UID", "65534", 1);
    setenv ("QV_ROOTS_OWN", "secret", 1);
    setenv ("LANG", "C.UTF-8", 1);
    const auto way = LinkOpener::open (juce::URL ("https://www.quorvane.example/"));
    unsetenv ("SUDO_UID");
    unsetenv ("QV_ROOTS_OWN");
    setenv ("PATH", path.toRawUTF8(), 1);
    if (atThree >= 0)
    {
        dup2 (atThree, 3);
        fcntl (3, F_SETFD, flagsAtThree);
        close (atThree);
    }
    else
    {
        close (inherited);
    }
    EXPECT_EQ (way, LinkOpener::Way::invokingUser);

    for (int i = 0; i < 200 && ! record.existsAsFile(); ++i)
        juce::Thread::sleep (25);
    const auto lines = juce::StringArray::fromLines (record.loadFileAsString().trim());
    ASSERT_FALSE (lines.isEmpty()) << "xdg-open did not run";
    EXPECT_FALSE (lines.contains ("INHERITED")) << "root's descriptor reached the user's program";
    EXPECT_FALSE (lines.joinIntoString ("\n").contains ("QV_ROOTS_OWN"));
    EXPECT_TRUE (lines.contains ("PATH=/usr/local/bin:/usr/bin:/bin"));
    EXPECT_TRUE (lines.contains ("USER=nobody"));
    EXPECT_TRUE (lines.contains ("LOGNAME=nobody"));
    EXPECT_TRUE (lines.contains ("LANG=C.UTF-8"));
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    if (display.isNotEmpty())
    {
        EXPECT_TRUE (lines.contains ("DISPLAY=" + display));
    }
}
#endif

#if JUCE_WINDOWS
namespace
{
/** Makes winebrowser hand links to the named build-machine programs only. Left to its own
    list, it tries /usr/bin/open (which Debian's mailcap package installs) before xdg-email.
*/
void onlyWinebrowserHandlers (const wchar_t* browsers, const wchar_t* mailers)
{
    HKEY key = nullptr;
    ASSERT_EQ (RegCreateKeyExW (HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
               ERROR_SUCCESS);
    for (const auto& [name, value] : { std::pair { L"Browsers", browsers }, std::pair { L"Mailers", mailers } })
        EXPECT_EQ (RegSetValueExW (key, name, 0, REG_SZ, reinterpret_cast<const BYTE*> (value), (DWORD) ((wcslen (value) + 1) * sizeof (wchar_t))),
                   ERROR_SUCCESS);
    RegCloseKey (key);
}
} // namespace

TEST (LinkOpener, EveryLinkReachesTheHandlerOnOneWayOrTheOther)
{
    // Under Wine the handler is winebrowser, which hands the link to the build machine's
    // xdg-open, or xdg-email for mail; the test run puts recording ones first on its path, and
    // makes them the only ones winebrowser tries, whatever the machine has installed.
    const juce::File record (juce::SystemStats::getEnvironmentVariable ("QV_LINK_RECORD", {}));
    if (record == juce::File())
        GTEST_SKIP() << "no recording handler for this run";
    // The record outlives the run in a build folder that is used again: what an earlier run's
    // elevated link left there would be taken for this one's.
    record.deleteFile();
    onlyWinebrowserHandlers (L"xdg-open", L"xdg-email");
    const auto reached = [&record] (const juce::String& link)
    {
        for (int wait = 0; wait < 400 && ! juce::StringArray::fromLines (record.loadFileAsString()).contains (link); ++wait)
            juce::Thread::sleep (25);
        return juce::StringArray::fromLines (record.loadFileAsString()).contains (link);
    };
    const auto name = [] (LinkOpener::Way way)
    {
        return way == LinkOpener::Way::desktopShell ? "through the desktop shell" : way == LinkOpener::Way::direct ? "directly" : "not opened";
    };

    // As the program does it, and as an unelevated program does; an elevated one hands links
    // only to the desktop's shell, which Wine does not offer, and never starts a browser itself.
    for (const auto* link : { "https://www.quorvane.example/nimbra-3", "mailto:support@quorvane.example" })
    {
        SCOPED_TRACE (link);
        const auto way = LinkOpener::open (juce::URL (link));
        std::printf ("%s: %s\n", link, name (way));
        EXPECT_TRUE (way == LinkOpener::Way::desktopShell || way == LinkOpener::Way::direct);
        EXPECT_TRUE (reached (link));

        const auto unelevated = juce::String (link) + (juce::String (link).startsWith ("mailto") ? "?subject=user" : "/user");
        EXPECT_EQ (LinkOpener::open (juce::URL (unelevated), false), LinkOpener::Way::direct);
        EXPECT_TRUE (reached (unelevated));

        const auto elevated = juce::String (link) + (juce::String (link).startsWith ("mailto") ? "?subject=elevated" : "/elevated");
        const auto elevatedWay = LinkOpener::open (juce::URL (elevated), true);
        EXPECT_NE (elevatedWay, LinkOpener::Way::direct);
        if (elevatedWay == LinkOpener::Way::notOpened)
        {
            juce::Thread::sleep (1000);
            EXPECT_FALSE (juce::StringArray::fromLines (record.loadFileAsString()).contains (elevated)) << "started from the elevated process";
        }
    }
}
#endif
