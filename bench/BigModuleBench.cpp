#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>

// A product with one very large module, incompressible and stored or compressible and deflated,
// as whole processes: the installer's first --install of that format, into a drive C of its own
// (it keeps its lean copy for the Installed apps entry), against bsdtar unpacking the same
// archive and sync flushing it; then, for the incompressible one, its --verify against cat of the
// same files.
// QV_BENCH_MODULE_MB sets the module's size (1536 unless set); it needs room for it four times
// over in the temporary folder.

void benchBigModule()
{
    const juce::String megabytes = std::getenv ("QV_BENCH_MODULE_MB") != nullptr ? std::getenv ("QV_BENCH_MODULE_MB") : "1536";
    const auto q = [] (const juce::File& f) { return f.getFullPathName().quoted(); };
    for (const bool compressible : { false, true })
    {
        const juce::String kind = compressible ? "compressible" : "incompressible";
        const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_bench_module", {}, false);
        work.createDirectory();
        const auto copy = installerCarrying (work, "big_module_payload.py", megabytes + (compressible ? " compressible" : ""));
        if (copy == juce::File())
        {
            std::printf ("big module, %s MB %s: the installer could not be made\n", megabytes.toRawUTF8(), kind.toRawUTF8());
            work.deleteRecursively();
            continue;
        }
        const auto zip = [&] (const char* name) { return q (work.getChildFile ("archives").getChildFile (name)); };

        const auto prefix = work.getChildFile ("prefix"), theirs = work.getChildFile ("theirs");
        const auto fresh = [] (const juce::File& folder) { return [folder] { folder.deleteRecursively(); folder.createDirectory(); shell ("sync"); }; };
        const auto ours = [&]
        {
            shell ("WINEPREFIX=" + q (prefix) + " " + q (copy) + " --install aax --quiet >/dev/null && sync -f " + q (prefix));
        };
        const auto bsdtar = [&] { shell ("bsdtar -xf " + zip ("aax.zip") + " -C " + q (theirs) + " && sync -f " + q (theirs)); };
        printPair ("big module, " + megabytes + " MB " + kind + ", first install against bsdtar -x and sync -f",
                   pairedMedians (5, fresh (prefix), ours, fresh (theirs), bsdtar), compressible ? "<= 0.8" : "<= 1.0");
        if (! compressible)
        {
            // Both copies as the last runs left them, in the page cache: a verify against reading them.
            const auto verify = [&] { shell ("WINEPREFIX=" + q (prefix) + " " + q (copy) + " --verify aax >/dev/null"); };
            const auto cat = [&] { shell ("find " + q (theirs) + " -type f -exec cat {} + >/dev/null"); };
            printPair ("big module, " + megabytes + " MB, verify against cat", pairedMedians (5, [] {}, verify, [] {}, cat), "<= 1.2");
        }
        work.deleteRecursively();
    }
}
