#include "BenchSupport.h"
#include "FormatCheck.h"
#include "InstallEngine.h"
#include "ProductInfo.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

// A verify of all three installed formats against reading the same installed files once with
// `cat` to /dev/null, and against Info-ZIP's `unzip -tq` of the carried archives, which also
// checks every CRC-32 but inflates to do it. All warm: each is run once before it is timed.
void benchVerify()
{
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_bench", {}, false);
    InstallSession session;
    session.productName = ProductInfo::name();
    session.installFolders = { work.getChildFile ("VST3"), work.getChildFile ("CLAP"), work.getChildFile ("AAX") };

    juce::String installed, archives;
    juce::int64 bytes = 0;
    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        session.installFolders[(size_t) slot].createDirectory();
        if (InstallEngine::installBundle (payloadArchive (slot), session.installFolders[(size_t) slot], bundleName (slot, session.productName))
                .result.failed())
            std::printf ("install failed\n");
        const auto bundle = session.bundle (slot);
        const auto files = bundle.existsAsFile() ? juce::Array<juce::File> { bundle } : bundle.findChildFiles (juce::File::findFiles, true);
        for (const auto& file : files)
        {
            installed << " " << file.getFullPathName().quoted();
            bytes += file.getSize();
        }
        const auto archive = work.getChildFile (formatNames[slot] + ".zip");
        archive.replaceWithData (payloadArchive (slot).data, payloadArchive (slot).size);
        archives << " " << archive.getFullPathName().quoted();
    }

    const auto verify = [&]
    {
        for (const auto& check : FormatCheck::of (session, session.snapshot(), { true, true, true }))
            if (check.state != FormatCheck::State::intact)
                std::printf ("verify found damage\n");
    };
    const auto shell = [] (const juce::String& command)
    {
        return [command]
        {
            // Exit status 1 is unzip's warning about the archives' backslash separators.
            if (const auto status = std::system (command.toRawUTF8()); status != 0 && WEXITSTATUS (status) != 1)
                std::printf ("%s failed\n", command.toRawUTF8());
        };
    };
    const auto cat = shell ("cat" + installed + " >/dev/null");
    const auto unzip = shell ("for a in" + archives + "; do unzip -tq \"$a\" >/dev/null 2>&1 || exit 2; done");

    // Each takes milliseconds: many runs, so that the medians hold still on a shared machine.
    constexpr int runs = 31;
    const auto warm = [] {};
    verify();
    cat();
    unzip();
    const auto ours = medianMilliseconds (runs, warm, verify);
    const auto read = medianMilliseconds (runs, warm, cat);
    const auto tested = medianMilliseconds (5, warm, unzip);
    std::printf ("verify, 3 formats, %.1f MB installed: %.1f ms; cat to /dev/null: %.1f ms; ratio %.2f (target <= 1.3)\n",
                 (double) bytes / 1.0e6, ours, read, ours / read);
    std::printf ("verify against unzip -tq of the carried archives: %.1f ms; unzip -tq: %.1f ms; ratio %.2f (target < 1)\n",
                 ours, tested, ours / tested);
    work.deleteRecursively();
}
