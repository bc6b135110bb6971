#include "BundleArchive.h"

#include "Crc32.h"
#include "EntryName.h"
#include "Workers.h"
#include "ZipDirectory.h"

#include <libdeflate.h>
#include <zlib.h>

#include <limits>
#include <map>
#include <mutex>
#include <set>

namespace
{
constexpr size_t chunkSize = 1 << 18;

using Entry = ZipDirectory::Entry;

/** Where an entry lands below target; only for a name that EntryName accepts. */
juce::File destinationOf (const juce::String& name, const juce::File& target)
{
    auto destination = target;
    for (const auto& part : EntryName::partsBelowBundle (name))
        destination = destination.getChildFile (part);
    return destination;
}

/** The folders an unpacking has made or found real, each looked at once however many files
    it takes.
*/
using FoldersMade = std::set<juce::String>;

/** Makes folder, below or at target, with every folder between: each one new, or a real folder
    made earlier in this unpacking, never a link that someone placed there.
*/
StepResult makeFolder (FileOperations& operations, FoldersMade& made, const juce::File& target, const juce::File& folder)
{
    jassert (folder == target || folder.isAChildOf (target));
    if (made.count (folder.getFullPathName()) > 0)
        return StepResult::ok();
    if (folder != target)
        if (const auto parent = makeFolder (operations, made, target, folder.getParentDirectory()); parent.failed())
            return parent;
    auto result = FileSystem::isRealFolder (folder) ? StepResult::ok() : operations.createFolder (folder);
    if (result.wasOk())
        made.insert (folder.getFullPathName());
    return result;
}

/** The times of an archive's entries, which are local times: each stamp is turned into a time
    once, as the C library looks at the system's time zone file at every turning, under a lock
    of its own. An archive made in one go has a few stamps for thousands of entries.
*/
class EntryTimes
{
public:
    juce::Time of (const Entry& e)
    {
        const auto stamp = ((juce::uint32) e.dosDate << 16) | e.dosTime;
        const auto known = times.find (stamp);
        if (known != times.end())
            return known->second;
        const juce::Time time ((int) (e.dosDate >> 9) + 1980, (int) ((e.dosDate >> 5) & 15) - 1, (int) (e.dosDate & 31),
                               (int) (e.dosTime >> 11), (int) ((e.dosTime >> 5) & 63), (int) (e.dosTime & 31) * 2, 0, true);
        times.emplace (stamp, time);
        return time;
    }

private:
    std::map<juce::uint32, juce::Time> times;
};

/** A file being written, with the running length and CRC-32 of what went into it. */
class Writer
{
public:
    Writer (FileOperations& o, const juce::File& f, PassProgress* p) : operations (o), out (o.createFile (f)), progress (p) {}

    StepResult write (const void* data, size_t size)
    {
        took (data, size);
        return operations.write (*out, data, size);
    }

    /** Counts what went into the file by other means than write(). */
    void took (const void* data, size_t size)
    {
        crc = crc32Of (crc, data, size);
        written += size;
        if (progress != nullptr)
            progress->advance (size);
    }

    bool stopRequested() const  { return progress != nullptr && progress->stopRequested(); }

    FileOperations& operations;
    std::unique_ptr<FileWriter> out;
    PassProgress* progress;
    juce::uint32 crc = 0;
    juce::uint64 written = 0;
};

struct DecompressorDeleter
{
    void operator() (libdeflate_decompressor* d) const  { libdeflate_free_decompressor (d); }
};
using Decompressor = std::unique_ptr<libdeflate_decompressor, DecompressorDeleter>;

const char* const longerOrShorter = "unpacks to a length other than the archive's";
const char* const trailingData = "has data after the end of its compressed stream";

StepResult stopped()  { return StepResult::fail (FailureKind::stopped, PassProgress::stoppedReason); }
StepResult outOfMemory()  { return StepResult::fail (FailureKind::other, "there is not enough memory to unpack"); }

StepResult damaged (const Entry& e, const juce::String& why)
{
    return StepResult::of (ZipDirectory::damagedEntry (e, why), FailureKind::damagedArchive);
}

// An entry that breaks a rule is damage, whatever the rule; what the system refuses while
// writing comes up in the system's own words instead (SystemError), so the user is never told
// to fetch a new installer for a full disk.

/** The whole entry in one call, about twice as fast as zlib's streaming inflate. The stream may
    not decode to more than the entry's size, and must end exactly at the end of its data; a
    shorter result is caught with the written length.
*/
StepResult decodeInto (juce::uint8* out, size_t& produced, const Entry& e, const juce::uint8* packed, libdeflate_decompressor& decompressor)
{
    size_t used = 0;
    switch (libdeflate_deflate_decompress_ex (&decompressor, packed, e.packedSize, out, e.size, &used, &produced))
    {
        case LIBDEFLATE_SUCCESS:               break;
        case LIBDEFLATE_INSUFFICIENT_SPACE:    return damaged (e, longerOrShorter);
        default:                               return damaged (e, "has damaged compressed data");
    }
    return used == e.packedSize ? StepResult::ok() : damaged (e, trailingData);
}

/** Decoded into the buffer, then out in one write. */
StepResult decodeWhole (Writer& writer, const Entry& e, const juce::uint8* packed, libdeflate_decompressor& decompressor,
                        juce::uint8* out)
{
    size_t produced = 0;
    if (auto decoded = decodeInto (out, produced, e, packed, decompressor); decoded.failed())
        return decoded;
    // Decoding a module takes a while, and side by side every bundle may be at its last entry.
    if (writer.stopRequested())
        return stopped();
    return writer.write (out, produced);
}

StepResult inflateInto (Writer& writer, const Entry& e, const juce::uint8* packed)
{
    z_stream z {};
    if (inflateInit2 (&z, -MAX_WBITS) != Z_OK)
        return outOfMemory();

    // zlib counts its input in 32 bits; an entry of 4 GiB or more goes in in parts.
    std::vector<Bytef> buffer (chunkSize);
    auto unread = e.packedSize;
    const auto feed = [&]
    {
        const auto part = (uInt) juce::jmin (unread, (juce::uint64) (1u << 30));
        z.next_in = const_cast<Bytef*> (packed + (e.packedSize - unread));
        z.avail_in = part;
        unread -= part;
    };
    feed();

    int status = Z_OK;
    while (status != Z_STREAM_END)
    {
        // An entry of gigabytes would otherwise keep a closing window waiting for minutes.
        if (writer.stopRequested())
        {
            inflateEnd (&z);
            return stopped();
        }
        if (z.avail_in == 0 && unread > 0)
            feed();
        z.next_out = buffer.data();
        z.avail_out = (uInt) buffer.size();
        status = inflate (&z, Z_NO_FLUSH);

        if (status != Z_OK && status != Z_STREAM_END)
            break;
        if (const auto written = writer.write (buffer.data(), buffer.size() - z.avail_out); written.failed())
        {
            inflateEnd (&z);
            return written;
        }
        if (status == Z_OK && z.avail_in == 0 && unread == 0 && z.avail_out != 0)
        {
            status = Z_BUF_ERROR;       // all input used, stream not finished
            break;
        }
    }
    const auto unused = z.avail_in + unread;
    inflateEnd (&z);

    if (status != Z_STREAM_END)
        return damaged (e, status == Z_BUF_ERROR ? "has compressed data that ends early" : "has damaged compressed data");
    return unused == 0 ? StepResult::ok() : damaged (e, trailingData);
}

/** An entry too large for the buffer, decoded whole straight into its file, mapped at its size:
    at libdeflate's speed, where zlib's one stream could not be split. A stop waits for the
    entry (a second or two for a gigabyte), and its progress comes at the end. Streamed where
    the file cannot be mapped.
*/
StepResult decodeIntoFile (Writer& writer, const Entry& e, const juce::uint8* packed, libdeflate_decompressor& decompressor)
{
    juce::uint8* out = nullptr;
    if (auto mapped = writer.operations.mapWhole (*writer.out, e.size, out); mapped.failed())
        return mapped;
    if (out == nullptr)
        return inflateInto (writer, e, packed);
    if (writer.stopRequested())
        return stopped();
    size_t produced = 0;
    if (auto decoded = decodeInto (out, produced, e, packed, decompressor); decoded.failed())
        return decoded;
    writer.took (out, produced);
    return StepResult::ok();
}

/** A stored entry, written in parts, so that a stop need not wait for the whole of a large one. */
StepResult copyInto (Writer& writer, const Entry& e, const juce::uint8* packed)
{
    for (juce::uint64 done = 0; done < e.packedSize;)
    {
        if (writer.stopRequested())
            return stopped();
        const auto part = juce::jmin (e.packedSize - done, (juce::uint64) chunkSize * 16);
        if (const auto written = writer.write (packed + done, (size_t) part); written.failed())
            return written;
        done += part;
    }
    return StepResult::ok();
}

/** What one thread of an unpacking needs besides the archive: the operations it writes
    through, and the means and the room to decode whole entries.
*/
struct Unpacking
{
    FileOperations& operations;
    libdeflate_decompressor& decompressor;
    BundleArchive::Buffer& buffer;
    PassProgress* progress;
};

/** Why an entry cannot be unpacked, from the directory alone: bounds, lengths and method. */
StepResult checkFile (const Entry& e, size_t zipSize)
{
    if (! ZipDirectory::isReadableMethod (e.method))
        return StepResult::of (ZipDirectory::unreadableMethod (e.name, e.method), FailureKind::damagedArchive);
    if (e.dataOffset > zipSize || e.packedSize > zipSize - e.dataOffset)
        return damaged (e, "has data that runs past the end of the archive");
    if (e.method == 0 && e.packedSize != e.size)
        return damaged (e, longerOrShorter);
    return StepResult::ok();
}

/** Writes one file entry whose folder is made and whose directory record is checked. */
StepResult extractFile (const Unpacking& u, const juce::uint8* zip, const Entry& e, const juce::File& destination, juce::Time time)
{
    Writer writer (u.operations, destination, u.progress);
    if (const auto created = FileOperations::created (*writer.out); created.failed())
        return created;

    const auto* packed = zip + e.dataOffset;
    auto* whole = e.method != 0 && e.size <= BundleArchive::wholeEntryLimit ? u.buffer.reserve (e.size) : nullptr;
    auto result = e.method == 0      ? copyInto (writer, e, packed)
                : whole != nullptr   ? decodeWhole (writer, e, packed, u.decompressor, whole)
                                     : decodeIntoFile (writer, e, packed, u.decompressor);

    // Through the handle: a path could be swapped for a link by now.
    writer.out->setTimes (time);

    // Made durable with the rest of the bundle (unpack's flushTree) before it is swapped in.
    if (result.wasOk())
        result = u.operations.close (*writer.out);
    if (result.wasOk() && writer.written != e.size)
        result = damaged (e, longerOrShorter);
    if (result.wasOk() && (juce::uint32) writer.crc != e.crc)
        result = damaged (e, "unpacks with a CRC-32 other than the archive's");
    return result;
}

/** A file entry to write, its folder made, and where it stands in the archive. */
struct FileToWrite
{
    size_t index;
    const Entry* entry;
    juce::File destination;
    juce::Time time;
};

/** The failure of the entry that comes first in the archive, whichever thread met it first:
    an unpacking ends where a one-thread unpacking would have, and says what it would have.
*/
class FirstFailure
{
public:
    void note (size_t index, const StepResult& result)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (index < first)
        {
            first = index;
            failure = result;
        }
    }

    /** Whether an entry at index comes after a failure, so that it is not to be written. */
    bool isBefore (size_t index) const  { return first.load() < index; }

    StepResult result() const  { return failure; }

private:
    std::mutex mutex;
    std::atomic<size_t> first { std::numeric_limits<size_t>::max() };
    StepResult failure = StepResult::ok();
};

/** Checks every entry up to the first that fails, in the archive's order, and makes the folders
    of those before it: what the file writers then need is there, and they share nothing.
*/
std::vector<FileToWrite> namesAndFolders (const ZipDirectory& directory, size_t zipSize, const juce::String& bundleName,
                                          const juce::File& target, const std::vector<size_t>* only, FileOperations& operations,
                                          PassProgress* progress, FirstFailure& failure)
{
    std::vector<FileToWrite> files;
    FoldersMade made;
    EntryTimes times;
    const auto count = only != nullptr ? only->size() : directory.entries.size();
    for (size_t k = 0; k < count; ++k)
    {
        const auto i = only != nullptr ? (*only)[k] : k;
        const auto& e = directory.entries[i];
        juce::File destination;
        const auto checked = [&]
        {
            if (progress != nullptr && progress->stopRequested())
                return stopped();
            if (const auto name = EntryName::check (e.name, bundleName); name.failed())
                return damaged (e, name.getErrorMessage());
            destination = destinationOf (e.name, target);
            if (EntryName::isFolder (e.name))
                return e.size != 0 ? damaged (e, "is a folder with data") : makeFolder (operations, made, target, destination);
            if (const auto file = checkFile (e, zipSize); file.failed())
                return file;
            return destination == target ? StepResult::ok() : makeFolder (operations, made, target, destination.getParentDirectory());
        }();
        if (checked.failed())
        {
            failure.note (i, checked);
            break;
        }
        if (! EntryName::isFolder (e.name))
            files.push_back ({ i, &e, destination, times.of (e) });
    }
    return files;
}
} // namespace

bool BundleArchive::Room::take (size_t bytes)
{
    for (auto left = available.load(); left >= bytes;)
        if (available.compare_exchange_weak (left, left - bytes))
            return true;
    return false;
}

juce::uint8* BundleArchive::Buffer::reserve (size_t size)
{
    if (size <= capacity && bytes != nullptr)
        return bytes.get();
    // The old room goes before the new is taken, back to the others as well.
    bytes.reset();
    room.giveBack (std::exchange (capacity, 0));
    if (! room.take (size))
        return nullptr;
    bytes = LargeMemory::allocate (size);
    if (bytes == nullptr)
    {
        room.giveBack (size);
        return nullptr;
    }
    capacity = size;
    return bytes.get();
}

BundleArchive::Archive::Archive (const void* d, size_t s) : data (d), size (s), directory (ZipDirectory::read (d, s)) {}

juce::uint64 BundleArchive::Archive::unpackedSize() const
{
    juce::uint64 total = 0;
    for (const auto& e : directory.entries)
        total += e.size;
    return total;
}

StepResult BundleArchive::unpack (const Archive& archive, const juce::String& bundleName, const juce::File& target,
                                    FileOperations& operations, Room* shared, PassProgress* progress, const std::vector<size_t>* only)
{
    const auto& directory = archive.directory;
    if (directory.result.failed())
        return StepResult::of (directory.result, FailureKind::damagedArchive);

    // Names that Windows would take for one are refused before anything is written: on the
    // build machine they are two files, and on Windows the second would fail or overwrite.
    if (const auto twins = EntryName::checkNoTwins (directory, bundleName); twins.failed())
        return StepResult::of (twins, FailureKind::damagedArchive);

    Room ownRoom (shared != nullptr ? 0 : passRoom);
    auto& room = shared != nullptr ? *shared : ownRoom;
    FirstFailure failure;
    const auto files = namesAndFolders (directory, archive.size, bundleName, target, only, operations, progress, failure);
    const auto* zip = static_cast<const juce::uint8*> (archive.data);

    onWorkers (inBatches (files.size(), [&] (size_t i) { return files[i].entry->size; }), [&]
    {
        return [&, decompressor = Decompressor (libdeflate_alloc_decompressor()), buffer = std::make_unique<Buffer> (room)] (Batch batch)
        {
            if (decompressor == nullptr)
            {
                failure.note (files[batch.first].index, outOfMemory());
                return;
            }
            const Unpacking unpacking { operations, *decompressor, *buffer, progress };
            for (auto i = batch.first; i < batch.end; ++i)
            {
                const auto& file = files[i];
                if (failure.isBefore (file.index))
                    return;
                const auto written = progress != nullptr && progress->stopRequested()
                                       ? stopped() : extractFile (unpacking, zip, *file.entry, file.destination, file.time);
                if (written.failed())
                    failure.note (file.index, written);
            }
        };
    });
    if (const auto result = failure.result(); result.failed())
        return result;

    // Every byte of the bundle is on the disk before anything publishes it, so a crash can never
    // leave a half-written one: one flush for all of its files.
    return FileSystem::pathExists (target) ? operations.flushTree (target) : StepResult::ok();
}
