// qv_payload_check ARCHIVE TOP_LEVEL_NAME
//
// Refuses a payload archive the installer must not carry: one that is not a readable ZIP file,
// uses ZIP64 records, spans disks or holds no entries, and then anything the installer itself
// would refuse, found by unpacking the archive with the installer's own code into a scratch
// folder: an entry name the installer's rule refuses (outside the bundle's top-level name,
// the product name + the slot's extension, among others), encryption, an unsupported
// compression method, damaged data. Prints the archive's name and the broken rule, and exits 1.
// For an archive it accepts, it says of each Windows module inside whether it carries an
// Authenticode signature: the maker signs their own modules, and a release should carry signed
// ones.

#include "BundleArchive.h"
#include "PeVersionReader.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
class Refusal
{
public:
    explicit Refusal (std::string why) : reason (std::move (why)) {}
    std::string reason;
};

class Bytes
{
public:
    explicit Bytes (std::vector<unsigned char> d) : data (std::move (d)) {}

    bool has (uint64_t offset, uint64_t length) const  { return offset <= data.size() && length <= data.size() - offset; }
    uint32_t u16 (uint64_t at) const  { need (at, 2); return data[at] | (data[at + 1] << 8); }
    uint32_t u32 (uint64_t at) const  { return u16 (at) | (u16 (at + 2) << 16); }
    std::string text (uint64_t at, uint64_t length) const
    {
        need (at, length);
        return { data.begin() + (long) at, data.begin() + (long) (at + length) };
    }
    size_t size() const  { return data.size(); }
    const unsigned char* bytes() const  { return data.data(); }

private:
    void need (uint64_t at, uint64_t length) const
    {
        if (! has (at, length))
            throw Refusal ("is truncated: a record runs past the end of the file");
    }

    std::vector<unsigned char> data;
};

void checkRecords (const Bytes& zip)
{
    constexpr uint32_t endSignature = 0x06054b50, zip64LocatorSignature = 0x07064b50,
                       centralSignature = 0x02014b50, localSignature = 0x04034b50;

    // The end record sits in the last 22 bytes plus at most a 64 KB comment.
    uint64_t end = 0;
    bool found = false;
    for (uint64_t back = 22; back <= 22 + 0xffff && back <= zip.size() && ! found; ++back)
        if (zip.u32 (zip.size() - back) == endSignature)
            found = true, end = zip.size() - back;
    if (! found)
        throw Refusal ("is not a ZIP archive: it has no end-of-central-directory record");

    const uint32_t entries = zip.u16 (end + 10), directorySize = zip.u32 (end + 12),
                   directoryStart = zip.u32 (end + 16);
    if ((end >= 20 && zip.u32 (end - 20) == zip64LocatorSignature)
        || entries == 0xffff || directorySize == 0xffffffff || directoryStart == 0xffffffff)
        throw Refusal ("uses ZIP64 records");
    if (zip.u16 (end + 4) != 0 || zip.u16 (end + 6) != 0 || zip.u16 (end + 8) != entries)
        throw Refusal ("spans several disks");
    if (entries == 0)
        throw Refusal ("holds no entries");
    if (! zip.has (directoryStart, directorySize) || directoryStart + (uint64_t) directorySize > end)
        throw Refusal ("has a central directory that lies outside the file");

    uint64_t at = directoryStart;
    for (uint32_t i = 0; i < entries; ++i)
    {
        if (zip.u32 (at) != centralSignature)
            throw Refusal ("has a damaged central directory (entry " + std::to_string (i + 1) + ")");

        const uint32_t flags = zip.u16 (at + 8), method = zip.u16 (at + 10),
                       packedSize = zip.u32 (at + 20), size = zip.u32 (at + 24),
                       nameLength = zip.u16 (at + 28), extraLength = zip.u16 (at + 30),
                       commentLength = zip.u16 (at + 32), localOffset = zip.u32 (at + 42);
        const auto name = zip.text (at + 46, nameLength);
        const auto quoted = "entry \"" + name + "\"";

        if ((flags & 0x41) != 0 || method == 99)
            throw Refusal (quoted + " is encrypted");
        if (packedSize == 0xffffffff || size == 0xffffffff || localOffset == 0xffffffff)
            throw Refusal (quoted + " uses ZIP64 records");
        for (uint64_t extra = at + 46 + nameLength; extra + 4 <= at + 46 + nameLength + extraLength;
             extra += 4 + zip.u16 (extra + 2))
            if (zip.u16 (extra) == 0x0001)
                throw Refusal (quoted + " uses ZIP64 records");

        if (! zip.has (localOffset, 30) || zip.u32 (localOffset) != localSignature)
            throw Refusal (quoted + " has no local header where the central directory says");
        if ((zip.u16 (localOffset + 6) & 0x41) != 0)
            throw Refusal (quoted + " is encrypted");

        at += 46ull + nameLength + extraLength + commentLength;
    }
}
/** Whether a file that is a PE image carries a signature, read with the installer's own reader. */
std::optional<bool> carriesSignature (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;
    return PeVersionReader::carriesSignature ((std::uint64_t) in.getTotalLength(), [&in] (std::uint64_t offset, void* dest, std::size_t size)
    {
        return in.setPosition ((juce::int64) offset) && in.read (dest, (int) size) == (int) size;
    });
}

void unpackAsTheInstallerWould (const Bytes& zip, const std::string& topLevel, const std::string& archiveName)
{
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("qv_payload_check", {}, false);
    if (! scratch.createDirectory())
        throw Refusal ("cannot be unpacked: no scratch folder");

    const auto bundleName = juce::String::fromUTF8 (topLevel.c_str());
    const auto result = BundleArchive::unpack (zip.bytes(), zip.size(), bundleName, scratch.getChildFile (bundleName));
    if (result.wasOk())
    {
        for (const auto& file : scratch.findChildFiles (juce::File::findFiles, true))
            if (const auto signature = carriesSignature (file))
                std::cout << "payload " << archiveName << ": module " << file.getRelativePathFrom (scratch)
                          << (*signature ? " carries an Authenticode signature\n" : " is not signed\n");
    }
    scratch.deleteRecursively (false);
    if (result.failed())
        throw Refusal (result.getErrorMessage().toStdString());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: qv_payload_check ARCHIVE TOP_LEVEL_NAME\n";
        return 2;
    }

    const std::string path = argv[1];
    const auto archiveName = path.substr (path.find_last_of ("/\\") + 1);

    std::ifstream in (path, std::ios::binary);
    if (! in)
    {
        std::cerr << "payload " << archiveName << ": cannot be read\n";
        return 1;
    }

    try
    {
        const Bytes zip ({ std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() });
        checkRecords (zip);
        unpackAsTheInstallerWould (zip, argv[2], archiveName);
    }
    catch (const Refusal& r)
    {
        std::cerr << "payload " << archiveName << " (" << path << ") " << r.reason << '\n';
        return 1;
    }
    return 0;
}
