#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>

// A product with one very large, incompressible module, as whole processes: the installer's
// first --install of that format, into a drive C of its own (it keeps its lean copy for the
// Installed apps entry), against bsdtar unpacking the same archive and sync flushing it; then its
// --verify against cat of the same files.
// QV_BENCH_MODULE_MB sets the module's size (1536 unless set); it needs room for it four times
// over in the temporary folder.

void benchBigModule()
{
    const juce::String megabytes = std::getenv ("QV_BENCH_MODULE_MB") != nullptr ? std::getenv ("QV_BENCH_MODULE_MB") : "1536";
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_bench_module", {}, false);
    work.createDirectory();
    const auto q = [] (const juce::File& f) { return f.getFullPathName().quoted(); };
    const auto copy = installerCarrying (work, "big_module_payload.py", megabytes);
    if (copy == juce::File())
    {
        std::printf ("big module, %s MB: the installer could not be made\n", megabytes.toRawUTF8());
        work.deleteRecursively();
        return;
    }
    const auto zip = [&] (const char* name) { return q (work.getChildFile ("archives").getChildFile (name)); };

    const auto prefix = work.getChildFile ("prefix"), theirs = work.getChildFile ("theirs");
    const auto fresh = [] (const juce::File& folder) { return [folder] { folder.deleteRecursively(); folder.createDirectory(); shell ("sync"); }; };
    const auto ours = [&]
    {
        shell ("WINEPREFIX=" + q (prefix) + " " + q (copy) + " --install aax --quiet >/dev/null && sync -f " + q (prefix));
    };
    const auto bsdtar = [&] { shell ("bsdtar -xf " + zip ("aax.zip") + " -C " + q (theirs) + " && sync -f " + q (theirs)); };
    printPair ("big module, " + megabytes + " MB incompressible, first install against bsdtar -x and sync -f",
               pairedMedians (5, fresh (prefix), ours, fresh (theirs), bsdtar), "<= 1.0");
    // Both copies as the last runs left them, in the page cache: a verify against reading them.
    const auto verify = [&] { shell ("WINEPREFIX=" + q (prefix) + " " + q (copy) + " --verify aax >/dev/null"); };
    const auto cat = [&] { shell ("find " + q (theirs) + " -type f -exec cat {} + >/dev/null"); };
    printPair ("big module, " + megabytes + " MB, verify against cat", pairedMedians (5, [] {}, verify, [] {}, cat), "<= 1.2");
    work.deleteRecursively();
}
