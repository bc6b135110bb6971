#include "BenchSupport.h"
#include "InstallEngine.h"
#include "PassLock.h"
#include "ProductInfo.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

// An install pass of all three formats against Info-ZIP's `unzip -o` of the same archives into
// the same kind of folders. zlib's inflate, which unzip also uses, is the floor; checking each
// entry and staging the bundle should add little on top of it.
void benchInstallPass()
{
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_bench", {}, false);
    const InstallFolders folders { work.getChildFile ("ours/VST3"), work.getChildFile ("ours/CLAP"), work.getChildFile ("ours/AAX") };

    juce::StringArray archives;
    juce::int64 packed = 0;
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        const auto archive = payloadArchive (slot);
        const auto file = work.getChildFile ("archives/" + formatNames[slot] + ".zip");
        file.getParentDirectory().createDirectory();
        file.replaceWithData (archive.data, (size_t) archive.size);
        archives.add (file.getFullPathName());
        packed += archive.size;
    }

    // Each run starts from empty folders; unzip gets its target folders made, as it creates only one level.
    const auto clean = [&work]
    {
        work.getChildFile ("ours").deleteRecursively();
        work.getChildFile ("unzip").deleteRecursively();
        for (int slot = 0; slot < numFormatSlots; ++slot)
            work.getChildFile ("unzip/" + formatNames[slot]).createDirectory();
    };
    constexpr int runs = 5;

    const auto ours = medianMilliseconds (runs, clean, [&]
    {
        InstallEngine::Selection all { true, true, true };
        const auto lock = PassLock::acquire (work.getChildFile ("maker"));
        if (lock == nullptr || ! InstallEngine::runPass (*lock, all, false, folders, ProductInfo::name()).succeeded())
            std::printf ("install pass failed\n");
    });

    const auto unzip = medianMilliseconds (runs, clean, [&]
    {
        for (int slot = 0; slot < numFormatSlots; ++slot)
        {
            const auto target = work.getChildFile ("unzip/" + formatNames[slot]);
            // Exit status 1 is unzip's warning about the archives' backslash separators.
            const auto command = "unzip -o -qq " + archives[slot].quoted() + " -d " + target.getFullPathName().quoted() + " 2>/dev/null";
            if (const auto status = std::system (command.toRawUTF8()); status != 0 && WEXITSTATUS (status) != 1)
                std::printf ("unzip failed\n");
        }
    });

    std::printf ("install pass, 3 formats, %.1f MB of archives: %.0f ms; unzip -o: %.0f ms; ratio %.2f (target <= 0.60)\n",
                 (double) packed / 1.0e6, ours, unzip, ours / unzip);
    work.deleteRecursively();
}
