/*
 * Gathers the path, or files below it, registers them in a Restart Manager session and turns the
 * processes it reports into a list of distinct names. A failure before that list is complete gives
 * an empty result, while a process that cannot be looked up only leaves its program name empty.
 * Session closes itself on every way out.
 */
#include "FileHolders.h"

#include <windows.h>
#include <restartmanager.h>

namespace
{
class Session
{
public:
    Session()
    {
        wchar_t key[CCH_RM_SESSION_KEY + 1] {};
        started = RmStartSession (&handle, 0, key) == ERROR_SUCCESS;
    }

    ~Session()
    {
        // Only a session that did start has a handle to end.
        if (started)
            RmEndSession (handle);
    }

    bool started = false;
    DWORD handle = 0;
};

/** The file name of a process that is still the one the Restart Manager saw: the same id could
    since belong to another.
*/
juce::String programOf (const RM_UNIQUE_PROCESS& process)
{
    const auto opened = OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process.dwProcessId);
    if (opened == nullptr)
        return {};
    juce::String program;
    FILETIME created {}, exited {}, kernel {}, user {};
    if (GetProcessTimes (opened, &created, &exited, &kernel, &user) && CompareFileTime (&created, &process.ProcessStartTime) == 0)
    {
        wchar_t path[MAX_PATH * 4] {};
        // Goes in as the room in path and comes back as the number of characters written, which
        // sets the length of the string below.
        DWORD length = (DWORD) std::size (path);
        if (QueryFullProcessImageNameW (opened, 0, path, &length))
            program = juce::File (juce::String (path, (size_t) length)).getFileName();
    }
    CloseHandle (opened);
    return program;
}
} // namespace

std::vector<FileHolders::Holder> FileHolders::of (const juce::File& path)
{
    juce::StringArray files;
    if (path.isDirectory())
    {
        // Not through links: a link below the bundle leads to files no plug-in of ours holds.
        for (const auto& entry : juce::RangedDirectoryIterator (path, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::no))
        {
            files.add (entry.getFile().getFullPathName());
            if (files.size() >= maxFilesAsked)
                break;
        }
    }
    else
    {
        files.add (path.getFullPathName());
    }
    if (files.isEmpty())
        return {};

    const Session session;
    if (! session.started)
        return {};
    // These pointers lead into the strings of files, which must stay unchanged until the
    // registration is done.
    std::vector<const wchar_t*> names;
    for (const auto& f : files)
        names.push_back (f.toWideCharPointer());
    if (RmRegisterResources (session.handle, (UINT) names.size(), names.data(), 0, nullptr, 0, nullptr) != ERROR_SUCCESS)
        return {};

    std::vector<RM_PROCESS_INFO> found;
    // The first call offers no room: with 3 holders it reports more data and needed = 3, and the
    // second call fills the 3 entries. The list can grow between two calls, hence a loop; if it
    // shrinks, resize (count) drops the unused entries.
    for (UINT needed = 0, count = 0;;)
    {
        DWORD reasons = 0;
        count = (UINT) found.size();
        const auto status = RmGetList (session.handle, &needed, &count, found.data(), &reasons);
        if (status == ERROR_SUCCESS)
        {
            found.resize (count);
            break;
        }
        if (status != ERROR_MORE_DATA || needed > 4096)
            return {};
        found.resize (needed);
    }

    std::vector<Holder> holders;
    for (const auto& p : found)
    {
        const Holder holder { juce::String (p.strAppName).trim(), programOf (p.Process) };
        // Two processes of one program give equal pairs and are named once, in the order found; a
        // pair with both names empty tells nothing and is left out.
        if ((holder.appName.isNotEmpty() || holder.program.isNotEmpty())
            && std::find (holders.begin(), holders.end(), holder) == holders.end())
            holders.push_back (holder);
    }
    return holders;
}
