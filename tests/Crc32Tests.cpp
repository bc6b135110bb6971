// The CRC-32 that checks every file of a bundle, against zlib's as the oracle: lengths around
// the wide folding's block and its threshold, every alignment, and runs continued piece by piece.

#include "Crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace
{
juce::uint32 zlibCrc (juce::uint32 crc, const char* data, size_t size)
{
    return (juce::uint32) crc32 (crc, reinterpret_cast<const Bytef*> (data), (uInt) size);
}
} // namespace

TEST (Crc32, GivesZlibsCrcForEveryLengthAlignmentAndStart)
{
    std::vector<char> bytes ((1u << 20) + 4096);
    std::mt19937 random (7);
    for (auto& b : bytes)
        b = (char) random();
    for (const size_t size : { 0u, 1u, 15u, 255u, 256u, 1023u, 1024u, 1025u, 1279u, 1280u, 4099u, 65536u, (1u << 20) + 17u })
        for (const size_t offset : { 0u, 1u, 3u, 8u, 63u })
            for (const juce::uint32 start : { 0u, 0xffffffffu, 0x12345678u })
            {
                SCOPED_TRACE (juce::String (size) + " bytes at " + juce::String (offset) + " from " + juce::String::toHexString ((int) start));
                EXPECT_EQ (crc32Of (start, bytes.data() + offset, size), zlibCrc (start, bytes.data() + offset, size));
            }
}

TEST (Crc32, RunsContinuedPieceByPieceGiveTheWholesCrc)
{
    std::vector<char> bytes (300000);
    std::mt19937 random (11);
    for (auto& b : bytes)
        b = (char) random();
    const auto whole = zlibCrc (0, bytes.data(), bytes.size());
    for (const size_t piece : { 1000u, 1024u, 4096u, 131072u })
    {
        SCOPED_TRACE (piece);
        juce::uint32 crc = 0;
        for (size_t at = 0; at < bytes.size(); at += piece)
            crc = crc32Of (crc, bytes.data() + at, std::min (piece, bytes.size() - at));
        EXPECT_EQ (crc, whole);
    }
}
