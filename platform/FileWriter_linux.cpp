#include "FileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct FileWriter::Handle
{
    int fd = -1;
    off_t written = 0, handedToDisk = 0;
};

FileWriter::FileWriter (const juce::File& file) : handle (std::make_unique<Handle>())
{
    handle->fd = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle->fd >= 0 && fchmod (handle->fd, 0644) != 0)
    {
        close (handle->fd);
        handle->fd = -1;
    }
}

void FileWriter::setTimes (juce::Time time)
{
    const auto ms = time.toMilliseconds();
    const struct timespec times[2] = { { (time_t) (ms / 1000), (long) (ms % 1000) * 1000000 },
                                       { (time_t) (ms / 1000), (long) (ms % 1000) * 1000000 } };
    futimens (handle->fd, times);
}

FileWriter::~FileWriter()
{
    if (handle->fd >= 0)
        close (handle->fd);
}

bool FileWriter::openedOk() const
{
    return handle->fd >= 0;
}

bool FileWriter::write (const void* data, size_t size)
{
    for (auto* p = static_cast<const char*> (data); size > 0;)
    {
        const auto n = ::write (handle->fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= (size_t) n;
        handle->written += n;
    }

    // Start writing each full megabyte to the disk now, while the caller produces the next, so
    // that finish() has little left to wait for.
    constexpr off_t step = 1 << 20;
    if (handle->written - handle->handedToDisk >= step)
    {
        sync_file_range (handle->fd, handle->handedToDisk, handle->written - handle->handedToDisk, SYNC_FILE_RANGE_WRITE);
        handle->handedToDisk = handle->written;
    }
    return true;
}

bool FileWriter::finish()
{
    const bool synced = fdatasync (handle->fd) == 0;
    const bool closed = close (handle->fd) == 0;
    handle->fd = -1;
    return synced && closed;
}
