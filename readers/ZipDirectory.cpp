/*
 * Walks a ZIP archive's records in memory and lists its entries, or gives one reason for refusing
 * it. read works from the back: it finds the end record, lets a ZIP64 record replace the counts
 * and offsets, then steps through the central directory and follows each record to its local
 * header. Bytes wraps the memory, and its field readers check no range themselves, so a range has
 * to be proven before a field in it is read. A broken rule discards the entries gathered so far.
 * No entry's data is unpacked here.
 */
#include "ZipDirectory.h"

#include "LittleEndian.h"
#include "StrictText.h"

#include <map>

namespace
{
constexpr juce::uint32 endSignature = 0x06054b50, zip64LocatorSignature = 0x07064b50, zip64EndSignature = 0x06064b50,
                       centralSignature = 0x02014b50, localSignature = 0x04034b50;
constexpr juce::uint32 sentinel16 = 0xffff, sentinel32 = 0xffffffff;
constexpr juce::uint32 encryptedFlags = 0x41, aesMethod = 99, zip64ExtraId = 0x0001;

class Bytes
{
public:
    Bytes (const void* d, size_t s) : data (static_cast<const juce::uint8*> (d)), size (s) {}

    // Subtracts rather than adding offset and length, since that sum could wrap for values taken
    // from the file.
    bool has (juce::uint64 offset, juce::uint64 length) const  { return offset <= size && length <= size - offset; }
    juce::uint32 u16 (juce::uint64 at) const  { return LittleEndian::u16 (data + at); }
    juce::uint32 u32 (juce::uint64 at) const  { return LittleEndian::u32 (data + at); }
    juce::uint64 u64 (juce::uint64 at) const  { return LittleEndian::u64 (data + at); }

    const juce::uint8* data;
    size_t size;
};

juce::String quoted (const juce::String& name)  { return "entry \"" + name + "\""; }

/** Where the entry's ZIP64 extra field's data starts and how long it is; false without one. */
bool findZip64Extra (const Bytes& zip, juce::uint64 from, juce::uint64 length, juce::uint64& data, juce::uint64& dataLength)
{
    // Each field is a two-byte id, a two-byte length and its data, so a step is at least 4 and the
    // loop ends even on zero lengths. The caller has checked that the whole area lies in the file.
    for (auto at = from; at + 4 <= from + length; at += 4ull + zip.u16 (at + 2))
    {
        if (zip.u16 (at) == zip64ExtraId)
        {
            data = at + 4;
            // A length that runs past the area is cut to what is left of it.
            dataLength = juce::jmin ((juce::uint64) zip.u16 (at + 2), from + length - data);
            return true;
        }
    }
    return false;
}
} // namespace

juce::Result ZipDirectory::damaged (const juce::String& why)
{
    return juce::Result::fail ("the archive is damaged: " + why);
}

juce::Result ZipDirectory::unreadableMethod (const juce::String& entryName, int method)
{
    // Methods from the ZIP application note (PKWARE's APPNOTE.TXT) that archivers still write.
    static const std::map<int, const char*> names { { 1, "Shrink" }, { 6, "Implode" }, { 9, "Deflate64" }, { 12, "bzip2" },
                                                    { 14, "LZMA" }, { 93, "Zstandard" }, { 95, "XZ" }, { 98, "PPMd" } };
    // An unlisted method is still reported, by its number alone.
    const auto known = names.find (method);
    const auto how = known != names.end() ? juce::String (known->second) + " (method " + juce::String (method) + ")"
                                          : "compression method " + juce::String (method);
    return juce::Result::fail ("the archive uses a compression the installer does not read: " + quoted (entryName)
                               + " is packed with " + how + "; only stored and deflated entries can be installed");
}

ZipDirectory ZipDirectory::read (const void* archive, size_t size)
{
    const Bytes zip (archive, size);
    ZipDirectory directory;
    const auto refuse = [&directory] (const juce::String& why)
    {
        directory.result = damaged (why);
        directory.entries.clear();
        return directory;
    };

    // The end record sits in the last 22 bytes, before an archive comment of up to 64 KB.
    juce::uint64 end = 0;
    bool found = false;
    // Searches from the back, so the match nearest the end wins. Starting at 22 keeps the record's
    // fixed fields within the file, and an archive under 22 bytes skips the loop.
    for (juce::uint64 back = 22; back <= 22 + 0xffff && back <= zip.size && ! found; ++back)
        if (zip.u32 (zip.size - back) == endSignature)
            found = true, end = zip.size - back;
    if (! found)
        return refuse ("it is not a ZIP archive (it has no end-of-central-directory record)");

    // An archive or an entry too large for the end record's fields has them in ZIP64 records,
    // which the end record's own fields then leave to them.
    juce::uint64 count = zip.u16 (end + 10), directorySize = zip.u32 (end + 12), directoryStart = zip.u32 (end + 16);
    // The directory has to end at or before this point: the end record, or the ZIP64 record when
    // there is one.
    auto directoryLimit = end;
    if (end >= 20 && zip.u32 (end - 20) == zip64LocatorSignature)
    {
        const auto locator = end - 20, record = zip.u64 (locator + 8);
        if (zip.u32 (locator + 4) != 0 || zip.u32 (locator + 16) != 1)
            return refuse ("it spans several disks, which is not supported");
        // record > locator is tested first so that locator - record cannot wrap.
        if (record > locator || ! zip.has (record, 56) || locator - record < 56 || zip.u32 (record) != zip64EndSignature)
            return refuse ("its ZIP64 end record is damaged");
        if (zip.u32 (record + 16) != 0 || zip.u32 (record + 20) != 0 || zip.u64 (record + 24) != zip.u64 (record + 32))
            return refuse ("it spans several disks, which is not supported");

        // A classic count of 65535 defers to whatever the ZIP64 record says; a classic 12 against
        // a ZIP64 13 is a contradiction.
        const auto agrees = [] (juce::uint64 classic, juce::uint32 sentinel, juce::uint64 value) { return classic == sentinel || classic == value; };
        if (! agrees (count, sentinel16, zip.u64 (record + 32)) || ! agrees (directorySize, sentinel32, zip.u64 (record + 40))
            || ! agrees (directoryStart, sentinel32, zip.u64 (record + 48)))
            return refuse ("its ZIP64 end record disagrees with its end record");
        count = zip.u64 (record + 32);
        directorySize = zip.u64 (record + 40);
        directoryStart = zip.u64 (record + 48);
        directoryLimit = record;
    }
    else
    {
        if (count == sentinel16 || directorySize == sentinel32 || directoryStart == sentinel32)
            return refuse ("its end record leaves its sizes to a ZIP64 record that it does not have");
        if (zip.u16 (end + 4) != 0 || zip.u16 (end + 6) != 0 || zip.u16 (end + 8) != count)
            return refuse ("it spans several disks, which is not supported");
    }
    if (count == 0)
        return refuse ("it holds no entries");
    // Once has() passes, the sum beside it cannot wrap.
    if (! zip.has (directoryStart, directorySize) || directoryStart + directorySize > directoryLimit)
        return refuse ("its central directory lies outside the file");

    juce::uint64 at = directoryStart;
    // The count may be a huge ZIP64 value, but every turn needs a record of at least 46 bytes
    // within the file, so the file's size bounds the loop.
    for (juce::uint64 i = 0; i < count; ++i)
    {
        const auto record = "its central directory is damaged at entry " + juce::String (i + 1);
        if (! zip.has (at, 46) || zip.u32 (at) != centralSignature)
            return refuse (record);
        const auto nameLength = zip.u16 (at + 28), extraLength = zip.u16 (at + 30), commentLength = zip.u16 (at + 32);
        // The fixed 46 bytes hold the three lengths, so they are checked and read first and the
        // variable part is checked second.
        if (! zip.has (at + 46, (juce::uint64) nameLength + extraLength + commentLength))
            return refuse (record);
        // Has to precede fromUTF8, which expects valid UTF-8.
        if (! StrictText::isUtf8 (zip.data + at + 46, nameLength))
            return refuse ("the name of entry " + juce::String (i + 1) + " is not UTF-8");

        const auto name = juce::String::fromUTF8 (reinterpret_cast<const char*> (zip.data + at + 46), (int) nameLength);
        const auto flags = zip.u16 (at + 8), method = zip.u16 (at + 10);
        juce::uint64 packedSize = zip.u32 (at + 20), entrySize = zip.u32 (at + 24), localOffset = zip.u32 (at + 42);

        if ((flags & encryptedFlags) != 0 || method == aesMethod)
            return refuse (quoted (name) + " is encrypted");
        if (zip.u16 (at + 34) != 0)
            return refuse ("it spans several disks, which is not supported");

        // The ZIP64 extra field holds, in this order, each of these that the record leaves to it.
        if (entrySize == sentinel32 || packedSize == sentinel32 || localOffset == sentinel32)
        {
            juce::uint64 extra = 0, extraSize = 0, used = 0;
            const bool hasExtra = findZip64Extra (zip, at + 46 + nameLength, extraLength, extra, extraSize);
            // The order is that of the extra field, and values the record holds itself take no
            // room in it. If entrySize and localOffset are deferred and packedSize is 500, bytes 0
            // to 7 give entrySize and 8 to 15 localOffset.
            for (auto* field : { &entrySize, &packedSize, &localOffset })
            {
                if (*field != sentinel32)
                    continue;
                if (! hasExtra || used + 8 > extraSize)
                    return refuse (quoted (name) + " leaves its sizes to a ZIP64 record that it does not have");
                *field = zip.u64 (extra + used);
                used += 8;
            }
        }
        if (! zip.has (localOffset, 30) || zip.u32 (localOffset) != localSignature)
            return refuse (quoted (name) + " has no local header where the central directory says");
        if ((zip.u16 (localOffset + 6) & encryptedFlags) != 0)
            return refuse (quoted (name) + " is encrypted");

        // Uses the local header's own name and extra lengths, which may differ from the central
        // record's. An offset of 100, a name of 5 bytes and no extra give 135.
        const juce::uint64 dataOffset = localOffset + 30ull + zip.u16 (localOffset + 26) + zip.u16 (localOffset + 28);
        directory.entries.push_back ({ name, flags, method, zip.u16 (at + 12), zip.u16 (at + 14),
                                       zip.u32 (at + 16), packedSize, entrySize, dataOffset });
        // A name of 5 bytes with no extra field or comment moves on by 51.
        at += 46ull + nameLength + extraLength + commentLength;
    }
    return directory;
}
