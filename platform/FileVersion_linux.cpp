#include "FileVersion.h"

#include "PeVersionReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A regular file opened as itself, never through a link at its path and without waiting on
    it: a pipe or a device where a module belongs would otherwise hold the reader, and with it a
    pass and the lock it holds, for good. Anything but a regular file is not opened at all.
*/
class RegularFile
{
public:
    explicit RegularFile (const juce::File& file)
        : fd (open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC))
    {
        struct stat info;
        if (fd >= 0 && fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
            length = (std::uint64_t) info.st_size;
        else
            closeNow();
    }
    ~RegularFile()  { closeNow(); }

    bool isOpen() const  { return fd >= 0; }

    /** Reads exactly size bytes at offset; never past the length the file had when opened. */
    bool readAt (std::uint64_t offset, void* dest, std::size_t size) const
    {
        if (offset > length || size > length - offset)
            return false;
        for (auto* p = static_cast<char*> (dest); size > 0;)
        {
            const auto n = pread (fd, p, size, (off_t) offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            offset += (std::uint64_t) n;
            size -= (std::size_t) n;
        }
        return true;
    }

    std::uint64_t length = 0;

private:
    void closeNow()
    {
        if (fd >= 0)
            close (fd);
        fd = -1;
    }

    int fd;
    JUCE_DECLARE_NON_COPYABLE (RegularFile)
};

/** Serves the reader's small reads from one 4 KB window of the file, refilled only when a read
    falls outside it: the headers come in one read, the version resource usually in a second.
*/
class WindowedFile
{
public:
    explicit WindowedFile (const RegularFile& f) : file (f) {}

    bool readAt (std::uint64_t offset, void* dest, std::size_t size)
    {
        if (size > sizeof (window))
            return file.readAt (offset, dest, size);

        if (offset < windowStart || offset + size > windowStart + windowLength)
        {
            if (offset > file.length)
                return false;
            windowStart = offset;
            windowLength = (size_t) std::min<std::uint64_t> (sizeof (window), file.length - offset);
            if (! file.readAt (offset, window, windowLength))
            {
                windowLength = 0;
                return false;
            }
        }
        if (offset + size > windowStart + windowLength)
            return false;
        std::memcpy (dest, window + (offset - windowStart), size);
        return true;
    }

private:
    const RegularFile& file;
    char window[4096];
    std::uint64_t windowStart = 0;
    std::size_t windowLength = 0;
};
} // namespace

juce::String fileVersion (const juce::File& file)
{
    const RegularFile opened (file);
    if (! opened.isOpen())
        return {};
    WindowedFile windowed (opened);
    const auto version = PeVersionReader::read (opened.length, [&windowed] (std::uint64_t offset, void* dest, std::size_t size)
                                                { return windowed.readAt (offset, dest, size); });
    return juce::String (version);
}
