#include "FileSystem.h"

#include "NewFolder_linux.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Removes everything below the open folder fd, which it closes; no link is ever followed,
    because every step opens relative to a folder already held and refuses links.
*/
bool removeContents (int folder)
{
    auto* stream = fdopendir (folder);
    if (stream == nullptr)
    {
        close (folder);
        return false;
    }

    bool removedAll = true;
    while (const auto* entry = readdir (stream))
    {
        const char* name = entry->d_name;
        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;

        if (unlinkat (folder, name, 0) == 0)
            continue;
        if (errno != EISDIR && errno != EPERM)
        {
            removedAll = false;
            continue;
        }

        const int child = openat (folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        removedAll = child >= 0 && removeContents (child) && unlinkat (folder, name, AT_REMOVEDIR) == 0 && removedAll;
    }
    closedir (stream);
    return removedAll;
}
} // namespace

bool FileSystem::pathExists (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info;
    return path.isNotEmpty() && lstat (path.toRawUTF8(), &info) == 0;
}

bool FileSystem::leadsSomewhere (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info;
    return path.isNotEmpty() && stat (path.toRawUTF8(), &info) == 0;
}

bool FileSystem::isRealFolder (const juce::File& file)
{
    struct stat info;
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
}

bool FileSystem::createFolder (const juce::File& folder)
{
    return createFolderAt (AT_FDCWD, folder.getFullPathName().toRawUTF8());
}

bool FileSystem::flushFolder (const juce::File& folder)
{
    const auto fd = open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = fsync (fd) == 0;
    const auto error = errno;
    close (fd);
    errno = error;
    return flushed;
}

bool FileSystem::moveWithoutReplacing (const juce::File& from, const juce::File& to, WhileHeld)
{
    const auto source = from.getFullPathName(), target = to.getFullPathName();
    if (renameat2 (AT_FDCWD, source.toRawUTF8(), AT_FDCWD, target.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;

    // A file system without RENAME_NOREPLACE: a hard link cannot replace anything either, but
    // folders cannot be linked, so those fall back to checking first.
    if (! isRealFolder (from))
        return link (source.toRawUTF8(), target.toRawUTF8()) == 0 && unlink (source.toRawUTF8()) == 0;
    if (pathExists (to))
    {
        errno = EEXIST;
        return false;
    }
    return std::rename (source.toRawUTF8(), target.toRawUTF8()) == 0;
}

bool FileSystem::removeTree (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! pathExists (file))
        return true;
    if (! isRealFolder (file))
        return unlink (path.toRawUTF8()) == 0;

    const int folder = open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return folder >= 0 && removeContents (folder) && rmdir (path.toRawUTF8()) == 0;
}

bool FileSystem::removeAtRestart (const juce::File&)
{
    return false;
}
