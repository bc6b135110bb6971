// libFuzzer target: the settings file's text, whatever it holds, must neither crash, hang nor
// exhaust memory when the installer reads it at start-up.
#include "SettingsFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) SettingsFile::maxBytes)
        return 0;     // never read
    SettingsFile::parse (juce::MemoryBlock (data, size));
    return 0;
}
