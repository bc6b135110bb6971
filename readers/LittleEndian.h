#pragma once

#include <cstdint>

/** Numbers as ZIP archives, PE images and the payload block store them: least significant
    byte first, at any alignment.
*/
namespace LittleEndian
{
    inline std::uint64_t read (const unsigned char* at, int bytes)
    {
        std::uint64_t value = 0;
        for (int i = bytes; --i >= 0;)
            value = (value << 8) | at[i];
        return value;
    }

    inline std::uint32_t u16 (const unsigned char* at)  { return (std::uint32_t) read (at, 2); }
    inline std::uint32_t u32 (const unsigned char* at)  { return (std::uint32_t) read (at, 4); }
    inline std::uint64_t u64 (const unsigned char* at)  { return read (at, 8); }
}
