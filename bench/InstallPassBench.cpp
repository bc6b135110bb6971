#include "BenchSupport.h"
#include "InstallEngine.h"
#include "InstallPass.h"
#include "InstallSession.h"
#include "PassLock.h"
#include "ProductInfo.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>

// An install pass of all three formats against Info-ZIP's `unzip -o` of the same archives into
// the same kind of folders, and against the floor for these bytes on this disk: copying the
// unpacked bundles with the same flushes. Then the pass's peak private memory above the idle
// process, sampled as it runs.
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

    // Private (anonymous) memory, sampled every millisecond, in the first pass of the process
    // (the allocator keeps what later passes free): the embedded archives are file pages the
    // system can drop at will, so they are not the pass's own.
    const auto pass = [&]
    {
        InstallEngine::Selection all { true, true, true };
        const auto lock = PassLock::acquire ({ work.getChildFile ("maker"), work.getChildFile ("administrators") });
        if (lock == nullptr || ! InstallEngine::allSucceeded (InstallEngine::runPass (all, PassAction::install, folders, ProductInfo::name())))
            std::printf ("install pass failed\n");
    };
    clean();
    const auto peakAboveIdle = peakPrivateMegabytesDuring (pass);

    const auto ours = medianMilliseconds (runs, clean, pass);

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

    // The floor: bundles unpacked once beforehand, copied with a flush per file.
    const InstallFolders unpacked { work.getChildFile ("unpacked/VST3"), work.getChildFile ("unpacked/CLAP"),
                                    work.getChildFile ("unpacked/AAX") };
    for (int slot = 0; slot < numFormatSlots; ++slot)
        InstallEngine::installBundle (payloadArchive (slot), unpacked[(size_t) slot], ProductInfo::name() + formatExtensions[slot]).result;
    const auto copyTarget = [&work] (int slot) { return work.getChildFile ("copy/" + formatNames[slot]); };
    const auto copy = medianMilliseconds (runs, [&]
    {
        work.getChildFile ("copy").deleteRecursively();
        for (int slot = 0; slot < numFormatSlots; ++slot)
            copyTarget (slot).createDirectory();
    }, [&]
    {
        for (int slot = 0; slot < numFormatSlots; ++slot)
        {
            const auto name = ProductInfo::name() + formatExtensions[slot];
            if (! copyDurably (unpacked[(size_t) slot].getChildFile (name), copyTarget (slot).getChildFile (name)))
                std::printf ("copy failed\n");
        }
    });

    std::printf ("install pass, 3 formats, %.1f MB of archives: %.0f ms; unzip -o: %.0f ms; ratio %.2f (target <= 0.45)\n",
                 (double) packed / 1.0e6, ours, unzip, ours / unzip);
    std::printf ("install pass against copying the unpacked bundles with the same flushes: %.0f ms; copy: %.0f ms; "
                 "ratio %.2f (target <= 1.5)\n", ours, copy, ours / copy);
    std::printf ("install pass, peak private memory above the idle process: %.1f MB (target <= 100)\n", peakAboveIdle);

    // The whole pass, as the front ends run it, into a drive C of its own: the first keeps the
    // lean copy for the Installed apps entry, a second finds it kept already.
    setenv ("WINEPREFIX", work.getChildFile ("prefix").getFullPathName().toRawUTF8(), 1);
    const auto wholePass = [&]
    {
        InstallPass::Request request { PassAction::install, { true, true, true }, "bench", nullptr, false };
        if (! InstallPass::run (InstallSession::begin (ProductInfo::name()), request).succeeded())
            std::printf ("whole pass failed\n");
    };
    const auto start = juce::Time::getMillisecondCounterHiRes();
    wholePass();
    const auto firstPass = juce::Time::getMillisecondCounterHiRes() - start;
    const auto laterPass = medianMilliseconds (runs, [] {}, wholePass);
    const auto kept = programToKeep().size;
    std::printf ("whole pass, first (keeps the %.1f MB lean copy): %.0f ms; later (keeps nothing new): %.0f ms\n",
                 (double) kept / 1.0e6, firstPass, laterPass);
    unsetenv ("WINEPREFIX");

    work.deleteRecursively();
}
