#include "FileSystem.h"

#include <windows.h>
#include <sddl.h>

namespace
{
const wchar_t* wide (const juce::String& path)  { return path.toWideCharPointer(); }

/** Runs a rename or delete, and runs it again while it fails for a reason that passes by
    itself: a virus scanner, an indexer or a backup tool holding the file for a moment. About
    two seconds in all before the failure counts.
*/
template <typename Operation>
bool retryingWhileHeld (Operation operation)
{
    for (DWORD pause = 10, waited = 0;; waited += pause, pause *= 2)
    {
        if (operation())
            return true;
        const auto error = GetLastError();
        const bool passing = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
        if (! passing || waited >= 2000)
            return false;
        Sleep (pause);
    }
}

DWORD attributesOf (const juce::String& path)  { return GetFileAttributesW (wide (path)); }

bool isFolderAttribute (DWORD a)     { return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool isLinkAttribute (DWORD a)       { return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

/** Calls visit for every child of a folder that is not a link, by full path. */
template <typename Visit>
bool forEachChild (const juce::String& folder, Visit visit)
{
    WIN32_FIND_DATAW found;
    const auto search = FindFirstFileW (wide (folder + "\\*"), &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;

    bool allVisited = true;
    do
    {
        const juce::String name (found.cFileName);
        if (name != "." && name != "..")
            allVisited = visit (folder + "\\" + name) && allVisited;
    }
    while (FindNextFileW (search, &found));
    FindClose (search);
    return allVisited;
}

bool removePath (const juce::String& path)
{
    const auto attributes = attributesOf (path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW (wide (path), attributes & ~(DWORD) FILE_ATTRIBUTE_READONLY);

    if (! isFolderAttribute (attributes))
        return retryingWhileHeld ([&] { return DeleteFileW (wide (path)) != 0; });

    // A junction or folder link goes by itself, without a look inside.
    const bool emptied = isLinkAttribute (attributes) || forEachChild (path, removePath);
    return emptied && retryingWhileHeld ([&] { return RemoveDirectoryW (wide (path)) != 0; });
}

bool scheduleRemoval (const juce::String& path)
{
    const auto attributes = attributesOf (path);
    // Children first: the system removes in the order asked, and a folder only once it is empty.
    const bool children = ! isFolderAttribute (attributes) || isLinkAttribute (attributes) || forEachChild (path, scheduleRemoval);
    return MoveFileExW (wide (path), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0 && children;
}
} // namespace

bool FileSystem::pathExists (const juce::File& file)
{
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && attributesOf (path) != INVALID_FILE_ATTRIBUTES;
}

bool FileSystem::leadsSomewhere (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto attributes = attributesOf (path);
    if (path.isEmpty() || attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (! isLinkAttribute (attributes))
        return true;
    // Opening through the link finds out whether its end is there; nothing is read.
    const auto end = CreateFileW (wide (path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (end == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle (end);
    return true;
}

bool FileSystem::isRealFolder (const juce::File& file)
{
    const auto attributes = attributesOf (file.getFullPathName());
    return isFolderAttribute (attributes) && ! isLinkAttribute (attributes);
}

bool FileSystem::createFolder (const juce::File& folder)
{
    // Protected, so nothing the parent grants (ProgramData lets users add files) is inherited.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (! ConvertStringSecurityDescriptorToSecurityDescriptorW (L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FRFX;;;BU)",
                                                                SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes { sizeof (attributes), descriptor, FALSE };
    const bool made = CreateDirectoryW (wide (folder.getFullPathName()), &attributes) != 0;
    const auto error = GetLastError();
    LocalFree (descriptor);
    SetLastError (error);
    return made;
}

bool FileSystem::moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists; a link is moved
    // as itself.
    const auto source = from.getFullPathName(), target = to.getFullPathName();
    return retryingWhileHeld ([&] { return MoveFileExW (wide (source), wide (target), 0) != 0; });
}

bool FileSystem::removeTree (const juce::File& file)
{
    const auto path = file.getFullPathName();
    return path.isEmpty() || removePath (path);
}

bool FileSystem::removeAtRestart (const juce::File& file)
{
    return pathExists (file) && scheduleRemoval (file.getFullPathName());
}
