/*
 * Reads a ZIP archive's central directory into a list of entries, then unpacks them below the
 * target in that order. Each entry's name, flags and method are checked just before it is
 * unpacked, so a bad entry late in the list fails when earlier ones are already on disk. Stored
 * data is copied, smaller deflated entries are decoded whole with libdeflate and larger ones are
 * streamed through zlib. All three paths feed one Writer, whose running length and CRC-32 must
 * match the directory's.
 */
#include "BundleArchive.h"

#include "EntryName.h"
#include "StrictText.h"

#include <libdeflate.h>
#include <zlib.h>

namespace
{
constexpr juce::uint32 endSignature = 0x06054b50, centralSignature = 0x02014b50, localSignature = 0x04034b50;
constexpr size_t chunkSize = 1 << 18;

// One record of the central directory. Sizes and CRC-32 come from here, not from the local header,
// which may leave them zero. readDirectory fills the fields by position, so their order matters.
struct Entry
{
    juce::String name;
    juce::uint32 flags, method, dosTime, dosDate, crc, packedSize, size, localOffset;
};

// A view of the archive that owns nothing. u16 and u32 check no bounds: the caller must have
// established the range first.
class Bytes
{
public:
    Bytes (const void* d, size_t s) : data (static_cast<const juce::uint8*> (d)), size (s) {}

    // Subtracts rather than adds, so that no large value can wrap around: with size 100, offset 90
    // and length 20 the test is 20 <= 10, which fails.
    bool has (juce::uint64 offset, juce::uint64 length) const  { return offset <= size && length <= size - offset; }
    // Built from single bytes, so alignment and the machine's byte order don't matter: 0x50 0x4b
    // reads as 0x4b50.
    juce::uint32 u16 (juce::uint64 at) const  { return (juce::uint32) data[at] | ((juce::uint32) data[at + 1] << 8); }
    juce::uint32 u32 (juce::uint64 at) const  { return u16 (at) | (u16 (at + 2) << 16); }

    const juce::uint8* data;
    size_t size;
};

juce::Result fail (const juce::String& why)  { return juce::Result::fail (why); }

juce::Result readDirectory (const Bytes& zip, std::vector<Entry>& entries)
{
    // The end record sits in the last 22 bytes, before an archive comment of up to 64 KB.
    juce::uint64 end = 0;
    bool found = false;
    // Searches backwards, so the signature nearest the end wins. Starting at 22 keeps the fixed
    // fields read below inside the archive, and one shorter than that never enters the loop.
    for (juce::uint64 back = 22; back <= 22 + 0xffff && back <= zip.size && ! found; ++back)
        if (zip.u32 (zip.size - back) == endSignature)
            found = true, end = zip.size - back;
    if (! found)
        return fail ("no end-of-central-directory record");

    const auto count = zip.u16 (end + 10), directorySize = zip.u32 (end + 12), directoryStart = zip.u32 (end + 16);
    // All ones is ZIP64's mark for a value kept in a separate record, which this reader doesn't
    // look up.
    if (count == 0xffff || directoryStart == 0xffffffff)
        return fail ("ZIP64 archives are not supported");
    if (count == 0)
        return fail ("the archive has no entries");
    // The sum is taken in 64 bits: in 32, 0xfffffff0 + 0x20 would wrap to 0x10 and pass.
    if (! zip.has (directoryStart, directorySize) || directoryStart + (juce::uint64) directorySize > end)
        return fail ("the central directory lies outside the archive");

    juce::uint64 at = directoryStart;
    for (juce::uint32 i = 0; i < count; ++i)
    {
        if (! zip.has (at, 46) || zip.u32 (at) != centralSignature)
            return fail ("damaged central directory");
        const auto nameLength = zip.u16 (at + 28), extraLength = zip.u16 (at + 30), commentLength = zip.u16 (at + 32);
        if (! zip.has (at + 46, nameLength))
            return fail ("damaged central directory");
        if (! StrictText::isUtf8 (zip.data + at + 46, nameLength))
            return fail ("an entry name is not UTF-8");

        entries.push_back ({ juce::String::fromUTF8 (reinterpret_cast<const char*> (zip.data + at + 46), (int) nameLength),
                             zip.u16 (at + 8), zip.u16 (at + 10), zip.u16 (at + 12), zip.u16 (at + 14),
                             zip.u32 (at + 16), zip.u32 (at + 20), zip.u32 (at + 24), zip.u32 (at + 42) });
        // Records vary in length: a 20-byte name without extra field or comment makes 66 bytes. A
        // wrong length shows in the next round, as a missing signature.
        at += 46ull + nameLength + extraLength + commentLength;
    }
    return juce::Result::ok();
}

/** Where an entry lands below target; only for a name that EntryName accepts. */
juce::File destinationOf (const juce::String& name, const juce::File& target)
{
    // A name with no parts below the bundle gives target itself, the case of a bundle that is a
    // single file.
    auto destination = target;
    for (const auto& part : EntryName::partsBelowBundle (name))
        destination = destination.getChildFile (part);
    return destination;
}

/** Makes folder, below or at target, with every folder between: each one new, or a real folder
    made earlier in this unpacking, never a link that someone placed there.
*/
bool makeFolder (FileOperations& operations, const juce::File& target, const juce::File& folder)
{
    // Without this, a folder outside target would climb through its parents and never meet target,
    // where the recursion ends.
    if (folder != target && ! folder.isAChildOf (target))
        return false;
    // Parents come first: for target/A/B this settles target, then target/A, then target/A/B.
    if (folder != target && ! makeFolder (operations, target, folder.getParentDirectory()))
        return false;
    return FileSystem::isRealFolder (folder) || operations.createFolder (folder);
}

juce::Time timeOf (const Entry& e)
{
    // DOS fields pack several numbers: date 0x5821 gives 44 + 1980 = 2024, month 1 and day 1.
    // juce::Time counts months from 0, hence the - 1, and DOS counts seconds in twos. The last
    // argument reads it all as local time.
    return juce::Time ((int) (e.dosDate >> 9) + 1980, (int) ((e.dosDate >> 5) & 15) - 1, (int) (e.dosDate & 31),
                       (int) (e.dosTime >> 11), (int) ((e.dosTime >> 5) & 63), (int) (e.dosTime & 31) * 2, 0, true);
}

/** A file being written, with the running length and CRC-32 of what went into it. */
class Writer
{
public:
    explicit Writer (std::unique_ptr<FileWriter> f) : out (std::move (f)) {}

    bool write (const void* data, size_t size)
    {
        // Counted before the write is known to succeed; a failed write fails the entry before
        // these totals are compared.
        crc = libdeflate_crc32 (crc, data, size);
        written += size;
        return out->write (data, size);
    }

    std::unique_ptr<FileWriter> out;
    juce::uint32 crc = 0;
    juce::uint64 written = 0;
};

struct DecompressorDeleter
{
    void operator() (libdeflate_decompressor* d) const  { libdeflate_free_decompressor (d); }
};
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorDeleter>;

// Both texts are worded to follow the entry's name, which unpack puts in front.
const char* const longerOrShorter = "unpacks to a length other than the archive's";
const char* const trailingData = "has data after the end of its compressed stream";

/** The whole entry in one call, into the buffer, then out in one write: about twice as fast as
    zlib's streaming inflate. The stream may not decode to more than the entry's size, and must
    end exactly at the end of its data; a shorter result is caught with the written length.
*/
juce::Result decodeWhole (Writer& writer, const juce::uint8* packed, juce::uint32 packedSize, juce::uint32 size,
                          libdeflate_decompressor& decompressor, BundleArchive::Buffer& buffer)
{
    auto* out = buffer.reserve (size);
    size_t used = 0, produced = 0;
    // Passing &produced lets a stream that decodes to fewer bytes count as a success here, instead
    // of an error of its own.
    switch (libdeflate_deflate_decompress_ex (&decompressor, packed, packedSize, out, size, &used, &produced))
    {
        case LIBDEFLATE_SUCCESS:               break;
        case LIBDEFLATE_INSUFFICIENT_SPACE:    return fail (longerOrShorter);
        default:                               return fail ("has damaged compressed data");
    }
    if (used != packedSize)
        return fail (trailingData);
    return writer.write (out, produced) ? juce::Result::ok() : fail ("cannot write");
}

juce::Result inflateInto (Writer& writer, const juce::uint8* packed, juce::uint32 packedSize)
{
    z_stream z {};
    // Negative window bits select raw deflate, as ZIP stores it, without zlib's header and
    // checksum.
    if (inflateInit2 (&z, -MAX_WBITS) != Z_OK)
        return fail ("cannot start inflating");

    std::vector<Bytef> buffer (chunkSize);
    z.next_in = const_cast<Bytef*> (packed);
    z.avail_in = packedSize;
    int status = Z_OK;
    while (status != Z_STREAM_END)
    {
        z.next_out = buffer.data();
        z.avail_out = (uInt) buffer.size();
        status = inflate (&z, Z_NO_FLUSH);

        if (status != Z_OK && status != Z_STREAM_END)
            break;
        if (! writer.write (buffer.data(), buffer.size() - z.avail_out))
        {
            inflateEnd (&z);
            return fail ("cannot write");
        }
        // Input gone with output room to spare means no progress is possible. A full buffer gets
        // another round, since inflate may still hold output.
        if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0)
        {
            status = Z_BUF_ERROR;       // all input used, stream not finished
            break;
        }
    }
    const auto unused = z.avail_in;
    inflateEnd (&z);

    if (status != Z_STREAM_END)
        return fail (status == Z_BUF_ERROR ? "has compressed data that ends early" : "has damaged compressed data");
    return unused == 0 ? juce::Result::ok() : fail (trailingData);
}

/** What one unpacking needs besides the archive: the operations it writes through, and the
    means and the room to decode whole entries.
*/
struct Unpacking
{
    // References only: what they name must outlive the unpacking. The one buffer serves entry
    // after entry, so entries can't be decoded in parallel through it.
    FileOperations& operations;
    libdeflate_decompressor& decompressor;
    BundleArchive::Buffer& buffer;
};

juce::Result extractFile (const Unpacking& u, const Bytes& zip, const Entry& e, const juce::File& target,
                          const juce::File& destination)
{
    auto& operations = u.operations;
    if (! zip.has (e.localOffset, 30) || zip.u32 (e.localOffset) != localSignature)
        return fail ("has no local header");
    // The local header has its own name and extra lengths, which may differ from the directory's.
    // With a header at 1000, a 20-byte name and 8 extra bytes, the data starts at 1058.
    const juce::uint64 dataAt = e.localOffset + 30ull + zip.u16 (e.localOffset + 26) + zip.u16 (e.localOffset + 28);
    if (! zip.has (dataAt, e.packedSize))
        return fail ("has data that runs past the end of the archive");

    // A single-file bundle is target itself; its parent lies outside target, so makeFolder would
    // refuse it.
    if (destination != target && ! makeFolder (operations, target, destination.getParentDirectory()))
        return fail ("cannot create the folder");

    juce::Result result = juce::Result::ok();
    {
        auto file = operations.createFile (destination);
        if (file == nullptr)
            return fail ("cannot create the file");
        Writer writer (std::move (file));

        const auto* packed = zip.data + dataAt;
        if (e.method == 0)
            result = e.packedSize == e.size && writer.write (packed, e.packedSize) ? juce::Result::ok() : fail ("cannot write");
        else if (e.size <= BundleArchive::wholeEntryLimit)
            result = decodeWhole (writer, packed, e.packedSize, e.size, u.decompressor, u.buffer);
        else
            result = inflateInto (writer, packed, e.packedSize);

        // Through the handle: a path could be swapped for a link by now.
        writer.out->setTimes (timeOf (e));

        // Durable before the bundle is swapped in, so a crash can never leave a half-written one.
        if (result.wasOk() && ! operations.flush (*writer.out))
            result = fail ("cannot write");
        // Length goes before CRC-32, so that a short or long result is reported as such and not as
        // a checksum mismatch.
        if (result.wasOk() && writer.written != e.size)
            result = fail (longerOrShorter);
        if (result.wasOk() && (juce::uint32) writer.crc != e.crc)
            result = fail ("unpacks with a CRC-32 other than the archive's");
    }

    return result;
}
} // namespace

juce::uint8* BundleArchive::Buffer::reserve (size_t size)
{
    // Room only grows, and old contents are not kept. The null test also covers an allocation that
    // threw after the reset: capacity then still holds the old figure, though there is no room.
    if (size > capacity || bytes == nullptr)
    {
        bytes.reset();      // the old room goes before the new is taken
        bytes.reset (new juce::uint8[juce::jmax ((size_t) 1, size)]);
        capacity = size;
    }
    return bytes.get();
}

juce::Result BundleArchive::unpack (const void* archive, size_t size, const juce::String& bundleName, const juce::File& target,
                                    FileOperations& operations, Buffer* reusable)
{
    const Bytes zip (archive, size);
    std::vector<Entry> entries;
    if (const auto r = readDirectory (zip, entries); r.failed())
        return r;

    const Decompressor decompressor (libdeflate_alloc_decompressor());
    if (decompressor == nullptr)
        return fail ("cannot start decoding");
    // Used only when the caller lends no buffer; a lent one keeps its room from one archive to the
    // next.
    Buffer ownBuffer;
    const Unpacking unpacking { operations, *decompressor, reusable != nullptr ? *reusable : ownBuffer };

    for (const auto& e : entries)
    {
        const auto why = [&e] (const juce::String& what) { return fail ("entry \"" + e.name + "\" " + what); };

        // Must come before destinationOf, which relies on an accepted name to stay below target.
        if (const auto problem = EntryName::problemWith (e.name, bundleName); problem.isNotEmpty())
            return why (problem);
        const auto destination = destinationOf (e.name, target);
        // Bit 0 marks encryption and bit 6 strong encryption.
        if ((e.flags & 0x41) != 0)
            return why ("is encrypted");
        if (e.packedSize == 0xffffffff || e.size == 0xffffffff || e.localOffset == 0xffffffff)
            return why ("uses ZIP64 records");

        if (EntryName::isFolder (e.name))
        {
            // The folder may exist already, made for a file listed earlier; makeFolder accepts
            // that.
            if (e.size != 0 || ! makeFolder (operations, target, destination))
                return why ("cannot create the folder");
            continue;
        }
        if (e.method != 0 && e.method != 8)
            return why ("uses compression method " + juce::String (e.method) + ", which is not supported");
        if (const auto r = extractFile (unpacking, zip, e, target, destination); r.failed())
            return why (r.getErrorMessage());
    }
    return juce::Result::ok();
}
