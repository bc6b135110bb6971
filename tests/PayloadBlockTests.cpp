#include "FormatTable.h"
#include "OwnExecutable.h"
#include "PayloadBlock.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
void putLittleEndian (juce::MemoryBlock& block, size_t at, juce::uint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i, value >>= 8)
        block[at + (size_t) i] = (char) (value & 0xff);
}

/** A file as the build leaves it: an image of some bytes, then the block. */
using ArchiveTexts = std::array<juce::String, PayloadBlock::archiveCount>;

juce::MemoryBlock carrying (const juce::MemoryBlock& image, const ArchiveTexts& archives)
{
    juce::MemoryBlock file (image);
    file.setSize (PayloadBlock::aligned (file.getSize()), true);
    std::array<juce::uint64, PayloadBlock::archiveCount> sizes {};
    for (size_t i = 0; i < sizes.size(); ++i)
    {
        file.append (archives[i].toRawUTF8(), archives[i].getNumBytesAsUTF8());
        file.setSize (PayloadBlock::aligned (file.getSize()), true);
        sizes[i] = archives[i].getNumBytesAsUTF8();
    }
    file.append (PayloadBlock::trailerFor (sizes).getData(), PayloadBlock::trailerSize);
    return file;
}

/** A PE image's headers, just enough to name a certificate table at certificates. */
juce::MemoryBlock peImage (juce::uint32 certificates, juce::uint32 certificatesSize)
{
    juce::MemoryBlock image (0x200, true);
    image[0] = 'M', image[1] = 'Z';
    putLittleEndian (image, 0x3c, 0x80, 4);
    image.copyFrom ("PE\0\0", 0x80, 4);
    putLittleEndian (image, 0x80 + 6, 1, 2);                        // one section
    putLittleEndian (image, 0x80 + 20, 240, 2);                     // the optional header's size
    putLittleEndian (image, 0x80 + 24, 0x20b, 2);                   // PE32+
    putLittleEndian (image, 0x80 + 24 + 108, 16, 4);                // data directories
    putLittleEndian (image, 0x80 + 24 + 112 + 32, certificates, 4);
    putLittleEndian (image, 0x80 + 24 + 112 + 36, certificatesSize, 4);
    return image;
}

juce::String archiveText (const juce::MemoryBlock& file, const PayloadBlock::Layout& layout, int i)
{
    const auto& span = layout.archives[(size_t) i];
    return juce::String::fromUTF8 (static_cast<const char*> (file.getData()) + span.offset, (int) span.size);
}
} // namespace

TEST (PayloadBlock, TheBlockIsFoundBeforeASignatureAndRefusedWhenDamaged)
{
    // As many archives as the build ships, each of its own length.
    ArchiveTexts archives;
    const char* const texts[] = { "vst3 archive", "clap", "the AAX archive, longer", "a fourth format's" };
    for (size_t i = 0; i < archives.size(); ++i)
        archives[i] = texts[i % 4];
    const auto plain = carrying (juce::MemoryBlock ("\x7f" "ELF and some code", 20), archives);
    const auto trailerAt = plain.getSize() - PayloadBlock::trailerSize;
    constexpr auto last = (size_t) PayloadBlock::archiveCount - 1;
    const auto lastSizeAt = trailerAt + 24 + 16 * last, lengthAt = trailerAt + 16 + 16 * (last + 1);

    // Signed: the certificate table follows the block, with up to 7 bytes of padding between.
    const auto signedWith = [&] (int padding)
    {
        auto unsignedFile = carrying (peImage (0, 0), archives);
        const auto table = unsignedFile.getSize() + (size_t) padding;
        auto file = carrying (peImage ((juce::uint32) table, 24), archives);
        file.setSize (table, true);
        file.append ("certificate table here..", 24);
        return file;
    };

    const auto damaged = [&] (size_t at, juce::uint64 value, int bytes)
    {
        auto file = plain;
        putLittleEndian (file, at, value, bytes);
        return file;
    };

    const auto archivePastTheTrailer = "archive " + juce::String (PayloadBlock::archiveCount) + " lies outside the block";
    struct Case { const char* what; juce::MemoryBlock file; const char* problem; };
    const Case cases[] = {
        { "as built",                        plain,                                             "" },
        { "signed",                          signedWith (0),                                    "" },
        { "signed after padding",            signedWith (5),                                    "" },
        { "no block",                        juce::MemoryBlock ("just an image", 13),           "no block at the end of the file" },
        { "cut short",                       juce::MemoryBlock (plain.getData(), plain.getSize() - 1), "no block at the end of the file" },
        { "a damaged start",                 damaged (trailerAt, 0, 1),                          "a damaged trailer" },
        { "one archive more",                damaged (trailerAt + 8, last + 2, 8),               "a damaged trailer" },
        { "longer than the file",            damaged (lengthAt, plain.getSize() + 1, 8),         "a damaged trailer" },
        { "shorter than its trailer",        damaged (lengthAt, PayloadBlock::trailerSize - 1, 8), "a damaged trailer" },
        { "an archive past the trailer",     damaged (lastSizeAt, 1000, 8),                      archivePastTheTrailer.toRawUTF8() },
        { "an offset that wraps around",     damaged (trailerAt + 16, ~juce::uint64 (0) - 4, 8), "archive 1 lies outside the block" },
        { "a size that wraps around",        damaged (trailerAt + 24, ~juce::uint64 (0), 8),     "archive 1 lies outside the block" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto layout = PayloadBlock::find (static_cast<const juce::uint8*> (c.file.getData()), c.file.getSize());
        if (juce::String (c.problem).isEmpty())
        {
            ASSERT_OK (layout.result);
            for (int i = 0; i < PayloadBlock::archiveCount; ++i)
                EXPECT_EQ (archiveText (c.file, layout, i), archives[(size_t) i]);
        }
        else
        {
            EXPECT_EQ (layout.result.getErrorMessage(), "the installer's plug-in archives are missing or damaged (" + juce::String (c.problem)
                                                        + "): download the installer again");
        }
    }

    // The last archive may reach the trailer, and not one byte into it.
    const auto field = [&] (size_t at) { return (juce::uint64) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (plain.getData()) + trailerAt + at); };
    const auto upToTrailer = field (lengthAt - trailerAt) - PayloadBlock::trailerSize - field (16 + 16 * last);
    for (const auto& [size, fits] : { std::pair { upToTrailer, true }, std::pair { upToTrailer + 1, false } })
    {
        const auto file = damaged (lastSizeAt, size, 8);
        const auto layout = PayloadBlock::find (static_cast<const juce::uint8*> (file.getData()), file.getSize());
        EXPECT_EQ (layout.result.wasOk(), fits) << size;
        EXPECT_TRUE (! fits || layout.archives[last].size == size);
    }
}

TEST (PayloadBlock, TheProgramCarriesTheBuildsArchivesAfterItsImage)
{
    auto mapped = juce::Result::fail ("not tried");
    const auto own = OwnExecutable::map (mapped);
    ASSERT_NE (own, nullptr) << mapped.getErrorMessage();
    EXPECT_EQ (own->size(), (juce::uint64) juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSize());
    ASSERT_OK (payloadArchivesStatus());

    for (const auto slot : shippedSlots)
    {
        const auto name = juce::String (formatRows[slot].id) + ".zip";
        SCOPED_TRACE (name);
        juce::MemoryBlock built;
        ASSERT_TRUE (juce::File (QV_PAYLOAD_OUT).getChildFile (name).loadFileAsData (built));
        const auto carried = payloadArchive (slot);
        EXPECT_EQ (carried.size, built.getSize());
        EXPECT_TRUE (built.matches (carried.data, carried.size));
    }
}
