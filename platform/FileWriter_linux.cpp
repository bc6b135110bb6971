#include "FileWriter.h"

#include "SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct FileWriter::Handle
{
    int fd = -1;
    off_t written = 0, handedToDisk = 0;
};

FileWriter::FileWriter (const juce::File& f) : handle (std::make_unique<Handle>()), file (f)
{
    handle->fd = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (handle->fd >= 0 && fchmod (handle->fd, 0644) != 0)
    {
        openResult = lastError ("create");
        ::close (handle->fd);
        handle->fd = -1;
    }
    else if (handle->fd < 0)
    {
        openResult = lastError ("create");
    }
}

FileWriter::FileWriter (const juce::File& f, const juce::Result& refusal)
    : handle (std::make_unique<Handle>()), file (f), openResult (refusal)
{
    jassert (refusal.failed());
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
        ::close (handle->fd);
}

juce::Result FileWriter::status() const
{
    return openResult;
}

juce::Result FileWriter::write (const void* data, size_t size)
{
    for (auto* p = static_cast<const char*> (data); size > 0;)
    {
        const auto n = ::write (handle->fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;     // what a write that takes nothing means on a local disk
        if (n <= 0)
            return lastError ("write");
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
    return juce::Result::ok();
}

juce::Result FileWriter::close()
{
    auto result = ::close (handle->fd) == 0 ? juce::Result::ok() : lastError ("write");
    handle->fd = -1;
    return result;
}

juce::Result FileWriter::finish()
{
    // The system may hold a write error back until now; a full disk often shows only here.
    auto result = fdatasync (handle->fd) == 0 ? juce::Result::ok() : lastError ("write");
    if (::close (handle->fd) != 0 && result.wasOk())
        result = lastError ("write");
    handle->fd = -1;
    return result;
}
