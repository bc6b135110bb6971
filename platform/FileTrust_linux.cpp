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

} // namespace

bool FileTrust::statusAllowsOnlyAdministrators (const struct stat& info)
{
    return trustedOwner (info) && ! writableByOthers (info);
}

namespace
{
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

/** Walks from the root to a folder through open handles, checking each folder as it is
    opened and following a link only when it is trusted itself (a link is as safe as the
    folder it sits in and its owner). With create, a missing folder is made, mode 0755
    whatever the umask.
*/
class TrustWalk
{
public:
    TrustWalk (const juce::File& folder, bool makeMissing) : target (folder), create (makeMissing) {}

    /** Ok when the walk reached the folder; folder then holds its handle. */
    juce::Result run (Descriptor& folder)
    {
        const auto targetPath = target.getFullPathName();
        if (! juce::File::isAbsolutePath (targetPath))
            return juce::Result::fail ("\"" + targetPath + "\" is not a full path");
        if (! openRoot())
            return juce::Result::fail ("cannot open the root folder: " + systemError());
        pending = partsOf (targetPath.toStdString());

        for (;;)
        {
            if (const auto checked = checkTop(); checked.failed())
                return checked;
            if (pending.empty())
                break;
            const auto name = pending.front();
            pending.pop_front();
            if (const auto stepped = step (name); stepped.failed())
                return stepped;
        }
        folder = std::move (opened);
        return juce::Result::ok();
    }

private:
    /** The folders walked so far, for messages. */
    juce::String shown() const
    {
        juce::String path;
        for (const auto& name : names)
            path << "/" << juce::String::fromUTF8 (name.data(), (int) name.size());
        return path.isEmpty() ? juce::String ("/") : path;
    }

    juce::File shownChild (const std::string& name) const  { return juce::File (shown()).getChildFile (juce::String::fromUTF8 (name.c_str())); }

    bool openRoot()
    {
        names.clear();
        above.clear();
        opened = Descriptor (open ("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return opened.get() >= 0;
    }

    /** Whether the folder on top of the walk is safe for what comes below it: for the last
        folder, writable by no one else; above it, a sticky bit is enough.
    */
    juce::Result checkTop() const
    {
        struct stat info;
        if (fstat (opened.get(), &info) != 0)
            return juce::Result::fail ("cannot read " + shown() + ": " + systemError());
        const bool last = pending.empty();
        if (! trustedOwner (info) || (writableByOthers (info) && (last || (info.st_mode & S_ISVTX) == 0)))
            return untrusted (shown());
        return juce::Result::ok();
    }

    /** One name of the path: up, a folder made or entered, or a link followed. */
    juce::Result step (const std::string& name)
    {
        if (name == ".")
            return juce::Result::ok();
        if (name == "..")
            return up();

        const int parent = opened.get();
        struct stat info;
        if (fstatat (parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno != ENOENT || ! create)
                return SystemError::lastError ("open", shownChild (name));
            // One that someone else makes meanwhile is judged like any other.
            if (! createFolderAt (parent, name.c_str()) && errno != EEXIST)
                return SystemError::lastError ("create the folder", shownChild (name));
            pending.push_front (name);     // opened and checked like any other
            return juce::Result::ok();
        }

        names.push_back (name);
        if (S_ISLNK (info.st_mode))
            return followLink (parent, name, info);
        if (! S_ISDIR (info.st_mode))
            return juce::Result::fail (SystemError::fileWhereFolderBelongs (juce::File (shown())));
        return enter (parent, name, info);
    }

    /** A trusted link's target takes its place in what is left to walk. */
    juce::Result followLink (int parent, const std::string& name, const struct stat& info)
    {
        constexpr int maxLinks = 32;
        if (! trustedOwner (info) || ++links > maxLinks)
            return untrusted (shown());
        std::vector<char> buffer ((size_t) info.st_size + PATH_MAX + 1);
        const auto length = readlinkat (parent, name.c_str(), buffer.data(), buffer.size() - 1);
        if (length < 0)
            return juce::Result::fail ("cannot read the link " + shown() + ": " + systemError());
        names.pop_back();

        const std::string linkTarget (buffer.data(), (size_t) length);
        auto parts = partsOf (linkTarget);
        pending.insert (pending.begin(), parts.begin(), parts.end());
        if (linkTarget.rfind ('/', 0) == 0 && ! openRoot())
            return juce::Result::fail ("cannot open the root folder: " + systemError());
        return juce::Result::ok();
    }

    /** Opens the folder looked at, and makes sure it is still the one looked at. */
    juce::Result enter (int parent, const std::string& name, const struct stat& info)
    {
        Descriptor child (openat (parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat childInfo;
        if (child.get() < 0 || fstat (child.get(), &childInfo) != 0)
            return SystemError::lastError ("open", juce::File (shown()));
        if (childInfo.st_dev != info.st_dev || childInfo.st_ino != info.st_ino)
            return untrusted (shown());     // swapped between the look and the open
        struct stat parentInfo;
        if (fstat (opened.get(), &parentInfo) != 0)
            return SystemError::lastError ("open", juce::File (shown()));
        above.push_back ({ parentInfo.st_dev, parentInfo.st_ino });
        opened = std::move (child);
        return juce::Result::ok();
    }

    /** Back to the folder the one held was entered from, by "..": only the folder held is kept
        open, so a path of any number of parts takes one descriptor.
    */
    juce::Result up()
    {
        if (above.empty())
            return juce::Result::ok();      // the root's ".." is the root
        Descriptor parent (openat (opened.get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info;
        if (parent.get() < 0 || fstat (parent.get(), &info) != 0)
            return SystemError::lastError ("open", juce::File (shown()).getParentDirectory());
        if (info.st_dev != above.back().first || info.st_ino != above.back().second)
            return untrusted (shown());     // moved elsewhere since it was entered
        opened = std::move (parent);
        above.pop_back();
        names.pop_back();
        return juce::Result::ok();
    }

    const juce::File target;
    const bool create;
    Descriptor opened;
    std::vector<std::pair<dev_t, ino_t>> above;     // who each folder above the one held is
    std::vector<std::string> names;
    std::deque<std::string> pending;
    int links = 0;
};

juce::Result walk (const juce::File& target, bool create, Descriptor& folder)
{
    return TrustWalk (target, create).run (folder);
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
