#include "LinkOpener.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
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
#endif

#if JUCE_WINDOWS
TEST (LinkOpener, EveryLinkReachesTheHandlerOnOneWayOrTheOther)
{
    // Under Wine the handler is winebrowser, which hands the link to the build machine's
    // xdg-open, or xdg-email for mail; the test run puts recording ones first on its path.
    const juce::File record (juce::SystemStats::getEnvironmentVariable ("QV_LINK_RECORD", {}));
    if (record == juce::File())
        GTEST_SKIP() << "no recording handler for this run";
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

    // As the program does it, and as its fallback does when the desktop shell is not asked.
    for (const auto* link : { "https://www.quorvane.example/nimbra-3", "mailto:support@quorvane.example" })
    {
        SCOPED_TRACE (link);
        const auto way = LinkOpener::open (juce::URL (link));
        std::printf ("%s: %s\n", link, name (way));
        EXPECT_TRUE (way == LinkOpener::Way::desktopShell || way == LinkOpener::Way::direct);
        EXPECT_TRUE (reached (link));

        const auto fallback = juce::String (link) + (juce::String (link).startsWith ("mailto") ? "?subject=fallback" : "/fallback");
        EXPECT_EQ (LinkOpener::open (juce::URL (fallback), false), LinkOpener::Way::direct);
        EXPECT_TRUE (reached (fallback));
    }
}
#endif
