// qv_payload_check ARCHIVE TOP_LEVEL_NAME
//
// Refuses a payload archive the installer would refuse, found by unpacking it with the
// installer's own code into a scratch folder, so that every rule is the installer's and the
// build never accepts what an install would not: its records (ZipDirectory), every entry name
// (outside the bundle's top-level name, the product name + the slot's extension, among
// others), the compression method, damaged data. Prints the archive's name and the installer's
// reason, and exits 1.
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

void unpackAsTheInstallerWould (const std::vector<unsigned char>& zip, const std::string& topLevel, const std::string& archiveName)
{
    // The build checks its three archives at once: each check has a folder no other can pick.
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("qv_payload_check_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    if (const auto made = scratch.createDirectory(); made.failed())
        throw Refusal ("cannot be unpacked: no scratch folder (" + made.getErrorMessage().toStdString() + ")");

    const auto bundleName = juce::String::fromUTF8 (topLevel.c_str());
    const auto result = BundleArchive::unpack (zip.data(), zip.size(), bundleName, scratch.getChildFile (bundleName));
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
        const std::vector<unsigned char> zip { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
        unpackAsTheInstallerWould (zip, argv[2], archiveName);
    }
    catch (const Refusal& r)
    {
        std::cerr << "payload " << archiveName << " (" << path << "): " << r.reason << '\n';
        return 1;
    }
    return 0;
}
