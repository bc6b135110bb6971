// libFuzzer target: the PE version reader and signature check on arbitrary bytes must neither
// crash, hang nor ask for a byte outside the file.
#include "PeVersionReader.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const PeVersionReader::ReadAt readAt = [data, size] (std::uint64_t offset, void* dest, std::size_t length)
    {
        if (offset > size || length > size - offset)
            __builtin_trap();
        std::memcpy (dest, data + offset, length);
        return true;
    };
    PeVersionReader::read (size, readAt);
    PeVersionReader::carriesSignature (size, readAt);
    return 0;
}
