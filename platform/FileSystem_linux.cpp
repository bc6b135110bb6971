#include "FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileSystem::pathExists (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info;
    return path.isNotEmpty() && stat (path.toRawUTF8(), &info) == 0;
}

bool FileSystem::moveWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName(), target = to.getFullPathName();
    if (renameat2 (AT_FDCWD, source.toRawUTF8(), AT_FDCWD, target.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;

    // A file system without RENAME_NOREPLACE: a hard link cannot replace anything either, but
    // folders cannot be linked, so those fall back to checking first.
    if (! from.isDirectory())
        return link (source.toRawUTF8(), target.toRawUTF8()) == 0 && unlink (source.toRawUTF8()) == 0;
    return ! pathExists (to) && std::rename (source.toRawUTF8(), target.toRawUTF8()) == 0;
}
