#pragma once

#include "FileOperations.h"

/** Unpacks a plug-in bundle from a ZIP archive in memory, checking everything it reads and
    writes: each entry's compression method, encryption flag, data bounds, inflated length and
    CRC-32, every write and each file's final flush. Built on zlib directly, because the
    framework's per-entry extraction reports success for short, damaged and unwritten files.
*/
namespace BundleArchive
{
    /** Unpacks every entry of the archive whose top-level name is bundleName as the file or
        folder target, in a folder that exists; entries get their archived times. Refuses an
        archive without a readable central directory or without entries, and any entry whose
        name EntryName refuses. Every file and folder is created new, so nothing placed at
        target or below it beforehand (a link above all) is written through. On failure,
        whatever was written below target is left for the caller to remove; the text names the
        entry and what is wrong with it.
    */
    juce::Result unpack (const void* archive, size_t size, const juce::String& bundleName, const juce::File& target,
                         FileOperations& = FileOperations::system());
}
