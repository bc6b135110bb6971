#pragma once

#include "FileOperations.h"
#include "LargeMemory.h"
#include "PassProgress.h"
#include "ZipDirectory.h"

#include <atomic>

/** Unpacks a plug-in bundle from a ZIP archive in memory, checking everything it reads and
    writes: each entry's compression method, encryption flag, data bounds, inflated length and
    CRC-32, that its compressed stream ends where its data does, every write and close, and
    the one flush of the whole bundle at the end. Built on libdeflate and zlib directly, because the framework's per-entry
    extraction reports success for short, damaged and unwritten files.
*/
namespace BundleArchive
{
    /** Deflated entries up to this size are decoded whole, in memory, which is much faster;
        larger ones are streamed through zlib, so that memory stays bounded whatever a maker's
        payload holds. The shipped modules are about 18 MB.
    */
    constexpr juce::uint32 wholeEntryLimit = 32u * 1024 * 1024;

    /** What the buffers for whole entries of one pass may hold in all, however many bundles
        and entries are unpacked at once: room for three of the shipped modules.
    */
    constexpr size_t passRoom = 64u * 1024 * 1024;

    /** Memory that buffers share (Buffer): what one takes, the others cannot. */
    class Room
    {
    public:
        explicit Room (size_t bytes) : available (bytes) {}

        /** Takes bytes when that many are left; false, taking nothing, otherwise. */
        bool take (size_t bytes);
        void giveBack (size_t bytes)  { available += bytes; }

    private:
        std::atomic<size_t> available;
        JUCE_DECLARE_NON_COPYABLE (Room)
    };

    /** Room for one whole entry, kept from entry to entry, taken from a room that others
        share, and given back when it goes.
    */
    class Buffer
    {
    public:
        explicit Buffer (Room& r) : room (r) {}
        ~Buffer()  { room.giveBack (capacity); }

        /** At least size bytes, their contents undefined; nullptr when the room has not that
            much left, and then the entry is streamed instead.
        */
        juce::uint8* reserve (size_t size);

    private:
        Room& room;
        LargeMemory::Block bytes;
        size_t capacity = 0;
        JUCE_DECLARE_NON_COPYABLE (Buffer)
    };

    /** An archive in memory with its central directory, read once for all that a pass asks of
        it: a repair's check, how much it unpacks to, then the unpacking.
    */
    struct Archive
    {
        Archive (const void* data, size_t size);

        /** The unpacked size of every file it holds; 0 for an archive that cannot be read. */
        juce::uint64 unpackedSize() const;

        const void* data;
        size_t size;
        ZipDirectory directory;
    };

    /** Unpacks every entry of the archive whose top-level name is bundleName as the file or
        folder target, in a folder that exists; entries get their archived times. Refuses an
        archive without a readable central directory or without entries, and any entry whose
        name EntryName refuses. Every file and folder is created new, so nothing placed at
        target or below it beforehand (a link above all) is written through. On failure,
        whatever was written below target is left for the caller to remove; the text names the
        first entry, in the archive's order, that failed, and what is wrong with it.

        Every name is checked and every folder made first, on this thread; then the files are
        written by a few threads at once (onWorkers), their whole entries decoded in buffers
        taken from room (without one, a room of passRoom for this call alone). Once the last is
        written, one flush makes the whole bundle durable.

        With progress, every byte written is counted there, and a stop asked for there ends the
        unpacking before each thread's next entry (or the next part of a streamed one) with
        PassProgress::stoppedReason.

        With only, just those file entries (their places in the directory, in its order) are
        written, with the folders they are in.
    */
    StepResult unpack (const Archive&, const juce::String& bundleName, const juce::File& target,
                         FileOperations& = FileOperations::system(), Room* room = nullptr,
                         PassProgress* progress = nullptr, const std::vector<size_t>* only = nullptr);

    /** The same for an archive whose directory is not read yet. */
    inline StepResult unpack (const void* archive, size_t size, const juce::String& bundleName, const juce::File& target,
                                FileOperations& operations = FileOperations::system(), Room* room = nullptr,
                                PassProgress* progress = nullptr)
    {
        return unpack (Archive (archive, size), bundleName, target, operations, room, progress);
    }

    inline juce::uint64 unpackedSize (const void* archive, size_t size)  { return Archive (archive, size).unpackedSize(); }
}
