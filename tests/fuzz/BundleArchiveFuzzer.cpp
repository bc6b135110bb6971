// libFuzzer target: an archive of any bytes, unpacked the way the installer unpacks a bundle,
// must neither crash nor hang, and must write nothing outside the bundle's own folder.
#include "BundleArchive.h"
#include "FileSystem.h"

#include <cstdint>

namespace
{
const juce::File jail = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("qv_archive_fuzz", {}, false);
const juce::String bundleName ("Nimbra 3.vst3");
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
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
