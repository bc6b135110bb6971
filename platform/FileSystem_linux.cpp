#include "FileSystem.h"

#include "NewFolder_linux.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
/** Removes everything below an open folder without recursion and with two descriptors at
    most, however deep the tree is: one folder is held at a time, and a folder emptied is left
    for its parent by "..", which must be the folder it was entered from. No link is ever
    followed, because every step opens relative to the folder held and refuses links.
*/
class Removal
{
public:
    /** Takes the folder's descriptor, which it closes. */
    explicit Removal (int top) : folder (top) {}
    ~Removal()  { if (folder >= 0) close (folder); }

    /** True when everything below the folder is gone. */
    bool run()
    {
        if (! push ({}))
            return false;
        for (;;)
        {
            if (const auto child = removeFilesUpToAFolder(); ! child.empty())
                enter (child);
            else if (levels.size() == 1)
                return removedAll;
            else if (! climb())
                return false;
        }
    }

private:
    /** A folder on the way down: who it is, its name in the folder above, and what in it could
        not be removed, which is not tried again.
    */
    struct Level
    {
        dev_t device;
        ino_t inode;
        std::string name;
        std::set<std::string> leftAlone;
    };

    bool push (const std::string& name)
    {
        struct stat info;
        if (fstat (folder, &info) != 0)
            return false;
        levels.push_back ({ info.st_dev, info.st_ino, name, {} });
        return true;
    }

    void leaveAlone (const std::string& name)
    {
        levels.back().leftAlone.insert (name);
        removedAll = false;
    }

    /** Removes what the held folder lists until a folder turns up, whose name it answers. */
    std::string removeFilesUpToAFolder()
    {
        // A listing of its own from the start: a duplicate's position is the folder's, which the
        // listing before left wherever it read to, past names it never saw.
        const int listed = openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        auto* stream = listed >= 0 ? fdopendir (listed) : nullptr;
        if (stream == nullptr)
        {
            if (listed >= 0)
                close (listed);
            removedAll = false;
            return {};
        }
        std::string found;
        while (const auto* entry = readdir (stream))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || levels.back().leftAlone.count (name) > 0 || unlinkat (folder, name.c_str(), 0) == 0)
                continue;
            if (errno == EISDIR || errno == EPERM)
            {
                found = name;
                break;
            }
            if (errno != ENOENT)
                leaveAlone (name);
        }
        closedir (stream);
        return found;
    }

    void enter (const std::string& name)
    {
        int child = openat (folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            return leaveAlone (name);
        std::swap (folder, child);
        if (! push (name))
        {
            close (std::exchange (folder, child));
            return leaveAlone (name);
        }
        close (child);
    }

    /** Back up to the folder above, which removes the one emptied; false when the folder above
        is not the one it was entered from (moved meanwhile: what is left is not this removal's).
    */
    bool climb()
    {
        const int parent = openat (folder, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const auto emptied = levels.back().name;
        levels.pop_back();
        struct stat info;
        if (parent < 0 || fstat (parent, &info) != 0 || info.st_dev != levels.back().device || info.st_ino != levels.back().inode)
        {
            if (parent >= 0)
                close (parent);
            return false;
        }
        close (std::exchange (folder, parent));
        if (unlinkat (folder, emptied.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            leaveAlone (emptied);
        return true;
    }

    int folder;
    std::vector<Level> levels;
    bool removedAll = true;
};
/** Removes everything below an open folder, the folders near its top shared among a few
    threads, each of which empties its own with a Removal: where freeing a file's blocks waits
    on the disk (a discard, a journal), four removals at once take half the time of one. Only the
    top levels are looked at first, up to a few folders a level, so the descriptors held stay
    few however wide or deep the tree: a folder below them is opened by the thread that takes
    it. Nothing is climbed to: each folder is removed through the descriptor of the one above.
    Whatever cannot go stays, with the folders above it, and the removal of the top then says so.
*/
class WideRemoval
{
public:
    /** Takes the folder's descriptor, which it closes. */
    explicit WideRemoval (int top) : folders { { 0, {}, top } } {}

    ~WideRemoval()
    {
        for (auto& f : folders)
            if (f.descriptor >= 0)
                close (f.descriptor);
    }

    void removeEverythingBelow()
    {
        std::vector<size_t> level { 0 };
        for (int depth = 0; depth < listedLevels && ! level.empty() && level.size() < enoughToShare; ++depth)
        {
            std::vector<size_t> below;
            for (const auto at : level)
                listAndRemoveFiles (at, below);
            level = std::move (below);
        }
        emptyOnThreads (level);
        // Children lie after their parents: the last first, each from the folder above.
        for (auto at = folders.size(); at-- > 1;)
        {
            auto& f = folders[at];
            if (f.descriptor >= 0)
                close (std::exchange (f.descriptor, -1));
            if (const auto parent = folders[f.parent].descriptor; parent >= 0)
                unlinkat (parent, f.name.c_str(), AT_REMOVEDIR);
        }
    }

private:
    static constexpr int listedLevels = 6;
    static constexpr size_t enoughToShare = 8, threads = 4;

    struct Folder
    {
        size_t parent;
        std::string name;
        int descriptor = -1;
    };

    bool open (Folder& f) const
    {
        if (f.descriptor < 0 && folders[f.parent].descriptor >= 0)
            f.descriptor = openat (folders[f.parent].descriptor, f.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        return f.descriptor >= 0;
    }

    /** Removes the folder's files and notes its folders, to be listed or emptied next. */
    void listAndRemoveFiles (size_t at, std::vector<size_t>& below)
    {
        if (! open (folders[at]))
            return;
        const auto held = folders[at].descriptor;
        // A listing of its own, so that its position is no one else's.
        const int listed = openat (held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        auto* stream = listed >= 0 ? fdopendir (listed) : nullptr;
        if (stream == nullptr)
        {
            if (listed >= 0)
                close (listed);
            return;
        }
        while (const auto* entry = readdir (stream))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && unlinkat (held, name.c_str(), 0) != 0 && (errno == EISDIR || errno == EPERM))
            {
                below.push_back (folders.size());
                folders.push_back ({ at, name });
            }
        }
        closedir (stream);
    }

    void emptyOnThreads (const std::vector<size_t>& level)
    {
        std::atomic<size_t> next { 0 };
        const auto empty = [&]
        {
            for (size_t i; (i = next++) < level.size();)
                if (auto& f = folders[level[i]]; open (f))
                    Removal (std::exchange (f.descriptor, -1)).run();      // which closes it
        };
        // A thread that cannot be started leaves its share to the others.
        std::vector<std::thread> helpers;
        for (size_t t = 1; t < std::min (threads, level.size()); ++t)
        {
            try { helpers.emplace_back (empty); }
            catch (const std::system_error&) { break; }
        }
        empty();
        for (auto& helper : helpers)
            helper.join();
    }

    // (A vector that does not grow once the threads start.)
    std::vector<Folder> folders;
};

/** Opens a path as itself and flushes through the descriptor, keeping the flush's errno. */
template <typename Flush>
bool flushOpened (const juce::File& path, int flags, Flush flush)
{
    const auto fd = open (path.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | flags);
    if (fd < 0)
        return false;
    const bool flushed = flush (fd) == 0;
    const auto error = errno;
    close (fd);
    errno = error;
    return flushed;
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
    return flushOpened (folder, O_DIRECTORY, fsync);
}

bool FileSystem::flushTree (const juce::File& folder)
{
    // A bundle that is a single file is flushed the same way. syncfs reports a write error of
    // any file of the file system since the descriptor was opened (Linux 5.8 on).
    return flushOpened (folder, O_NONBLOCK, syncfs);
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

bool FileSystem::moveReplacing (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0 && flushFolder (to.getParentDirectory());
}

bool FileSystem::removeTree (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! pathExists (file))
        return true;
    if (! isRealFolder (file))
        return unlink (path.toRawUTF8()) == 0;

    const int folder = open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    WideRemoval (folder).removeEverythingBelow();
    return rmdir (path.toRawUTF8()) == 0;
}

bool FileSystem::removeEmptyFolder (const juce::File& folder)
{
    return rmdir (folder.getFullPathName().toRawUTF8()) == 0;
}

bool FileSystem::removeAtRestart (const juce::File&)
{
    return false;
}

bool FileSystem::cancelRemovalAtRestart (const juce::File&)
{
    return true;
}
