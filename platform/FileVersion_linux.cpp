#include "FileVersion.h"

#include "PeVersionReader.h"

#include <algorithm>
#include <cstring>

namespace
{
/** Serves the reader's small reads from one 4 KB window of the file, refilled only when a read
    falls outside it: the headers come in one read, the version resource usually in a second.
*/
class WindowedFile
{
public:
    explicit WindowedFile (const juce::File& file) : in (file), length (in.getTotalLength()) {}

    bool readAt (std::uint64_t offset, void* dest, std::size_t size)
    {
        if (size > sizeof (window))
            return in.setPosition ((juce::int64) offset) && in.read (dest, (int) size) == (int) size;

        if (offset < windowStart || offset + size > windowStart + windowLength)
        {
            const auto available = (std::uint64_t) length - offset;
            windowStart = offset;
            windowLength = (size_t) std::min<std::uint64_t> (sizeof (window), available);
            if (! in.setPosition ((juce::int64) offset) || in.read (window, (int) windowLength) != (int) windowLength)
            {
                windowLength = 0;
                return false;
            }
        }
        std::memcpy (dest, window + (offset - windowStart), size);
        return true;
    }

    juce::FileInputStream in;
    const juce::int64 length;

private:
    char window[4096];
    std::uint64_t windowStart = 0;
    std::size_t windowLength = 0;
};
} // namespace

juce::String fileVersion (const juce::File& file)
{
    // A folder opens on Linux but gives no bytes, so it has no version either.
    WindowedFile windowed (file);
    if (windowed.in.failedToOpen())
        return {};

    const auto version = PeVersionReader::read ((std::uint64_t) windowed.length,
                                                [&windowed] (std::uint64_t offset, void* dest, std::size_t size)
                                                { return windowed.readAt (offset, dest, size); });
    return juce::String (version);
}
