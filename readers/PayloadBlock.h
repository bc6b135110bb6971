#pragma once

#include "FormatRows.h"

#include <juce_core/juce_core.h>

#include <array>

/** The plug-in archives travel after the executable's image, not inside it: an image cannot
    carry more than 2 GiB on either target (the linkers' 32-bit relative addresses overflow),
    and a maker's archives can be larger. The build appends a block to the linked file, which
    the system never loads; the program maps its own file and finds the archives there. On
    Windows the block lies before the Authenticode signature, which covers it.

    The block: the archives of the shipped formats in slot order, one a format, then the lean
    copy of the program, each starting on an 8-byte boundary, then a trailer, all little-endian:
    the block's kind, the number of archives as 8 bytes, for each archive and then for the lean
    copy its offset from the block's start and its size as 8 bytes each, the block's whole length
    as 8 bytes, and "QVPAYEND". A file's content ends at its certificate table where it has one,
    else at its end.

    Two kinds: "QVPAYLD2", the installer's, whose archives are whole and which carries the lean
    copy (signed, where the installer is); and "QVPAYDIR", the lean copy's own, whose archives
    hold their directories only (ZipSkeleton) and which carries no copy. The lean copy is what a
    pass keeps for uninstalling, status and verify: a few megabytes, not the plug-ins again.
*/
namespace PayloadBlock
{
    constexpr int archiveCount = numShippedFormats;
    constexpr size_t trailerSize = 32 + 16 * ((size_t) archiveCount + 1);

    /** What a block's archives hold. */
    enum class Holds { wholeArchives, directoriesOnly };

    struct Span
    {
        juce::uint64 offset = 0, size = 0;
    };

    struct Layout
    {
        /** Ok, or why the file carries no usable block. */
        juce::Result result = juce::Result::ok();

        Holds holds = Holds::wholeArchives;

        /** Where the block starts in the file, where each archive lies in the file, and the
            lean copy (empty in a block that holds directories only).
        */
        juce::uint64 start = 0;
        std::array<Span, archiveCount> archives {};
        Span leanCopy;
    };

    /** Finds the block in a file's bytes, checking that every part of it lies within it. */
    Layout find (const juce::uint8* file, juce::uint64 size);

    /** Where a file's own content ends: at the Authenticode certificate table of a PE image that
        has one, else at its end.
    */
    juce::uint64 contentEnd (const juce::uint8* file, juce::uint64 size);

    /** The trailer for archives of these sizes and a lean copy of this size, laid out from the
        block's start as find() expects.
    */
    juce::MemoryBlock trailerFor (Holds, const std::array<juce::uint64, archiveCount>& sizes, juce::uint64 leanCopySize);

    /** Rounds up to the next 8-byte boundary, as the block lays out everything. */
    constexpr juce::uint64 aligned (juce::uint64 n)  { return (n + 7) & ~juce::uint64 (7); }
}
