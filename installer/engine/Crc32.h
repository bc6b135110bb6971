#pragma once

#include <juce_core/juce_core.h>

/** The CRC-32 of ZIP archives, continued from crc over size bytes at data, as libdeflate_crc32
    and zlib's crc32 give it (0 to begin).

    On processors with 512-bit carry-less multiplication, long runs are folded 256 bytes at a
    time, several times as fast as libdeflate's 128-bit folding: a bundle's check spends most of
    its time here. Elsewhere it is libdeflate's.
*/
juce::uint32 crc32Of (juce::uint32 crc, const void* data, size_t size);
