#include "FileVersion.h"

#include "PeVersionReader.h"

juce::String fileVersion (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (in.failedToOpen() || file.isDirectory())
        return {};

    const auto version = PeVersionReader::read (in.getTotalLength(), [&in] (std::uint64_t offset, void* dest, std::size_t size)
    {
        return in.setPosition ((juce::int64) offset) && in.read (dest, (int) size) == (int) size;
    });
    return juce::String (version);
}
