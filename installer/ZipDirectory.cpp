/*
 * Reads the list of entries from a ZIP archive held in memory, without unpacking anything. It
 * finds the end record by searching backwards, takes the central directory's place and entry count
 * from it, then walks the central records one after another. Each record is checked against its
 * local header, which also gives the place where the entry's data starts. The first problem ends
 * the reading with a failed result and no entries.
 */
#include "ZipDirectory.h"

#include "StrictText.h"

namespace
{
constexpr juce::uint32 endSignature = 0x06054b50, zip64LocatorSignature = 0x07064b50,
                       centralSignature = 0x02014b50, localSignature = 0x04034b50;
// 0x41 is bits 0 and 6, so either one alone marks an entry as encrypted.
constexpr juce::uint32 encryptedFlags = 0x41, aesMethod = 99, zip64ExtraId = 0x0001;

class Bytes
{
public:
    Bytes (const void* d, size_t s) : data (static_cast<const juce::uint8*> (d)), size (s) {}

    // Compares by subtraction because offset + length could wrap round. With size 100, offset 90
    // and length 20, 20 is more than the 10 bytes left, so it is false. u16 and u32 check nothing
    // themselves: callers establish the range first.
    bool has (juce::uint64 offset, juce::uint64 length) const  { return offset <= size && length <= size - offset; }
    juce::uint32 u16 (juce::uint64 at) const  { return (juce::uint32) data[at] | ((juce::uint32) data[at + 1] << 8); }
    juce::uint32 u32 (juce::uint64 at) const  { return u16 (at) | (u16 (at + 2) << 16); }

    const juce::uint8* data;
    size_t size;
};

juce::String quoted (const juce::String& name)  { return "entry \"" + name + "\""; }

bool hasZip64Extra (const Bytes& zip, juce::uint64 from, juce::uint64 length)
{
    // Each extra field is a two-byte id, a two-byte length and that many bytes of data. A field
    // with length 0 still moves on by 4, so the loop ends.
    for (auto at = from; at + 4 <= from + length; at += 4ull + zip.u16 (at + 2))
        if (zip.u16 (at) == zip64ExtraId)
            return true;
    return false;
}
} // namespace

juce::Result ZipDirectory::damaged (const juce::String& why)
{
    return juce::Result::fail ("the archive is damaged: " + why);
}

ZipDirectory ZipDirectory::read (const void* archive, size_t size)
{
    const Bytes zip (archive, size);
    ZipDirectory directory;
    // Clears the entries read so far, so a caller never gets a partial list along with a failure.
    const auto refuse = [&directory] (const juce::String& why)
    {
        directory.result = damaged (why);
        directory.entries.clear();
        return directory;
    };

    // The end record sits in the last 22 bytes, before an archive comment of up to 64 KB.
    juce::uint64 end = 0;
    bool found = false;
    // Starting at 22 keeps the whole fixed record inside the archive once it is found, and an
    // archive shorter than that skips the loop. The match nearest the end wins.
    for (juce::uint64 back = 22; back <= 22 + 0xffff && back <= zip.size && ! found; ++back)
        if (zip.u32 (zip.size - back) == endSignature)
            found = true, end = zip.size - back;
    if (! found)
        return refuse ("it is not a ZIP archive (it has no end-of-central-directory record)");

    const auto count = zip.u16 (end + 10), directorySize = zip.u32 (end + 12), directoryStart = zip.u32 (end + 16);
    // A field filled with ones means the real value is in a ZIP64 record; the locator, when
    // present, is the 20 bytes just before the end record.
    if ((end >= 20 && zip.u32 (end - 20) == zip64LocatorSignature)
        || count == 0xffff || directorySize == 0xffffffff || directoryStart == 0xffffffff)
        return refuse ("it uses ZIP64 records, which are not supported");
    if (zip.u16 (end + 4) != 0 || zip.u16 (end + 6) != 0 || zip.u16 (end + 8) != count)
        return refuse ("it spans several disks, which is not supported");
    if (count == 0)
        return refuse ("it holds no entries");
    if (! zip.has (directoryStart, directorySize) || directoryStart + (juce::uint64) directorySize > end)
        return refuse ("its central directory lies outside the file");

    juce::uint64 at = directoryStart;
    for (juce::uint32 i = 0; i < count; ++i)
    {
        const auto record = "its central directory is damaged at entry " + juce::String (i + 1);
        if (! zip.has (at, 46) || zip.u32 (at) != centralSignature)
            return refuse (record);
        const auto nameLength = zip.u16 (at + 28), extraLength = zip.u16 (at + 30), commentLength = zip.u16 (at + 32);
        if (! zip.has (at + 46, (juce::uint64) nameLength + extraLength + commentLength))
            return refuse (record);
        // Checked before the name is made into a string, so the message gives the entry's number
        // instead.
        if (! StrictText::isUtf8 (zip.data + at + 46, nameLength))
            return refuse ("the name of entry " + juce::String (i + 1) + " is not UTF-8");

        const auto name = juce::String::fromUTF8 (reinterpret_cast<const char*> (zip.data + at + 46), (int) nameLength);
        const auto flags = zip.u16 (at + 8), method = zip.u16 (at + 10);
        const auto packedSize = zip.u32 (at + 20), entrySize = zip.u32 (at + 24), localOffset = zip.u32 (at + 42);

        if ((flags & encryptedFlags) != 0 || method == aesMethod)
            return refuse (quoted (name) + " is encrypted");
        if (packedSize == 0xffffffff || entrySize == 0xffffffff || localOffset == 0xffffffff
            || hasZip64Extra (zip, at + 46 + nameLength, extraLength))
            return refuse (quoted (name) + " uses ZIP64 records, which are not supported");
        if (! zip.has (localOffset, 30) || zip.u32 (localOffset) != localSignature)
            return refuse (quoted (name) + " has no local header where the central directory says");
        // The local header carries flags of its own, which may differ from the central record's.
        if ((zip.u16 (localOffset + 6) & encryptedFlags) != 0)
            return refuse (quoted (name) + " is encrypted");

        // The lengths come from the local header because its extra field can differ from the
        // central one. A header at 100 with a 10-byte name and 4 extra bytes puts the data at 144.
        const juce::uint64 dataOffset = localOffset + 30ull + zip.u16 (localOffset + 26) + zip.u16 (localOffset + 28);
        directory.entries.push_back ({ name, flags, method, zip.u16 (at + 12), zip.u16 (at + 14),
                                       zip.u32 (at + 16), packedSize, entrySize, dataOffset });
        at += 46ull + nameLength + extraLength + commentLength;
    }
    return directory;
}
