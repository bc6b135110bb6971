#include "LinkOpener.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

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

/** What the user's program gets to see of ours: the session it belongs to and the language,
    with the user's own account details and a fixed PATH. The rest of root's environment stays
    with root.
*/
std::vector<std::string> environmentFor (uid_t uid, const struct passwd& account)
{
    std::vector<std::string> variables { "HOME=" + std::string (account.pw_dir), "USER=" + std::string (account.pw_name),
                                         "LOGNAME=" + std::string (account.pw_name), "SHELL=" + std::string (account.pw_shell),
                                         "PATH=/usr/local/bin:/usr/bin:/bin" };
    const auto runtimeFolder = "/run/user/" + std::to_string (uid);
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable (*entry);
        const auto equals = variable.find ('=');
        if (equals == std::string::npos)
            continue;
        const auto name = variable.substr (0, equals), value = variable.substr (equals + 1);
        const bool session = name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "DBUS_SESSION_BUS_ADDRESS"
                          || name == "LANG" || name == "LANGUAGE" || name.rfind ("LC_", 0) == 0;
        if (session || (name == "XDG_RUNTIME_DIR" && value == runtimeFolder))
            variables.push_back (variable);
    }
    return variables;
}

/** The program a name on our own PATH leads to; root's PATH is root's to trust. */
std::string findOnPath (const char* program)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
        if (const auto file = juce::File::isAbsolutePath (folder) ? juce::File (folder).getChildFile (program) : juce::File();
            file.existsAsFile() && access (file.getFullPathName().toRawUTF8(), X_OK) == 0)
            return file.getFullPathName().toStdString();
    return {};
}

/** Runs xdg-open with the link as the user, in a process of its own that this one does not
    wait on, holding none of our descriptors.
*/
bool openAs (uid_t uid, const juce::String& link)
{
    const auto* account = getpwuid (uid);
    const auto program = findOnPath ("xdg-open");
    if (account == nullptr || program.empty())
        return false;
    // Everything the child needs is made before the fork: a forked copy of a process with
    // threads may not allocate.
    const std::string name (account->pw_name), url (link.toStdString());
    const gid_t gid = account->pw_gid;
    auto variables = environmentFor (uid, *account);
    const auto authority = juce::SystemStats::getEnvironmentVariable ("XAUTHORITY", {}).toStdString();
    if (! authority.empty())
        variables.push_back ("XAUTHORITY=" + authority);     // last, so the child can leave it out
    std::vector<char*> environment;
    for (auto& variable : variables)
        environment.push_back (variable.data());
    environment.push_back (nullptr);
    const auto lastVariable = environment.size() - 2;
    char* const arguments[] = { const_cast<char*> ("xdg-open"), const_cast<char*> (url.c_str()), nullptr };

    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        if (fork() != 0)
            _exit (0);       // the grandchild runs on by itself; nobody is left to reap
        setsid();
        if (close_range (3, ~0u, 0) != 0)
            for (int fd = 3; fd < 65536; ++fd)
                close (fd);
        if (initgroups (name.c_str(), gid) != 0 || setgid (gid) != 0 || setuid (uid) != 0 || setuid (0) == 0)
            _exit (127);
        // The X authority file only when the user could read it anyway.
        if (! authority.empty() && access (authority.c_str(), R_OK) != 0)
            environment[lastVariable] = nullptr;
        execve (program.c_str(), arguments, environment.data());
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
