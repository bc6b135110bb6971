#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>

// A first install of a product with one very large, incompressible module, as whole processes:
// the installer's --install of that format, into a drive C of its own (it keeps its lean copy
// for the Installed apps entry), against bsdtar unpacking the same archive and sync flushing it.
// QV_BENCH_MODULE_MB sets the module's size (1536 unless set); it needs room for it four times
// over in the temporary folder.

void benchBigModule()
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto build = self.getParentDirectory().getParentDirectory();
    const auto installer = build.getChildFile ("app/qv_installer");
    const juce::String megabytes = std::getenv ("QV_BENCH_MODULE_MB") != nullptr ? std::getenv ("QV_BENCH_MODULE_MB") : "1536";
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_bench_module", {}, false);
    work.createDirectory();
    const auto q = [] (const juce::File& f) { return f.getFullPathName().quoted(); };
    const auto copy = work.getChildFile ("qv_installer"), archives = work.getChildFile ("archives");
    const auto zip = [&] (const char* name) { return q (archives.getChildFile (name)); };
    const auto made = std::system (("python3 " + q (build.getSiblingFile ("../scripts/big_module_payload.py")) + " " + q (build.getChildFile ("payloads"))
                                    + " " + q (archives) + " " + megabytes + " && cp " + q (installer) + " " + q (copy) + " && "
                                    + q (build.getChildFile ("tools/qv_payload_append")) + " " + q (copy) + " " + q (installer.getSiblingFile ("qv_installer_lean"))
                                    + " " + zip ("vst3.zip") + " " + zip ("clap.zip") + " " + zip ("aax.zip")).toRawUTF8());
    if (made != 0)
    {
        std::printf ("big module, %s MB: the installer could not be made\n", megabytes.toRawUTF8());
        work.deleteRecursively();
        return;
    }

    const auto prefix = work.getChildFile ("prefix"), theirs = work.getChildFile ("theirs");
    const auto fresh = [] (const juce::File& folder) { return [folder] { folder.deleteRecursively(); folder.createDirectory(); shell ("sync"); }; };
    const auto ours = [&]
    {
        shell ("WINEPREFIX=" + q (prefix) + " " + q (copy) + " --install aax --quiet >/dev/null && sync -f " + q (prefix));
    };
    const auto bsdtar = [&] { shell ("bsdtar -xf " + zip ("aax.zip") + " -C " + q (theirs) + " && sync -f " + q (theirs)); };
    const auto [installed, unpacked] = pairedMedians (5, fresh (prefix), ours, fresh (theirs), bsdtar);
    std::printf ("big module, %s MB incompressible, first install against bsdtar -x and sync -f: %.0f ms against %.0f ms, "
                 "ratio %.2f (goal <= 1.0)\n", megabytes.toRawUTF8(), installed, unpacked, installed / unpacked);
    work.deleteRecursively();
}
