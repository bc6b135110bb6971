/*
 * Walks the tree on Linux by descriptors rather than by full paths, so that each name is looked up
 * in a folder already open. The root's parent is opened once and kept; listing and opening both
 * start there and step down name by name through Handle::folder. open() leaves the folder it
 * reached in the caller's Reading for the next file, and hands the file's own descriptor to an
 * OpenFile, which reads by offset. Failures travel in errno until they are made into a Result, so
 * cleanup in between must not disturb it.
 */
#include "FileTree.h"

#include "FileTrust.h"
#include "SystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A descriptor, closed with it. */
struct Descriptor
{
    explicit Descriptor (int f) : fd (f) {}
    // The source is left at -1, or both destructors would close the same number, the second
    // perhaps after another file has been given it.
    Descriptor (Descriptor&& other) noexcept : fd (std::exchange (other.fd, -1)) {}
    ~Descriptor()  { if (fd >= 0) close (fd); }
    int fd;
    JUCE_DECLARE_NON_COPYABLE (Descriptor)
};

FileTree::Kind kindOf (const struct stat& info)
{
    if (S_ISREG (info.st_mode))  return FileTree::Kind::file;
    if (S_ISDIR (info.st_mode))  return FileTree::Kind::folder;
    if (S_ISLNK (info.st_mode))  return FileTree::Kind::link;
    return FileTree::Kind::other;
}

FileTree::Item itemAt (int folder, const char* name)
{
    struct stat info;
    // An entry that vanishes after it was listed comes back as missing, under its name.
    if (fstatat (folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return { juce::String::fromUTF8 (name), FileTree::Kind::missing, 0 };
    return { juce::String::fromUTF8 (name), kindOf (info), S_ISREG (info.st_mode) ? (juce::uint64) info.st_size : 0 };
}

bool isOpenToUsers (const struct stat& info)
{
    // A folder's link count is left out, since many file systems count its subfolders there too.
    // For a file, 2 means a second name and 0 that it was removed while open; both count as open
    // to users.
    return ! FileTrust::statusAllowsOnlyAdministrators (info) || (! S_ISDIR (info.st_mode) && info.st_nlink != 1);
}

int openFolderAt (int parent, const juce::String& name)
{
    // O_NOFOLLOW guards only the last part of a path, hence one name for each call.
    return openat (parent, name.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}
} // namespace

struct FileTree::Handle
{
    // The folder the root lies in, opened with links followed: only the root and what is below it
    // must be free of them.
    Descriptor parent;
    juce::String rootName;

    /** The folder at a path of the tree, each step taken from the one before and none through
        a link; -1 with errno set when there is no such folder.
    */
    Descriptor folder (const juce::StringArray& path) const
    {
        int at = openFolderAt (parent.fd, rootName);
        // For a/b this opens the root, a, then b, closing each once the next is tried; an empty
        // path gives the root itself.
        for (int i = 0; i < path.size() && at >= 0; ++i)
        {
            const int next = openFolderAt (at, path[i]);
            // close() may overwrite errno, which the caller reports.
            const auto error = errno;
            close (at);
            errno = error;
            at = next;
        }
        return Descriptor (at);
    }
};

FileTree::FileTree (const juce::File& root)
    : rootPath (root),
      handle (std::make_unique<Handle> (Handle { Descriptor (::open (root.getParentDirectory().getFullPathName().toRawUTF8(),
                                                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                                                 root.getFileName() }))
{
    rootItem = handle->parent.fd >= 0 ? itemAt (handle->parent.fd, handle->rootName.toRawUTF8()) : Item { handle->rootName };
}

FileTree::~FileTree() = default;

FileTree::Listing FileTree::list (const juce::StringArray& path) const
{
    Listing listing;
    auto& items = listing.items;
    const auto folder = handle->folder (path);
    struct stat info;
    if (folder.fd < 0 || fstat (folder.fd, &info) != 0)
        return listing;
    listing.openToUsers = isOpenToUsers (info);
    // closedir() closes the descriptor its stream was given, while folder closes its own and is
    // still needed by itemAt, so the stream gets a duplicate.
    const int listed = dup (folder.fd);
    auto* stream = listed >= 0 ? fdopendir (listed) : nullptr;
    if (stream == nullptr)
    {
        if (listed >= 0)
            close (listed);
        return listing;
    }
    while (const auto* entry = readdir (stream))
        if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
            items.push_back (itemAt (folder.fd, entry->d_name));
    closedir (stream);
    return listing;
}

struct FileTree::Reading::Held
{
    Descriptor folder;
};

FileTree::Reading::Reading() = default;
FileTree::Reading::~Reading() = default;

struct FileTree::OpenFile::Held
{
    Descriptor file;
};

FileTree::OpenFile::OpenFile (std::unique_ptr<Held> h, juce::uint64 size, const juce::File& r, const juce::StringArray& p)
    : held (std::move (h)), length (size), root (r), path (p)
{
}

FileTree::OpenFile::~OpenFile() = default;

std::unique_ptr<FileTree::OpenFile> FileTree::open (const juce::StringArray& path, Reading& reading, bool& openToUsers,
                                                    juce::Result& result) const
{
    openToUsers = false;
    const auto folderPath = folderOf (path);
    if (path.isEmpty())
    {
        reading.held = std::make_unique<Reading::Held> (Reading::Held { Descriptor (dup (handle->parent.fd)) });
        // An empty list would stand for the root, and the next file directly in it would be looked
        // up in the root's parent.
        reading.folder = { "" };        // no folder of the tree: not held for the next file
    }
    else if (reading.held == nullptr || reading.folder != folderPath)
    {
        // After a/x, a/y skips this and uses the held folder; b/z replaces it.
        reading.held = std::make_unique<Reading::Held> (Reading::Held { handle->folder (folderPath) });
        reading.folder = folderPath;
    }
    if (reading.held->folder.fd < 0)
    {
        result = SystemError::lastError ("open", pathOf (path));
        // With nothing held, the next call tries the folder again, even for the same path.
        reading.held.reset();
        return {};
    }
    const auto name = path.isEmpty() ? handle->rootName : path[path.size() - 1];
    // O_NONBLOCK keeps a named pipe without a writer from blocking the open; the kind is checked
    // afterwards, on the descriptor that will be read.
    Descriptor file (openat (reading.held->folder.fd, name.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.fd < 0)
        return (result = SystemError::lastError ("open", pathOf (path)), nullptr);
    struct stat info;
    if (fstat (file.fd, &info) != 0)
        return (result = SystemError::lastError ("read", pathOf (path)), nullptr);
    if (! S_ISREG (info.st_mode))
        return (result = juce::Result::fail (pathOf (path).getFullPathName() + " is not a plain file"), nullptr);
    openToUsers = isOpenToUsers (info);
    posix_fadvise (file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return std::unique_ptr<OpenFile> (new OpenFile (std::make_unique<OpenFile::Held> (OpenFile::Held { std::move (file) }),
                                                    (juce::uint64) info.st_size, rootPath, path));
}

juce::Result FileTree::OpenFile::readAt (juce::uint64 offset, juce::uint64 atMost, const std::function<void (const void*, size_t)>& take) const
{
    const auto chunk = chunkFor (atMost);
    // Left unfilled: every byte of it is read into before it is looked at.
    const std::unique_ptr<char[]> buffer (new char[chunk]);
    for (juce::uint64 left = atMost; left > 0;)
    {
        // For a file of 1000 bytes and a larger atMost, the chunk is 1001: the first read gets
        // 1000, the second 0, which ends the loop. pread leaves the descriptor's position alone,
        // so threads can share it.
        const auto got = ::pread (held->file.fd, buffer.get(), (size_t) std::min<juce::uint64> (chunk, left), (off_t) offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return SystemError::lastError ("read", pathOf (root, path));
        if (got == 0)
            break;
        take (buffer.get(), (size_t) got);
        left -= (juce::uint64) got;
        offset += (juce::uint64) got;
    }
    return juce::Result::ok();
}
