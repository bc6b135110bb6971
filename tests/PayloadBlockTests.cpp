/*
 * Checks the block of archives at the end of the installer, first on small files made in memory,
 * then on the running program itself. The helpers build an image, append the texts and a trailer,
 * and can add a certificate table; tests then overwrite single trailer fields and compare the
 * message PayloadBlock::find gives. The last test maps its own executable and compares what it
 * carries with the build's output folder and with the lean copy beside it, so it needs those files
 * in place.
 */
#include "FormatTable.h"
#include "OwnExecutable.h"
#include "PayloadBlock.h"
#include "TestSupport.h"
#include "ZipSkeleton.h"

#include <gtest/gtest.h>

namespace
{
// Writes in place, lowest byte first, without growing the block: 0x1234 in 2 bytes becomes 34 12.
// The caller must have made room.
void putLittleEndian (juce::MemoryBlock& block, size_t at, juce::uint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i, value >>= 8)
        block[at + (size_t) i] = (char) (value & 0xff);
}

/** A file as the build leaves it: an image of some bytes, then the block. */
using ArchiveTexts = std::array<juce::String, PayloadBlock::archiveCount>;

const juce::String leanText = "the lean copy";

/** The installer's block, with the lean copy; or, holding directories only, the lean copy's. */
juce::MemoryBlock carrying (const juce::MemoryBlock& image, const ArchiveTexts& archives,
                            PayloadBlock::Holds holds = PayloadBlock::Holds::wholeArchives)
{
    juce::MemoryBlock file (image);
    // The true fills the new bytes with zeros, so padding is the same in every build of the file.
    file.setSize (PayloadBlock::aligned (file.getSize()), true);
    std::array<juce::uint64, PayloadBlock::archiveCount> sizes {};
    // Returns the text's own length, not the padded one: the trailer records real sizes, and the
    // padding merely brings the next piece to an aligned offset.
    const auto put = [&file] (const juce::String& text)
    {
        file.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        file.setSize (PayloadBlock::aligned (file.getSize()), true);
        return (juce::uint64) text.getNumBytesAsUTF8();
    };
    for (size_t i = 0; i < sizes.size(); ++i)
        sizes[i] = put (archives[i]);
    // A directories-only block has no lean copy, so nothing is appended and its size is recorded
    // as 0.
    const auto leanSize = holds == PayloadBlock::Holds::wholeArchives ? put (leanText) : 0;
    // trailerFor receives sizes but no offsets, so it must derive them from the order and
    // alignment used above: the archives in turn, then the lean copy. Changing that order here
    // would make the trailer point at the wrong pieces.
    file.append (PayloadBlock::trailerFor (holds, sizes, leanSize).getData(), PayloadBlock::trailerSize);
    return file;
}

/** A PE image's headers, just enough to name a certificate table at certificates. */
juce::MemoryBlock peImage (juce::uint32 certificates, juce::uint32 certificatesSize)
{
    // Zeroed throughout, so fields not set below read as 0.
    juce::MemoryBlock image (0x200, true);
    image[0] = 'M', image[1] = 'Z';
    // The header offset at 0x3c sends a reader to the PE signature at 0x80; the fields below are
    // counted from there, past the 24 bytes of signature and file header.
    putLittleEndian (image, 0x3c, 0x80, 4);
    image.copyFrom ("PE\0\0", 0x80, 4);
    putLittleEndian (image, 0x80 + 6, 1, 2);                        // one section
    putLittleEndian (image, 0x80 + 20, 240, 2);                     // the optional header's size
    putLittleEndian (image, 0x80 + 24, 0x20b, 2);                   // PE32+
    putLittleEndian (image, 0x80 + 24 + 108, 16, 4);                // data directories
    // Data directories start 112 bytes into a PE32+ optional header and take 8 bytes each, so
    // entry 4, the certificate table, is 32 further on. Unlike the other entries it holds a file
    // offset, not an address in memory.
    putLittleEndian (image, 0x80 + 24 + 112 + 32, certificates, 4);
    putLittleEndian (image, 0x80 + 24 + 112 + 36, certificatesSize, 4);
    return image;
}

juce::String textAt (const juce::MemoryBlock& file, const PayloadBlock::Span& span)
{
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
    // The literal is split after the escape because E is a hexadecimal digit and would otherwise
    // be read as part of it.
    const auto plain = carrying (juce::MemoryBlock ("\x7f" "ELF and some code", 20), archives);
    const auto lean = carrying (juce::MemoryBlock ("\x7f" "ELF and some code", 20), archives, PayloadBlock::Holds::directoriesOnly);
    const auto trailerAt = plain.getSize() - PayloadBlock::trailerSize;
    constexpr auto last = (size_t) PayloadBlock::archiveCount - 1;
    // The trailer has 16 bytes ahead of the archives, then an 8-byte offset and an 8-byte size for
    // each, then the same pair for the lean copy, then the block's length. With three archives the
    // last size is at 24 + 32 = 56, the lean copy's size at 72 and the length at 80.
    const auto lastSizeAt = trailerAt + 24 + 16 * last, leanSizeAt = lastSizeAt + 16, lengthAt = leanSizeAt + 8;

    // Signed: the certificate table follows the block, with up to 7 bytes of padding between.
    const auto signedWith = [&] (int padding)
    {
        // Built once without a signature to learn where the block ends. The headers have a fixed
        // size, so the second build, which names that position plus the padding, has the same
        // length and the table lands where the headers say.
        auto unsignedFile = carrying (peImage (0, 0), archives);
        const auto table = unsignedFile.getSize() + (size_t) padding;
        auto file = carrying (peImage ((juce::uint32) table, 24), archives);
        file.setSize (table, true);
        file.append ("certificate table here..", 24);
        return file;
    };

    // Works on a copy, so one intact file serves every case, and calls can be nested to alter two
    // fields.
    const auto damaged = [&] (size_t at, juce::uint64 value, int bytes, const juce::MemoryBlock& from)
    {
        auto file = from;
        putLittleEndian (file, at, value, bytes);
        return file;
    };
    const auto damagedPlain = [&] (size_t at, juce::uint64 value, int bytes) { return damaged (at, value, bytes, plain); };

    // Kept in a variable of its own because Case stores a bare pointer to its characters, which
    // must stay valid until the loop ends.
    const auto archivePastTheTrailer = "archive " + juce::String (PayloadBlock::archiveCount) + " lies outside the block";
    using Holds = PayloadBlock::Holds;
    struct Case { const char* what; juce::MemoryBlock file; const char* problem; Holds holds = Holds::wholeArchives; };
    // An empty problem means the block must be accepted. The wrapping cases catch a bounds check
    // that simply adds: an offset of 2^64 - 5 plus the first archive's 12 bytes comes to 7, which
    // looks well inside the block. The last case changes the lean file, so its positions are moved
    // from the plain file's trailer to the lean file's; it zeroes the lean copy's offset and sets
    // its size to 1, which a directories-only block may not have.
    const Case cases[] = {
        { "as built",                        plain,                                             "" },
        { "signed",                          signedWith (0),                                    "" },
        { "signed after padding",            signedWith (5),                                    "" },
        { "the lean copy's",                 lean,                                              "", Holds::directoriesOnly },
        { "no block",                        juce::MemoryBlock ("just an image", 13),           "no block at the end of the file" },
        { "cut short",                       juce::MemoryBlock (plain.getData(), plain.getSize() - 1), "no block at the end of the file" },
        { "a damaged start",                 damagedPlain (trailerAt, 0, 1),                     "a damaged trailer" },
        { "one archive more",                damagedPlain (trailerAt + 8, last + 2, 8),          "a damaged trailer" },
        { "longer than the file",            damagedPlain (lengthAt, plain.getSize() + 1, 8),    "a damaged trailer" },
        { "shorter than its trailer",        damagedPlain (lengthAt, PayloadBlock::trailerSize - 1, 8), "a damaged trailer" },
        { "an archive past the trailer",     damagedPlain (lastSizeAt, 1000, 8),                 archivePastTheTrailer.toRawUTF8() },
        { "an offset that wraps around",     damagedPlain (trailerAt + 16, ~juce::uint64 (0) - 4, 8), "archive 1 lies outside the block" },
        { "a size that wraps around",        damagedPlain (trailerAt + 24, ~juce::uint64 (0), 8), "archive 1 lies outside the block" },
        { "the lean copy past the trailer",  damagedPlain (leanSizeAt, 1000, 8),                 "its lean copy lies outside the block" },
        { "the installer's, no lean copy",   damagedPlain (leanSizeAt, 0, 8),                    "it carries no lean copy" },
        { "the lean copy's, with a copy",    damaged (leanSizeAt - trailerAt + lean.getSize() - PayloadBlock::trailerSize, 1, 8,
                                                                     damaged (leanSizeAt - 8 - trailerAt + lean.getSize() - PayloadBlock::trailerSize, 0, 8, lean)),                   "a damaged trailer" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto layout = PayloadBlock::find (static_cast<const juce::uint8*> (c.file.getData()), c.file.getSize());
        if (juce::String (c.problem).isEmpty())
        {
            ASSERT_OK (layout.result);
            EXPECT_EQ (layout.holds, c.holds);
            for (int i = 0; i < PayloadBlock::archiveCount; ++i)
                EXPECT_EQ (textAt (c.file, layout.archives[(size_t) i]), archives[(size_t) i]);
            EXPECT_EQ (textAt (c.file, layout.leanCopy), c.holds == Holds::wholeArchives ? leanText : juce::String());
        }
        else
        {
            // The whole message is compared, so the advice to the user is fixed here along with
            // the reason in brackets.
            EXPECT_EQ (layout.result.getErrorMessage(), "the installer's plug-in archives are missing or damaged (" + juce::String (c.problem)
                                                        + "): download the installer again");
        }
    }

    // The lean copy may reach the trailer, and not one byte into it.
    const auto field = [&] (size_t at) { return (juce::uint64) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (plain.getData()) + trailerAt + at); };
    // Offsets count from the start of the block, so its length less the trailer is where the
    // trailer begins, and taking off the lean copy's offset leaves the room it has. In a block of
    // 160 bytes with a 96-byte trailer and the copy at 40, that is 24. The room includes the
    // padding after the text.
    const auto upToTrailer = field (lengthAt - trailerAt) - PayloadBlock::trailerSize - field (leanSizeAt - 8 - trailerAt);
    for (const auto& [size, fits] : { std::pair { upToTrailer, true }, std::pair { upToTrailer + 1, false } })
    {
        const auto file = damagedPlain (leanSizeAt, size, 8);
        const auto layout = PayloadBlock::find (static_cast<const juce::uint8*> (file.getData()), file.getSize());
        EXPECT_EQ (layout.result.wasOk(), fits) << size;
        // The recorded size is looked at only when the block was accepted.
        EXPECT_TRUE (! fits || layout.leanCopy.size == size);
    }
}

TEST (PayloadBlock, TheProgramCarriesTheBuildsArchivesAfterItsImage)
{
    // Starts as a failure, so the message below still says something if map leaves it untouched.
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
        // The build's own output is the reference: the carried archive must match it in length and
        // in every byte.
        ASSERT_TRUE (juce::File (QV_PAYLOAD_OUT).getChildFile (name).loadFileAsData (built));
        const auto carried = payloadArchive (slot);
        EXPECT_EQ (carried.size, built.getSize());
        EXPECT_TRUE (built.matches (carried.data, carried.size));
    }

    // What a pass keeps is the lean copy the build made beside it, whose archives are these
    // archives' directories.
    EXPECT_FALSE (isLeanCopy());
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    juce::MemoryBlock lean;
    // The lean copy's name puts the suffix before the extension, as in Setup.exe and
    // Setup_lean.exe.
    ASSERT_TRUE (self.getSiblingFile (self.getFileNameWithoutExtension() + "_lean" + self.getFileExtension()).loadFileAsData (lean));
    const auto kept = programToKeep();
    EXPECT_EQ (kept.size, lean.getSize());
    EXPECT_TRUE (lean.matches (kept.data, kept.size));
    const auto layout = PayloadBlock::find (static_cast<const juce::uint8*> (lean.getData()), lean.getSize());
    ASSERT_OK (layout.result);
    EXPECT_EQ (layout.holds, PayloadBlock::Holds::directoriesOnly);
    for (size_t i = 0; i < shippedSlots.size(); ++i)
    {
        // Archives in a block are numbered by their place in shippedSlots, not by slot number, so
        // i indexes both lists.
        const auto& span = layout.archives[i];
        const auto carried = payloadArchive (shippedSlots[i]);
        // The expected bytes are derived from the full archive this program carries, which ties
        // the lean copy to the same build.
        EXPECT_TRUE (ZipSkeleton::of (ZipDirectory::read (carried.data, carried.size)).matches (lean.begin() + span.offset, span.size)) << i;
    }
}
