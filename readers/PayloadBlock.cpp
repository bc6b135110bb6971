/*
 * Finds the block of archives that follows the program's image, and builds the trailer that closes
 * it. Reading goes backwards: from the signature, or the end of the file, to the end mark, then to
 * the trailer, whose length field gives the block's start. trailerFor writes the fields that find
 * reads, in the same order and sizes, so the two have to change together.
 */
#include "PayloadBlock.h"

#include "LittleEndian.h"
#include "PeVersionReader.h"

namespace
{
const char wholeMagic[] = "QVPAYLD2", directoriesMagic[] = "QVPAYDIR", endMagic[] = "QVPAYEND";

juce::uint64 read (const juce::uint8* at, int bytes)  { return LittleEndian::read (at, bytes); }

void write (juce::MemoryOutputStream& out, juce::uint64 value)
{
    for (int i = 0; i < 8; ++i, value >>= 8)
        out.writeByte ((char) (value & 0xff));
}
} // namespace

juce::uint64 PayloadBlock::contentEnd (const juce::uint8* file, juce::uint64 size)
{
    const auto table = PeVersionReader::certificateTable (size, [file] (std::uint64_t offset, void* dest, std::size_t length)
    {
        std::memcpy (dest, file + offset, length);
        return true;
    });
    return table.has_value() && table->size != 0 && table->offset <= size ? table->offset : size;
}

PayloadBlock::Layout PayloadBlock::find (const juce::uint8* file, juce::uint64 size)
{
    Layout layout;
    // The layout may be partly filled by the time it is refused, so its result has to be tested
    // before its spans are used.
    const auto refuse = [&layout] (const juce::String& why)
    {
        layout.result = juce::Result::fail ("the installer's plug-in archives are missing or damaged (" + why + "): download the installer again");
        return layout;
    };

    // A signing tool may pad the file to 8 bytes before its signature.
    auto end = contentEnd (file, size);
    // At most eight zero bytes are passed over. The end mark closes with a letter, so the loop
    // cannot eat into it, and end >= 8 keeps the comparison inside the file.
    for (int pad = 0; pad < 8 && end >= 8 && std::memcmp (file + end - 8, endMagic, 8) != 0 && file[end - 1] == 0; ++pad)
        --end;
    if (end < trailerSize || std::memcmp (file + end - 8, endMagic, 8) != 0)
        return refuse ("no block at the end of the file");

    const auto* trailer = file + end - trailerSize;
    // Counts the whole block, trailer included. The checks against trailerSize and end keep the
    // subtractions below from wrapping round.
    const auto length = read (trailer + trailerSize - 16, 8);
    const bool whole = std::memcmp (trailer, wholeMagic, 8) == 0;
    if ((! whole && std::memcmp (trailer, directoriesMagic, 8) != 0) || read (trailer + 8, 8) != (juce::uint64) archiveCount
        || length < trailerSize || length > end)
        return refuse ("a damaged trailer");

    layout.holds = whole ? Holds::wholeArchives : Holds::directoriesOnly;
    layout.start = end - length;
    // The pair after the last archive's is the lean copy's.
    for (int i = 0; i <= archiveCount; ++i)
    {
        const auto offset = read (trailer + 16 + 16 * i, 8), spanSize = read (trailer + 24 + 16 * i, 8);
        // Subtracted, not added, as offset + spanSize could overflow. With 1000 bytes before the
        // trailer and offset 900, a span of 100 fits and one of 101 is refused.
        if (offset > length - trailerSize || spanSize > length - trailerSize - offset)
            return refuse (i < archiveCount ? "archive " + juce::String (i + 1) + " lies outside the block" : juce::String ("its lean copy lies outside the block"));
        (i < archiveCount ? layout.archives[(size_t) i] : layout.leanCopy) = { layout.start + offset, spanSize };
    }
    if (! whole && layout.leanCopy.size != 0)
        return refuse ("a damaged trailer");
    if (whole && layout.leanCopy.size == 0)
        return refuse ("it carries no lean copy");
    return layout;
}

juce::MemoryBlock PayloadBlock::trailerFor (Holds holds, const std::array<juce::uint64, archiveCount>& sizes, juce::uint64 leanCopySize)
{
    jassert (holds == Holds::wholeArchives || leanCopySize == 0);
    juce::MemoryOutputStream out;
    out.write (holds == Holds::wholeArchives ? wholeMagic : directoriesMagic, 8);
    write (out, archiveCount);
    juce::uint64 offset = 0;
    for (const auto size : sizes)
    {
        write (out, offset);
        write (out, size);
        // The archives have to be laid in the file with this same alignment, as find goes by the
        // offsets alone.
        offset = aligned (offset + size);
    }
    write (out, offset);
    write (out, leanCopySize);
    offset = aligned (offset + leanCopySize);
    write (out, offset + trailerSize);
    out.write (endMagic, 8);
    jassert (out.getDataSize() == trailerSize);
    return out.getMemoryBlock();
}
