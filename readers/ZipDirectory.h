#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The central directory of a ZIP archive in memory, with every rule about its records: the one
    place that decides what the installer, and the build's archive check through it, accept.
    ZIP64 records are read where an archive or an entry needs them (more than 65535 entries, or
    a size or offset of 4 GiB or more). Refused: no end record, a damaged ZIP64 end record or
    one that disagrees with the end record, a size left to a ZIP64 record that is not there, an
    archive spanning disks, no entries, a directory outside the archive, a damaged record, an
    entry name that is not UTF-8, encryption (in either header), and an entry whose local
    header is not where the directory says. Names, methods and data are the unpacker's.
*/
struct ZipDirectory
{
    struct Entry
    {
        juce::String name;
        juce::uint32 flags, method, dosTime, dosDate, crc;
        juce::uint64 packedSize, size;

        /** Where the entry's data starts in the archive: past its local header, which read() has
            checked lies within the archive.
        */
        juce::uint64 dataOffset;
    };

    /** Ok, or why the archive is refused: words that follow "the archive is damaged: ". */
    juce::Result result = juce::Result::ok();
    std::vector<Entry> entries;

    static ZipDirectory read (const void* archive, size_t size);

    /** The reason an archive is refused, for any rule of the archive's: the words a user sees. */
    static juce::Result damaged (const juce::String& why);

    /** The same for one entry: what follows its quoted name. */
    static juce::Result damagedEntry (const Entry&, const juce::String& what);

    /** The only compression methods read: stored and deflated. */
    static bool isReadableMethod (int method)  { return method == 0 || method == 8; }

    /** The reason an entry packed with another method is refused: not damage, but a method the
        installer does not read, named where it is a known one ("bzip2 (method 12)").
    */
    static juce::Result unreadableMethod (const juce::String& entryName, int method);
};
