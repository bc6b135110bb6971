#include "LogFile.h"

#include "SystemError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Descriptor
{
    explicit Descriptor (int d) : fd (d) {}
    ~Descriptor()  { if (fd >= 0) close (fd); }
    int fd;
};

int openLog (const juce::File& log, int extraFlags)
{
    // O_NONBLOCK: a FIFO planted at the path must not hang the pass; it is refused below.
    return open (log.getFullPathName().toRawUTF8(),
                 O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | extraFlags, 0600);
}

} // namespace

juce::Result LogFile::append (const juce::File& log, const std::string& record, juce::int64 rollAt, bool everyoneReads)
{
    auto file = std::make_unique<Descriptor> (openLog (log, 0));
    if (file->fd < 0)
        return errno == ELOOP ? notALog (log) : SystemError::lastError ("open", log);

    struct stat info;
    if (fstat (file->fd, &info) != 0)
        return SystemError::lastError ("read", log);
    if (! S_ISREG (info.st_mode) || info.st_uid != geteuid() || info.st_nlink != 1)
        return notALog (log);

    if (rollsOver (info.st_size, record.size(), rollAt))
    {
        if (std::rename (log.getFullPathName().toRawUTF8(), olderLog (log).getFullPathName().toRawUTF8()) != 0)
            return SystemError::lastError ("rename", log);
        file = std::make_unique<Descriptor> (openLog (log, O_EXCL));
        if (file->fd < 0 || fstat (file->fd, &info) != 0)
            return SystemError::lastError ("create", log);
    }
    // Whatever the umask: readable by everyone, so that a user can send it to the maker's
    // support, or by its owner alone.
    fchmod (file->fd, everyoneReads ? 0644 : 0600);

    for (size_t done = 0; done < record.size();)
    {
        const auto n = write (file->fd, record.data() + done, record.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = ENOSPC;
            auto why = SystemError::lastError ("write", log);
            if (ftruncate (file->fd, info.st_size) != 0)
                why = partWrittenStays (why);
            return why;
        }
        done += (size_t) n;
    }
    if (fdatasync (file->fd) != 0)
    {
        auto why = SystemError::lastError ("write", log);
        ftruncate (file->fd, info.st_size);
        return why;
    }
    return juce::Result::ok();
}
