#include "LinkOpener.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** The user who started a root process through sudo or pkexec; none for a plain root. */
std::optional<uid_t> invokingUser()
{
    for (const char* variable : { "PKEXEC_UID", "SUDO_UID" })
    {
        const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});
        if (value.isNotEmpty() && value.containsOnly ("0123456789") && value.getLargeIntValue() > 0)
            return (uid_t) value.getLargeIntValue();
    }
    return std::nullopt;
}

/** Runs xdg-open with the link as the user, in a process of its own that this one does not wait on. */
bool openAs (uid_t uid, const juce::String& link)
{
    const auto* account = getpwuid (uid);
    if (account == nullptr)
        return false;
    // Everything the child needs is copied before the fork.
    const std::string home (account->pw_dir), name (account->pw_name), url (link.toStdString());
    const gid_t gid = account->pw_gid;

    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        if (fork() != 0)
            _exit (0);       // the grandchild runs on by itself; nobody is left to reap
        setsid();
        if (initgroups (name.c_str(), gid) != 0 || setgid (gid) != 0 || setuid (uid) != 0 || setuid (0) == 0)
            _exit (127);
        setenv ("HOME", home.c_str(), 1);
        setenv ("USER", name.c_str(), 1);
        setenv ("LOGNAME", name.c_str(), 1);
        execlp ("xdg-open", "xdg-open", url.c_str(), (char*) nullptr);
        _exit (127);
    }
    int status = 0;
    return waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace

LinkOpener::Way LinkOpener::open (const juce::URL& url)
{
    if (geteuid() != 0)
        return url.launchInDefaultBrowser() ? Way::direct : Way::notOpened;

    // A browser started as root would browse as root: the user who asked gets it, or nobody.
    if (const auto user = invokingUser())
        return openAs (*user, url.toString (true)) ? Way::invokingUser : Way::notOpened;
    return Way::notOpened;
}
