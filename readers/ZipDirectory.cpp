/*
 * Turns the bytes of a ZIP archive into a list of entries, or into a refusal. Control runs in a
 * straight line: read() calls findEnd for the end record, readExtent for the central directory's
 * place and count, then readEntry for one record after another, which moves a shared position
 * along. These helpers return an empty string for success and a reason otherwise, and the first
 * reason ends the work. Numbers are fetched through Bytes without a bounds check, so a range has
 * to be proved before it is read.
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

// A view that does not own the archive, whose memory must outlive it. u16, u32 and u64 read
// unchecked: a caller proves the range with has() or relies on an earlier check.
class Bytes
{
public:
    Bytes (const void* d, size_t s) : data (static_cast<const juce::uint8*> (d)), size (s) {}

    // Compares the length with what is left after the offset, because offset + length could wrap
    // round for a 64-bit offset taken from the archive. With size 100, offset 90 passes with
    // length 10 but not with 11.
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
    // An extra field is a 2-byte ID, a 2-byte length and its data, so each step is at least 4
    // bytes and the walk ends even over zero lengths. The caller has checked that the whole extra
    // area lies in the archive.
    for (auto at = from; at + 4 <= from + length; at += 4ull + zip.u16 (at + 2))
    {
        if (zip.u16 (at) == zip64ExtraId)
        {
            data = at + 4;
            // A field claiming more than the extra area holds is cut to what is left: 24 claimed
            // with 12 remaining gives 12.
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

juce::Result ZipDirectory::damagedEntry (const Entry& e, const juce::String& what)
{
    return damaged ("entry \"" + e.name + "\" " + what);
}

juce::Result ZipDirectory::unreadableMethod (const juce::String& entryName, int method)
{
    // Methods from the ZIP application note (PKWARE's APPNOTE.TXT) that archivers still write.
    static const std::map<int, const char*> names { { 1, "Shrink" }, { 6, "Implode" }, { 9, "Deflate64" }, { 12, "bzip2" },
                                                    { 14, "LZMA" }, { 93, "Zstandard" }, { 95, "XZ" }, { 98, "PPMd" } };
    // Method 12 gives "bzip2 (method 12)"; one missing from the table, such as 97, gives
    // "compression method 97".
    const auto known = names.find (method);
    const auto how = known != names.end() ? juce::String (known->second) + " (method " + juce::String (method) + ")"
                                          : "compression method " + juce::String (method);
    return juce::Result::fail ("the archive uses a compression the installer does not read: " + quoted (entryName)
                               + " is packed with " + how + "; only stored and deflated entries can be installed");
}

namespace
{
/** Where the central directory lies and how many entries it holds. */
struct Extent
{
    // limit is the offset that the central directory must not pass: the end record, or the ZIP64
    // end record where there is one.
    juce::uint64 count = 0, size = 0, start = 0, limit = 0;
};

/** Why the archive is refused, in a few words; empty when it is not. */
using Refusal = juce::String;

/** The end record sits in the last 22 bytes, before an archive comment of up to 64 KB. */
Refusal findEnd (const Bytes& zip, juce::uint64& end)
{
    // Searches backwards, so the signature nearest the end of the file wins. The test against
    // zip.size keeps the read inside the archive; under 22 bytes the loop never runs.
    for (juce::uint64 back = 22; back <= 22 + 0xffff && back <= zip.size; ++back)
        if (zip.u32 (zip.size - back) == endSignature)
        {
            end = zip.size - back;
            return {};
        }
    return "it is not a ZIP archive (it has no end-of-central-directory record)";
}

/** An archive or an entry too large for the end record's fields has them in ZIP64 records,
    which the end record's own fields then leave to them.
*/
Refusal readExtent (const Bytes& zip, juce::uint64 end, Extent& extent)
{
    extent = { zip.u16 (end + 10), zip.u32 (end + 12), zip.u32 (end + 16), end };
    // The ZIP64 locator is recognised only in the 20 bytes directly before the end record.
    if (end >= 20 && zip.u32 (end - 20) == zip64LocatorSignature)
    {
        const auto locator = end - 20, record = zip.u64 (locator + 8);
        if (zip.u32 (locator + 4) != 0 || zip.u32 (locator + 16) != 1)
            return "it spans several disks, which is not supported";
        // The order matters: the first three tests prove that 56 bytes lie in the archive and
        // before the locator, and only then is the signature read.
        if (record > locator || ! zip.has (record, 56) || locator - record < 56 || zip.u32 (record) != zip64EndSignature)
            return "its ZIP64 end record is damaged";
        if (zip.u32 (record + 16) != 0 || zip.u32 (record + 20) != 0 || zip.u64 (record + 24) != zip.u64 (record + 32))
            return "it spans several disks, which is not supported";

        // A field of the end record must hold its sentinel or the same value as the ZIP64 record.
        // For 70000 entries a count of 65535 agrees, while a count of 3 is refused.
        const auto agrees = [] (juce::uint64 classic, juce::uint32 sentinel, juce::uint64 value) { return classic == sentinel || classic == value; };
        if (! agrees (extent.count, sentinel16, zip.u64 (record + 32)) || ! agrees (extent.size, sentinel32, zip.u64 (record + 40))
            || ! agrees (extent.start, sentinel32, zip.u64 (record + 48)))
            return "its ZIP64 end record disagrees with its end record";
        extent = { zip.u64 (record + 32), zip.u64 (record + 40), zip.u64 (record + 48), record };
    }
    else
    {
        // Without a locator a sentinel cannot count as a real value, so even exactly 65535 entries
        // need the ZIP64 records.
        if (extent.count == sentinel16 || extent.size == sentinel32 || extent.start == sentinel32)
            return "its end record leaves its sizes to a ZIP64 record that it does not have";
        if (zip.u16 (end + 4) != 0 || zip.u16 (end + 6) != 0 || zip.u16 (end + 8) != extent.count)
            return "it spans several disks, which is not supported";
    }
    if (extent.count == 0)
        return "it holds no entries";
    // has() goes first: once it passes, the sum on its right cannot overflow.
    if (! zip.has (extent.start, extent.size) || extent.start + extent.size > extent.limit)
        return "its central directory lies outside the file";
    return {};
}

/** The ZIP64 extra field holds, in this order, each of the sizes and the offset that the record
    leaves to it.
*/
Refusal readZip64Fields (const Bytes& zip, juce::uint64 extraStart, juce::uint64 extraLength, const juce::String& name,
                         std::initializer_list<juce::uint64*> fields)
{
    juce::uint64 extra = 0, extraSize = 0, used = 0;
    const bool hasExtra = findZip64Extra (zip, extraStart, extraLength, extra, extraSize);
    for (auto* field : fields)
    {
        // Only a field at its sentinel takes 8 bytes from the extra data. If the size and offset
        // are sentinels and the packed size is 100, the size comes from byte 0, the offset from
        // byte 8, and 100 stays.
        if (*field != sentinel32)
            continue;
        if (! hasExtra || used + 8 > extraSize)
            return quoted (name) + " leaves its sizes to a ZIP64 record that it does not have";
        *field = zip.u64 (extra + used);
        used += 8;
    }
    return {};
}

/** The central record at `at`, the index-th, with its local header; `at` moves past it. */
Refusal readEntry (const Bytes& zip, juce::uint64& at, juce::uint64 index, ZipDirectory::Entry& entry)
{
    const auto record = "its central directory is damaged at entry " + juce::String (index + 1);
    if (! zip.has (at, 46) || zip.u32 (at) != centralSignature)
        return record;
    const auto nameLength = zip.u16 (at + 28), extraLength = zip.u16 (at + 30), commentLength = zip.u16 (at + 32);
    if (! zip.has (at + 46, (juce::uint64) nameLength + extraLength + commentLength))
        return record;
    // Has to come before the name is decoded, and before any message quotes it; this refusal
    // therefore gives the entry's number instead.
    if (! StrictText::isUtf8 (zip.data + at + 46, nameLength))
        return "the name of entry " + juce::String (index + 1) + " is not UTF-8";

    const auto name = juce::String::fromUTF8 (reinterpret_cast<const char*> (zip.data + at + 46), (int) nameLength);
    const auto flags = zip.u16 (at + 8), method = zip.u16 (at + 10);
    juce::uint64 packedSize = zip.u32 (at + 20), entrySize = zip.u32 (at + 24), localOffset = zip.u32 (at + 42);

    if ((flags & encryptedFlags) != 0 || method == aesMethod)
        return quoted (name) + " is encrypted";
    if (zip.u16 (at + 34) != 0)
        return "it spans several disks, which is not supported";
    // Must run before localOffset is used below, since until then it may be only the sentinel. The
    // list's order is the order of the values in the extra field.
    if (auto why = readZip64Fields (zip, at + 46 + nameLength, extraLength, name, { &entrySize, &packedSize, &localOffset }); why.isNotEmpty())
        return why;
    if (! zip.has (localOffset, 30) || zip.u32 (localOffset) != localSignature)
        return quoted (name) + " has no local header where the central directory says";
    if ((zip.u16 (localOffset + 6) & encryptedFlags) != 0)
        return quoted (name) + " is encrypted";

    // Uses the local header's own name and extra lengths, which may differ from the central
    // record's. A header at 0 with a 5-byte name and no extra field puts the data at 35.
    const juce::uint64 dataOffset = localOffset + 30ull + zip.u16 (localOffset + 26) + zip.u16 (localOffset + 28);
    // Filled by position, so this list must follow the order of Entry's members; swapping the two
    // sizes would still compile.
    entry = { name, flags, method, zip.u16 (at + 12), zip.u16 (at + 14), zip.u32 (at + 16), packedSize, entrySize, dataOffset };
    at += 46ull + nameLength + extraLength + commentLength;
    return {};
}
} // namespace

ZipDirectory ZipDirectory::read (const void* archive, size_t size)
{
    const Bytes zip (archive, size);
    ZipDirectory directory;
    // Adds the common prefix and drops entries already read, so a refused directory never carries
    // a partial list.
    const auto refuse = [&directory] (const juce::String& why)
    {
        directory.result = damaged (why);
        directory.entries.clear();
        return directory;
    };

    juce::uint64 end = 0;
    Extent extent;
    if (auto why = findEnd (zip, end); why.isNotEmpty())
        return refuse (why);
    if (auto why = readExtent (zip, end, extent); why.isNotEmpty())
        return refuse (why);

    juce::uint64 at = extent.start;
    // The count comes from the archive and may be huge, but each pass needs at least 46 more bytes
    // there, so a false count ends in a refusal at the first record that does not fit.
    for (juce::uint64 i = 0; i < extent.count; ++i)
    {
        Entry entry;
        if (auto why = readEntry (zip, at, i, entry); why.isNotEmpty())
            return refuse (why);
        directory.entries.push_back (std::move (entry));
    }
    return directory;
}
