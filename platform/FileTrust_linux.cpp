/*
 * Judges folders and files by owner and mode bits, and works on a file through the handle of the
 * folder that was judged. Everything rests on walk, which turns a path into a queue of names,
 * takes them one at a time from the root and puts a link's target back at the front. The public
 * functions differ in whether walk may create folders and in what they do with its final handle.
 */
#include "FileTrust.h"

#include "FileSystem.h"
#include "NewFolder_linux.h"
#include "SystemError.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <vector>

namespace
{
/** An open descriptor, closed with its owner. */
class Descriptor
{
public:
    explicit Descriptor (int f = -1) : fd (f) {}
    Descriptor (Descriptor&& other) noexcept : fd (std::exchange (other.fd, -1)) {}
    // Swapping hands the old descriptor to the source, whose destructor closes it.
    Descriptor& operator= (Descriptor&& other) noexcept  { std::swap (fd, other.fd); return *this; }
    ~Descriptor()  { if (fd >= 0) close (fd); }

    int get() const  { return fd; }

private:
    int fd;
};

juce::String systemError()
{
    return juce::String (std::strerror (errno));
}

bool trustedOwner (const struct stat& info)
{
    return info.st_uid == 0 || info.st_uid == geteuid();
}

// The group counts as others, whoever is in it: 0755 passes, while 0775 and 0757 do not.
bool writableByOthers (const struct stat& info)
{
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

juce::Result untrusted (const juce::String& path)
{
    return juce::Result::fail (SystemError::othersCanChange (path));
}

// Empty parts vanish, so "/srv//x/" gives "srv" and "x", and "/" gives none. "." and ".." are kept
// for walk to resolve.
std::deque<std::string> partsOf (const std::string& path)
{
    std::deque<std::string> parts;
    for (size_t start = 0; start < path.size();)
    {
        const auto end = std::min (path.find ('/', start), path.size());
        if (end > start)
            parts.emplace_back (path.substr (start, end - start));
        start = end + 1;
    }
    return parts;
}

/** Walks from the root to the folder through open handles, checking each folder as it is
    opened and following a link only when it is trusted itself (a link is as safe as the
    folder it sits in and its owner). With create, a missing folder is made, mode 0755
    whatever the umask. On success, folder holds the final folder's handle.
*/
juce::Result walk (const juce::File& target, bool create, Descriptor& folder)
{
    const auto targetPath = target.getFullPathName();
    if (! juce::File::isAbsolutePath (targetPath))
        return juce::Result::fail ("\"" + targetPath + "\" is not a full path");

    // One handle for each folder from the root to the current one, so between steps opened holds
    // one entry more than names.
    std::vector<Descriptor> opened;
    std::vector<std::string> names;     // the folders walked, for messages
    const auto shown = [&names]
    {
        juce::String path;
        for (const auto& name : names)
            path << "/" << juce::String::fromUTF8 (name.data(), (int) name.size());
        return path.isEmpty() ? juce::String ("/") : path;
    };

    const auto openRoot = [&]
    {
        opened.clear();
        names.clear();
        opened.emplace_back (open ("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return opened.back().get() >= 0;
    };
    if (! openRoot())
        return juce::Result::fail ("cannot open the root folder: " + systemError());

    auto pending = partsOf (targetPath.toStdString());
    constexpr int maxLinks = 32;
    int links = 0;

    // Whether the folder on top of the walk is safe for what comes below it: for the last
    // folder, writable by no one else; above it, a sticky bit is enough.
    const auto checkTop = [&]
    {
        struct stat info;
        if (fstat (opened.back().get(), &info) != 0)
            return juce::Result::fail ("cannot read " + shown() + ": " + systemError());
        // With /tmp at root's usual 1777, the sticky bit lets /tmp pass while x of /tmp/x is
        // pending; as the target itself, /tmp fails.
        const bool last = pending.empty();
        if (! trustedOwner (info) || (writableByOthers (info) && (last || (info.st_mode & S_ISVTX) == 0)))
            return untrusted (shown());
        return juce::Result::ok();
    };

    for (;;)
    {
        // Runs before the next name is looked up or created, so nothing is made in a folder that
        // failed. It runs again after "." and "..": in "/tmp/.", /tmp passes as a step, then is
        // judged as the last folder once the queue is empty.
        if (const auto checked = checkTop(); checked.failed())
            return checked;
        if (pending.empty())
            break;

        const auto name = pending.front();
        pending.pop_front();
        if (name == ".")
            continue;
        if (name == "..")
        {
            // Going up returns to the parent's handle still held here, with no look up of ".." on
            // disk. At the root it changes nothing.
            if (opened.size() > 1)
            {
                opened.pop_back();
                names.pop_back();
            }
            continue;
        }

        const int parent = opened.back().get();
        struct stat info;
        if (fstatat (parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno != ENOENT || ! create)
                return SystemError::lastError ("open", juce::File (shown()).getChildFile (juce::String::fromUTF8 (name.c_str())));
            // One that someone else makes meanwhile is judged like any other.
            if (! createFolderAt (parent, name.c_str()) && errno != EEXIST)
                return SystemError::lastError ("create the folder", juce::File (shown()).getChildFile (juce::String::fromUTF8 (name.c_str())));
            pending.push_front (name);     // opened and checked like any other
            continue;
        }

        names.push_back (name);
        if (S_ISLNK (info.st_mode))
        {
            // The 33rd link in one walk is refused, which ends links that lead in a circle. The
            // name is already pushed, so the message shows the link itself.
            if (! trustedOwner (info) || ++links > maxLinks)
                return untrusted (shown());
            std::vector<char> buffer ((size_t) info.st_size + PATH_MAX + 1);
            const auto length = readlinkat (parent, name.c_str(), buffer.data(), buffer.size() - 1);
            if (length < 0)
                return juce::Result::fail ("cannot read the link " + shown() + ": " + systemError());
            names.pop_back();

            const std::string linkTarget (buffer.data(), (size_t) length);
            auto parts = partsOf (linkTarget);
            // The target goes before what was left: for /a/link/b with link pointing to c/d, the
            // queue becomes c, d, b. A relative target goes on from the folder holding the link,
            // still on top; an absolute one starts again at the root, which closes every handle
            // held, parent included.
            pending.insert (pending.begin(), parts.begin(), parts.end());
            if (linkTarget.rfind ('/', 0) == 0 && ! openRoot())
                return juce::Result::fail ("cannot open the root folder: " + systemError());
            continue;
        }
        if (! S_ISDIR (info.st_mode))
            return juce::Result::fail (SystemError::fileWhereFolderBelongs (juce::File (shown())));

        // O_NOFOLLOW makes this fail if a link has taken the folder's place since the look;
        // comparing device and inode catches a different folder put there.
        Descriptor child (openat (parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat childInfo;
        if (child.get() < 0 || fstat (child.get(), &childInfo) != 0)
            return SystemError::lastError ("open", juce::File (shown()));
        if (childInfo.st_dev != info.st_dev || childInfo.st_ino != info.st_ino)
            return untrusted (shown());     // swapped between the look and the open
        opened.push_back (std::move (child));
    }

    folder = std::move (opened.back());
    return juce::Result::ok();
}
} // namespace

juce::Result FileTrust::checkFolder (const juce::File& folder)
{
    Descriptor opened;
    return walk (folder, false, opened);
}

juce::Result FileTrust::makeFolder (const juce::File& folder)
{
    Descriptor opened;
    return walk (folder, true, opened);
}

juce::Result FileTrust::checkKeepsChildrenInPlace (const juce::File& folder)
{
    // Here this folder is the last of the walk, so one that others can write to fails even with a
    // sticky bit.
    return checkFolder (folder);
}

bool FileTrust::removeOwnFile (const juce::File& file)
{
    Descriptor folder;
    struct stat folderInfo, info;
    const auto name = file.getFileName();
    // Each test runs only when those before it passed, so folderInfo and info are filled before
    // they are read. Both owners must be the effective user, which is narrower than trustedOwner:
    // root's file is refused to anyone else.
    return walk (file.getParentDirectory(), false, folder).wasOk() && fstat (folder.get(), &folderInfo) == 0
        && folderInfo.st_uid == geteuid()
        && fstatat (folder.get(), name.toRawUTF8(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (info.st_mode)
        && info.st_uid == geteuid() && unlinkat (folder.get(), name.toRawUTF8(), 0) == 0;
}

FileTrust::TrustedRead FileTrust::readTrustedFile (const juce::File& file, size_t maxBytes)
{
    using Refusal = TrustedRead::Refusal;
    const auto refused = [] (Refusal refusal, juce::String systemText = {}) { return TrustedRead { std::nullopt, refusal, systemText }; };

    Descriptor folder;
    if (const auto walked = walk (file.getParentDirectory(), false, folder); walked.failed())
        return refused (Refusal::folderNotTrusted, walked.getErrorMessage());

    // Nonblocking, so that a pipe planted under the name cannot hold the installer up.
    const Descriptor opened (openat (folder.get(), file.getFileName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (opened.get() < 0)
        return errno == ELOOP ? refused (Refusal::notAPlainFile) : refused (Refusal::cannotOpen, systemError());
    if (fstat (opened.get(), &info) != 0)
        return refused (Refusal::cannotRead, systemError());
    if (! S_ISREG (info.st_mode))
        return refused (Refusal::notAPlainFile);
    if (! trustedOwner (info) || writableByOthers (info))
        return refused (Refusal::othersCanChange);
    if ((size_t) info.st_size > maxBytes)
        return refused (Refusal::tooLarge);

    // One byte more than allowed, so that growth shows: with maxBytes 100, reaching size 101 means
    // too large, while exactly 100 bytes end at the read that returns zero.
    juce::MemoryBlock contents (maxBytes + 1);
    size_t size = 0;
    for (ssize_t n; size <= maxBytes; size += (size_t) n)
    {
        n = read (opened.get(), static_cast<char*> (contents.getData()) + size, maxBytes + 1 - size);
        // An interrupted read adds zero bytes and the loop asks again; only a zero from read
        // itself means the end of the file.
        if (n < 0 && errno == EINTR)
            n = 0;
        else if (n < 0)
            return refused (Refusal::cannotRead, systemError());
        else if (n == 0)
            break;
    }
    if (size > maxBytes)
        return refused (Refusal::tooLarge);     // grew since it was looked at
    contents.setSize (size);
    return { std::move (contents), Refusal::none, {} };
}
