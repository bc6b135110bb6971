#include "PeVersionReader.h"

#include "LittleEndian.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace
{
using LittleEndian::u16;
using LittleEndian::u32;

constexpr std::uint32_t rtVersion = 16, versionInfoId = 1, fixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t maxSections = 96;          // the PE format's own limit
constexpr std::uint32_t subdirectoryFlag = 0x80000000u;

struct Section
{
    std::uint32_t virtualAddress, virtualSize, rawSize, rawOffset;
};

class PeFile
{
public:
    PeFile (std::uint64_t size, const PeVersionReader::ReadAt& read) : fileSize (size), readAt (read) {}

    bool bytes (std::uint64_t offset, void* dest, std::uint64_t size) const
    {
        return offset <= fileSize && size <= fileSize - offset && readAt (offset, dest, (std::size_t) size);
    }

    /** The file offset of an image address range, if the range lies in one section's raw data,
        and that section lies whole in the file: one the file was cut short of is not believed,
        however much of it is left.
    */
    std::optional<std::uint64_t> offsetOf (std::uint32_t rva, std::uint64_t length) const
    {
        for (const auto& s : sections)
        {
            const std::uint64_t start = s.virtualAddress, extent = std::max (s.virtualSize, s.rawSize);
            if (rva < start || rva - start >= extent)
                continue;
            const std::uint64_t within = rva - start;
            if (within + length > s.rawSize || (std::uint64_t) s.rawOffset + s.rawSize > fileSize)
                return std::nullopt;
            return (std::uint64_t) s.rawOffset + within;
        }
        return std::nullopt;
    }

    /** Bytes from an image address to the end of its section's raw data. */
    std::uint64_t rawBytesFrom (std::uint32_t rva) const
    {
        for (const auto& s : sections)
            if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize)
                return s.rawSize - (rva - s.virtualAddress);
        return 0;
    }

    std::vector<Section> sections;

private:
    std::uint64_t fileSize;
    const PeVersionReader::ReadAt& readAt;
};

struct DirectoryEntry
{
    std::uint32_t name, target;
};

class ResourceTree
{
public:
    ResourceTree (const PeFile& f, std::uint32_t rva) : file (f), rootRva (rva), available (f.rawBytesFrom (rva)) {}

    /** The entries of the directory at a tree-relative offset; empty when it does not fit. */
    std::vector<DirectoryEntry> directory (std::uint32_t offset) const
    {
        unsigned char header[16];
        if (! read (offset, header, sizeof (header)))
            return {};

        const std::uint64_t count = (std::uint64_t) u16 (header + 12) + u16 (header + 14);
        if (count == 0 || count * 8 > available - offset - sizeof (header))
            return {};

        std::vector<unsigned char> raw ((std::size_t) count * 8);
        if (! read (offset + 16ull, raw.data(), raw.size()))
            return {};

        std::vector<DirectoryEntry> entries;
        for (std::size_t i = 0; i < count; ++i)
            entries.push_back ({ u32 (&raw[i * 8]), u32 (&raw[i * 8 + 4]) });
        return entries;
    }

    bool read (std::uint64_t offset, void* dest, std::uint64_t size) const
    {
        if (offset > available || size > available - offset)
            return false;
        const auto at = file.offsetOf ((std::uint32_t) (rootRva + offset), size);
        return at && file.bytes (*at, dest, size);
    }

private:
    const PeFile& file;
    std::uint32_t rootRva;
    std::uint64_t available;
};

/** The subdirectory an entry with this numeric ID points to. */
std::optional<std::uint32_t> subdirectoryWithId (const std::vector<DirectoryEntry>& entries, std::uint32_t id)
{
    for (const auto& e : entries)
        if (e.name == id && (e.target & subdirectoryFlag) != 0)
            return e.target & ~subdirectoryFlag;
    return std::nullopt;
}

/** The language the system's resource lookup settles on for a neutral request: neutral first,
    then English, then whatever comes first.
*/
std::optional<std::uint32_t> preferredLanguageLeaf (const std::vector<DirectoryEntry>& entries)
{
    for (const std::uint32_t language : { 0x0000u, 0x0400u, 0x0800u, 0x0409u, 0x0009u })
        for (const auto& e : entries)
            if (e.name == language && (e.target & subdirectoryFlag) == 0)
                return e.target;
    for (const auto& e : entries)
        if ((e.target & subdirectoryFlag) == 0)
            return e.target;
    return std::nullopt;
}

/** The checked COFF and optional headers of a PE image: its section count and optional header
    size, and the data directories the optional header holds.
*/
struct Headers
{
    std::uint64_t peOffset = 0;
    std::uint32_t sectionCount = 0, optionalSize = 0, directoriesAt = 0;
    unsigned char optional[240] = {};

    /** Data directory index as (address, size); zeros when the header does not hold it. */
    std::pair<std::uint32_t, std::uint32_t> directory (std::uint32_t index) const
    {
        const auto at = directoriesAt + index * 8;
        if (index >= u32 (optional + directoriesAt - 4) || at + 8 > std::min<std::uint32_t> (optionalSize, sizeof (optional)))
            return {};
        return { u32 (optional + at), u32 (optional + at + 4) };
    }
};

std::optional<Headers> readHeaders (const PeFile& file)
{
    unsigned char dos[64];
    if (! file.bytes (0, dos, sizeof (dos)) || dos[0] != 'M' || dos[1] != 'Z')
        return std::nullopt;

    Headers h;
    h.peOffset = u32 (dos + 0x3c);
    unsigned char coff[24];
    if (! file.bytes (h.peOffset, coff, sizeof (coff)) || u32 (coff) != 0x00004550)   // "PE\0\0"
        return std::nullopt;

    h.sectionCount = u16 (coff + 6);
    h.optionalSize = u16 (coff + 20);
    if (h.sectionCount == 0 || h.sectionCount > maxSections || h.optionalSize < 2
        || ! file.bytes (h.peOffset + 24, h.optional, std::min<std::uint32_t> (h.optionalSize, sizeof (h.optional))))
        return std::nullopt;

    if (u16 (h.optional) == 0x10b)
        h.directoriesAt = 96;           // PE32
    else if (u16 (h.optional) == 0x20b)
        h.directoriesAt = 112;          // PE32+
    else
        return std::nullopt;
    return h;
}

bool readSections (PeFile& file, const Headers& h)
{
    std::vector<unsigned char> table (h.sectionCount * 40u);
    if (! file.bytes (h.peOffset + 24 + h.optionalSize, table.data(), table.size()))
        return false;
    for (std::size_t i = 0; i < h.sectionCount; ++i)
    {
        const auto* s = &table[i * 40];
        file.sections.push_back ({ u32 (s + 12), u32 (s + 8), u32 (s + 16), u32 (s + 20) });
    }
    return true;
}
} // namespace

std::string PeVersionReader::read (std::uint64_t fileSize, const ReadAt& readAt)
{
    PeFile file (fileSize, readAt);
    const auto headers = readHeaders (file);

    // The resource table is data directory 2.
    const auto [resourceRva, resourceSize] = headers ? headers->directory (2) : std::pair<std::uint32_t, std::uint32_t>();
    if (resourceRva == 0 || resourceSize == 0 || ! readSections (file, *headers))
        return {};

    // Type RT_VERSION, then name VS_VERSION_INFO (1), then a language: a fixed three levels.
    const ResourceTree tree (file, resourceRva);
    const auto byName = subdirectoryWithId (tree.directory (0), rtVersion);
    const auto byLanguage = byName ? subdirectoryWithId (tree.directory (*byName), versionInfoId) : std::nullopt;
    const auto leaf = byLanguage ? preferredLanguageLeaf (tree.directory (*byLanguage)) : std::nullopt;

    unsigned char dataEntry[16];
    if (! leaf || ! tree.read (*leaf, dataEntry, sizeof (dataEntry)))
        return {};

    // VS_VERSIONINFO: length, value length, type, the key "VS_VERSION_INFO" in UTF-16 with its
    // terminator, padding to a 32-bit boundary (offset 40), then VS_FIXEDFILEINFO.
    constexpr std::uint32_t valueAt = 40, fixedInfoSize = 52;
    const std::uint32_t dataSize = u32 (dataEntry + 4);
    unsigned char block[valueAt + fixedInfoSize];
    const auto at = file.offsetOf (u32 (dataEntry), sizeof (block));
    if (dataSize < sizeof (block) || ! at || ! file.bytes (*at, block, sizeof (block)))
        return {};

    // The whole block lies in its section, not only the part read.
    const std::uint32_t length = u16 (block), valueLength = u16 (block + 2);
    if (length > dataSize || length < sizeof (block) || valueLength < fixedInfoSize || ! file.offsetOf (u32 (dataEntry), length))
        return {};

    const char key[] = "VS_VERSION_INFO";
    for (std::size_t i = 0; i < sizeof (key); ++i)
        if (u16 (block + 6 + 2 * i) != (std::uint32_t) (unsigned char) key[i])
            return {};

    const unsigned char* fixed = block + valueAt;
    if (u32 (fixed) != fixedInfoSignature)
        return {};

    const auto most = u32 (fixed + 8), least = u32 (fixed + 12);
    return std::to_string (most >> 16) + "." + std::to_string (most & 0xffff) + "."
         + std::to_string (least >> 16) + "." + std::to_string (least & 0xffff);
}

std::optional<PeVersionReader::Span> PeVersionReader::certificateTable (std::uint64_t fileSize, const ReadAt& readAt)
{
    // Data directory 4; unlike the others, its address is a file offset, not a virtual one.
    if (const auto headers = readHeaders (PeFile (fileSize, readAt)))
    {
        const auto [offset, size] = headers->directory (4);
        return Span { offset, size };
    }
    return std::nullopt;
}

std::optional<bool> PeVersionReader::carriesSignature (std::uint64_t fileSize, const ReadAt& readAt)
{
    if (const auto table = certificateTable (fileSize, readAt))
        return table->size != 0;
    return std::nullopt;
}
