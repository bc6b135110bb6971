#include "FileWriter.h"

#include "SystemError.h"

#include <atomic>
#include <cerrno>
#include <limits>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

struct FileWriter::Handle
{
    int fd = -1;
    off_t written = 0, handedToDisk = 0;
    void* mapped = nullptr;
    size_t mappedSize = 0;

    // What reads the mapped file's pages in ahead of whoever fills them (mapWhole).
    std::thread ahead;
    std::atomic<bool> stopAhead { false };
};

FileWriter::FileWriter (const juce::File& f) : handle (std::make_unique<Handle>()), file (f)
{
    // Read too, which a mapping for writing needs (mapWhole).
    handle->fd = open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
    unmap();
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

juce::uint8* FileWriter::mapWhole (juce::uint64 size, juce::Result& result)
{
    jassert (handle->mapped == nullptr && handle->written == 0 && size > 0);
    result = juce::Result::ok();
    if (size > (juce::uint64) std::numeric_limits<off_t>::max() || size > std::numeric_limits<size_t>::max())
        return nullptr;
    // fallocate, not posix_fallocate, which writes zeros where the file system cannot take room
    // ahead: a page of the map that finds no room kills the process instead of failing a call.
    if (fallocate (handle->fd, 0, 0, (off_t) size) != 0)
    {
        if (errno == EOPNOTSUPP || errno == ENOSYS)
            return nullptr;
        result = lastError ("write");
        return nullptr;
    }
    auto* mapped = mmap (nullptr, (size_t) size, PROT_READ | PROT_WRITE, MAP_SHARED, handle->fd, 0);
    if (mapped == MAP_FAILED)
    {
        // Written instead, from the start, to the length written.
        if (ftruncate (handle->fd, 0) != 0)
            result = lastError ("write");
        return nullptr;
    }
    handle->mapped = mapped;
    handle->mappedSize = (size_t) size;
    handle->written = (off_t) size;
    // A page first touched through the map is read in (zeros, here) at the fault, on the thread
    // that fills it: a third of a large module's decoding went to that. Read in on another
    // thread ahead, it is only made writable at the fill. Read in, not made writable: a page
    // made writable is dirty, and could go to the disk as zeros before it is filled. Where the
    // system cannot (before Linux 5.14), the filler reads pages in as before.
    // A thread that cannot be started leaves it to the filler.
    handle->stopAhead = false;
    try
    {
        handle->ahead = std::thread ([h = handle.get()]
        {
            constexpr size_t part = 32u << 20;
            for (size_t at = 0; at < h->mappedSize && ! h->stopAhead; at += part)
                if (madvise (static_cast<char*> (h->mapped) + at, std::min (part, h->mappedSize - at), MADV_POPULATE_READ) != 0)
                    break;
        });
    }
    catch (const std::system_error&) {}
    return static_cast<juce::uint8*> (mapped);
}

juce::Result FileWriter::unmap()
{
    if (handle->mapped == nullptr)
        return juce::Result::ok();
    handle->stopAhead = true;
    if (handle->ahead.joinable())
        handle->ahead.join();
    const auto unmapped = munmap (handle->mapped, handle->mappedSize) == 0;
    handle->mapped = nullptr;
    return unmapped ? juce::Result::ok() : lastError ("write");
}

juce::Result FileWriter::close()
{
    auto result = unmap();
    if (::close (handle->fd) != 0 && result.wasOk())
        result = lastError ("write");
    handle->fd = -1;
    return result;
}

juce::Result FileWriter::finish()
{
    auto result = unmap();
    // The system may hold a write error back until now; a full disk often shows only here.
    if (result.wasOk() && fdatasync (handle->fd) != 0)
        result = lastError ("write");
    if (::close (handle->fd) != 0 && result.wasOk())
        result = lastError ("write");
    handle->fd = -1;
    return result;
}
