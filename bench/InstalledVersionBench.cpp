#include "BenchSupport.h"
#include "InstallEngine.h"
#include "InstalledState.h"
#include "ProductInfo.h"

#include <cstdio>

// Reading the installed version of an installed module against a plain open and read of the
// module's first 4 KB: the reader should cost no more than a few small reads.
void benchInstalledVersion()
{
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_bench", {}, false);
    const InstallFolders folders { work.getChildFile ("VST3"), work.getChildFile ("CLAP"), work.getChildFile ("AAX") };
    constexpr int clapSlot = 1;
    InstallEngine::installBundle (payloadArchive (clapSlot), folders[clapSlot], ProductInfo::name() + ".clap").result;
    const auto module = bundleFile (clapSlot, folders, ProductInfo::name());

    constexpr int calls = 2000, runs = 7;
    juce::String version;
    const auto ours = medianMilliseconds (runs, [] {}, [&]
    {
        for (int i = 0; i < calls; ++i)
            version = installedVersion (clapSlot, folders, ProductInfo::name());
    });

    char buffer[4096];
    const auto plain = medianMilliseconds (runs, [] {}, [&]
    {
        for (int i = 0; i < calls; ++i)
        {
            juce::FileInputStream in (module);
            in.read (buffer, sizeof (buffer));
        }
    });

    std::printf ("installedVersion of a %.1f MB module (%s): %.1f us; open and read 4 KB: %.1f us; ratio %.2f (target <= 3)\n",
                 (double) module.getSize() / 1.0e6, version.toRawUTF8(), 1000.0 * ours / calls, 1000.0 * plain / calls, ours / plain);
    work.deleteRecursively();
}
