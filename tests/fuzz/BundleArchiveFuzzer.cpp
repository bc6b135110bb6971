// libFuzzer target: an archive of any bytes, unpacked the way the installer unpacks a bundle,
// must neither crash nor hang, and must write nothing outside the bundle's own folder; one whose
// directory reads has a skeleton (the lean copy's) that reads as the same directory.
#include "BundleArchive.h"
#include "FileSystem.h"
#include "ZipSkeleton.h"

#include <cstdint>

namespace
{
const juce::File jail = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("qv_archive_fuzz", {}, false);
const juce::String bundleName ("Nimbra 3.vst3");
} // namespace

namespace
{
void skeletonReadsAsTheDirectory (const std::uint8_t* data, std::size_t size)
{
    const auto directory = ZipDirectory::read (data, size);
    if (directory.result.failed())
        return;
    const auto skeleton = ZipSkeleton::of (directory);
    const auto read = ZipDirectory::read (skeleton.getData(), skeleton.getSize());
    if (read.result.failed() || read.entries.size() != directory.entries.size())
        __builtin_trap();
    for (size_t i = 0; i < read.entries.size(); ++i)
    {
        const auto& a = directory.entries[i];
        const auto& b = read.entries[i];
        if (a.name != b.name || a.crc != b.crc || a.size != b.size || a.packedSize != b.packedSize || a.method != b.method)
            __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    skeletonReadsAsTheDirectory (data, size);
    const auto target = jail.getChildFile ("install/" + bundleName);
    target.getParentDirectory().createDirectory();
    BundleArchive::unpack (data, size, bundleName, target);

    // Whatever landed anywhere but below target escaped the bundle.
    if (jail.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") != 1
        || target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") > 1)
        __builtin_trap();
    if (! FileSystem::removeTree (target))
        __builtin_trap();
    return 0;
}
