#pragma once

#include "ZipDirectory.h"

/** An archive's directory without its data, as the lean copy of the installer carries it: for
    each entry a local header and no data, then a central directory giving every entry's name,
    method, flags, time, CRC-32 and both sizes as the archive did, in ZIP64 records where the
    count or a size needs them. ZipDirectory reads it as it reads the archive, so whatever
    compares an installed copy with the archive compares it with this the same; an unpacker finds
    no data behind its headers and refuses it as damaged.
*/
namespace ZipSkeleton
{
    /** The skeleton of an archive whose directory was read without a failure. */
    juce::MemoryBlock of (const ZipDirectory&);
}
