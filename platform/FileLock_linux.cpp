#include "FileLock.h"

#include "FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

struct FileLock::Handle
{
    int fd;
};

void FileLock::Closer::operator() (Handle* h) const
{
    close (h->fd);     // drops the lock
    delete h;
}

namespace
{
bool onlyWeCanOpen (int fd)
{
    // The mask 077 covers group and others: 0600 passes, 0640 leaves 040 and fails. A second hard
    // link would be another name for the same file, so the count must be 1.
    struct stat info;
    return fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0
        && info.st_nlink == 1;
}

/** The effective user of the process holding a lock on the open file (as /proc/locks tells
    it), or -1 when nobody holds one that the system names.
*/
long holderOf (int fd)
{
    struct stat info;
    if (fstat (fd, &info) != 0)
        return -1;
    char device[32];
    std::snprintf (device, sizeof (device), "%02x:%02x:%llu", major (info.st_dev), minor (info.st_dev), (unsigned long long) info.st_ino);
    std::ifstream locks ("/proc/locks");
    for (std::string line; std::getline (locks, line);)
    {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after the number.
        std::istringstream fields (line);
        std::string number, kind, advisory, mode, pid, file;
        fields >> number >> kind;
        if (kind == "->")
            continue;
        fields >> advisory >> mode >> pid >> file;
        struct stat process;
        if (file == device && stat (("/proc/" + pid).c_str(), &process) == 0)
            return (long) process.st_uid;
    }
    return -1;
}

/** Puts a new file that only we can open in the lock file's place. Anyone holding the old one
    then holds nothing that matters.
*/
bool replaceWithPrivateFile (const std::string& path)
{
    const auto fresh = path + ".new-" + FileSystem::uniqueSuffix().toStdString();
    const int fd = ::open (fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool replaced = fchmod (fd, 0600) == 0 && rename (fresh.c_str(), path.c_str()) == 0;
    close (fd);
    if (! replaced)
        unlink (fresh.c_str());
    return replaced;
}
} // namespace

FileLock::HandlePtr FileLock::open (const juce::File& lockFile, juce::Result& whyNot, juce::String& note)
{
    const auto path = lockFile.getFullPathName().toStdString();
    errno = 0;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const int fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0)
            break;
        if (onlyWeCanOpen (fd))
            return HandlePtr (new Handle { fd });
        // An older installer's pass, run as an administrator, is changing bundles now: its lock
        // is waited for, never taken from it. One a standard user holds stops nobody.
        const auto holder = holderOf (fd);
        if (holder == 0)
            return HandlePtr (new Handle { fd });
        if (holder > 0)
            note = "the old lock file " + lockFile.getFullPathName() + " was held by a standard user (uid " + juce::String (holder)
                 + "): it was replaced";
        close (fd);
        if (! replaceWithPrivateFile (path))
            break;
    }
    whyNot = juce::Result::fail ("cannot create the lock file " + lockFile.getFullPathName() + ": "
                                 + (errno != 0 ? juce::String (std::strerror (errno)) : juce::String ("others can open it")));
    return nullptr;
}

bool FileLock::tryLock (Handle& h)
{
    // Returns at once when another holder has the lock; the waiting is done in acquire.
    return flock (h.fd, LOCK_EX | LOCK_NB) == 0;
}

bool FileLock::stillAtPath (Handle& h, const juce::File& lockFile)
{
    struct stat held, atPath;
    // Device and inode together identify a file.
    return fstat (h.fd, &held) == 0 && lstat (lockFile.getFullPathName().toRawUTF8(), &atPath) == 0
        && held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino;
}
