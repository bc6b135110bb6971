#include "FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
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

FileLock::HandlePtr FileLock::open (const juce::File& lockFile)
{
    const int fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    return fd < 0 ? nullptr : HandlePtr (new Handle { fd });
}

bool FileLock::tryLock (Handle& h)
{
    return flock (h.fd, LOCK_EX | LOCK_NB) == 0;
}
