/*
 * Finds and describes the block of archives that follows a file's own content. find works
 * backwards, from the content's end to the end marker, the trailer and then the archives, and
 * returns offsets without copying an archive. trailerFor writes the same layout forwards from the
 * sizes alone, so a change to one needs the same change in the other.
 */
#include "PayloadBlock.h"

#include "LittleEndian.h"
#include "PeVersionReader.h"

namespace
{
const char startMagic[] = "QVPAYLD1", endMagic[] = "QVPAYEND";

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
        // No bounds check is needed here: the PE reader compares each range with the file's size
        // before it calls this.
        std::memcpy (dest, file + offset, length);
        return true;
    });
    return table.has_value() && table->size != 0 && table->offset <= size ? table->offset : size;
}

PayloadBlock::Layout PayloadBlock::find (const juce::uint8* file, juce::uint64 size)
{
    Layout layout;
    const auto refuse = [&layout] (const juce::String& why)
    {
        layout.result = juce::Result::fail ("the installer's plug-in archives are missing or damaged (" + why + "): download the installer again");
        return layout;
    };

    // A signing tool may pad the file to 8 bytes before its signature.
    auto end = contentEnd (file, size);
    // Steps back over zero bytes until the marker ends at end; three bytes of padding take three
    // steps. Keeping end at 8 or more keeps the comparison inside the file.
    for (int pad = 0; pad < 8 && end >= 8 && std::memcmp (file + end - 8, endMagic, 8) != 0 && file[end - 1] == 0; ++pad)
        --end;
    if (end < trailerSize || std::memcmp (file + end - 8, endMagic, 8) != 0)
        return refuse ("no block at the end of the file");

    const auto* trailer = file + end - trailerSize;
    const auto length = read (trailer + trailerSize - 16, 8);
    // These bounds on length keep the subtractions below from wrapping round.
    if (std::memcmp (trailer, startMagic, 8) != 0 || read (trailer + 8, 8) != (juce::uint64) archiveCount
        || length < trailerSize || length > end)
        return refuse ("a damaged trailer");

    layout.start = end - length;
    for (int i = 0; i < archiveCount; ++i)
    {
        const auto offset = read (trailer + 16 + 16 * i, 8), archiveSize = read (trailer + 24 + 16 * i, 8);
        // Compared by subtraction, because offset + archiveSize could overflow with damaged values
        // and seem to fit.
        if (offset > length - trailerSize || archiveSize > length - trailerSize - offset)
            return refuse ("archive " + juce::String (i + 1) + " lies outside the block");
        layout.archives[(size_t) i] = { layout.start + offset, archiveSize };
    }
    return layout;
}

juce::MemoryBlock PayloadBlock::trailerFor (const std::array<juce::uint64, archiveCount>& sizes)
{
    juce::MemoryOutputStream out;
    out.write (startMagic, 8);
    write (out, archiveCount);
    juce::uint64 offset = 0;
    for (const auto size : sizes)
    {
        write (out, offset);
        write (out, size);
        // Sizes 10 and 5 get offsets 0 and 16, and the trailer then starts at 24.
        offset = aligned (offset + size);
    }
    write (out, offset + trailerSize);
    out.write (endMagic, 8);
    jassert (out.getDataSize() == trailerSize);
    return out.getMemoryBlock();
}
