/*
 * Writes an archive with the entries of a directory but none of their data. Local headers come
 * first and their offsets are kept, then the central records that point back to them, then ZIP64
 * records if needed and the end record. The central records keep the original sizes, so
 * ZipDirectory::read can list the result like the full archive.
 */
#include "ZipSkeleton.h"

namespace
{
constexpr juce::uint64 max16 = 0xffff, max32 = 0xffffffff;

class Writer
{
public:
    void u16 (juce::uint64 v)  { put (v, 2); }
    void u32 (juce::uint64 v)  { put (v, 4); }
    void u64 (juce::uint64 v)  { put (v, 8); }
    void text (const juce::String& s)  { out.write (s.toRawUTF8(), s.getNumBytesAsUTF8()); }

    /** What a local header and a central record share, from the version needed to the sizes. */
    void entryFields (const ZipDirectory::Entry& e, juce::uint64 packedSize, juce::uint64 size)
    {
        u16 (45);
        u16 (e.flags);
        u16 (e.method);
        u16 (e.dosTime);
        u16 (e.dosDate);
        u32 (e.crc);
        u32 (packedSize);
        u32 (size);
    }

    juce::uint64 at()  { return (juce::uint64) out.getPosition(); }
    juce::MemoryBlock bytes() const  { return out.getMemoryBlock(); }

private:
    void put (juce::uint64 v, int bytes)
    {
        // Writes the low byte first and drops whatever lies above the given width, so larger
        // values must be capped beforehand.
        for (int i = 0; i < bytes; ++i, v >>= 8)
            out.writeByte ((char) (v & 0xff));
    }

    juce::MemoryOutputStream out;
};

/** A field of 32 bits holds the value, or says that a ZIP64 extra field holds it. */
juce::uint64 field32 (juce::uint64 value)  { return juce::jmin (value, max32); }
} // namespace

juce::MemoryBlock ZipSkeleton::of (const ZipDirectory& directory)
{
    // A refused directory has no entries, and ZipDirectory::read would refuse the empty archive
    // made from it.
    jassert (directory.result.wasOk());
    Writer zip;
    std::vector<juce::uint64> headers;
    headers.reserve (directory.entries.size());
    for (const auto& e : directory.entries)
    {
        headers.push_back (zip.at());
        zip.u32 (0x04034b50);
        zip.entryFields (e, 0, 0);  // no data follows
        // The length counts UTF-8 bytes, not characters: "é" takes 2.
        zip.u16 ((juce::uint64) e.name.getNumBytesAsUTF8());
        zip.u16 (0);
        zip.text (e.name);
    }

    const auto central = zip.at();
    for (size_t i = 0; i < directory.entries.size(); ++i)
    {
        const auto& e = directory.entries[i];
        // The extra field holds, in this order, what the 32-bit fields leave to it.
        std::vector<juce::uint64> large;
        // Tests with >= because 0xffffffff is itself the sentinel and cannot stand for a size. The
        // order must match the one readZip64Fields reads.
        for (const auto value : { e.size, e.packedSize, headers[i] })
            if (value >= max32)
                large.push_back (value);
        zip.u32 (0x02014b50);
        zip.u16 (45);               // made by
        zip.entryFields (e, field32 (e.packedSize), field32 (e.size));
        zip.u16 ((juce::uint64) e.name.getNumBytesAsUTF8());
        // One large value makes 12 bytes, three make 28; the length written inside the field
        // leaves out its 4-byte header.
        zip.u16 (large.empty() ? 0 : 4 + 8 * large.size());
        zip.u16 (0);                // comment
        zip.u16 (0);                // disk
        zip.u16 (0);                // internal attributes
        zip.u32 (0);                // external attributes
        zip.u32 (field32 (headers[i]));
        zip.text (e.name);
        if (! large.empty())
        {
            zip.u16 (0x0001);
            zip.u16 (8 * large.size());
            for (const auto value : large)
                zip.u64 (value);
        }
    }

    // Measured before the ZIP64 records are written, which would otherwise count towards the
    // directory's size.
    const auto count = (juce::uint64) directory.entries.size(), centralSize = zip.at() - central;
    if (count >= max16 || centralSize >= max32 || central >= max32)
    {
        const auto record = zip.at();
        zip.u32 (0x06064b50);
        // The record's 56 bytes less the 12 of its signature and this length.
        zip.u64 (44);
        zip.u16 (45);
        zip.u16 (45);
        zip.u32 (0);
        zip.u32 (0);
        zip.u64 (count);
        zip.u64 (count);
        zip.u64 (centralSize);
        zip.u64 (central);
        zip.u32 (0x07064b50);
        zip.u32 (0);
        zip.u64 (record);
        zip.u32 (1);
    }
    // Directly follows the locator, where readExtent looks for it, 20 bytes back.
    zip.u32 (0x06054b50);
    zip.u16 (0);
    zip.u16 (0);
    // 70000 entries are written as 65535, which sends a reader to the ZIP64 count.
    zip.u16 (juce::jmin (count, max16));
    zip.u16 (juce::jmin (count, max16));
    zip.u32 (field32 (centralSize));
    zip.u32 (field32 (central));
    zip.u16 (0);
    return zip.bytes();
}
