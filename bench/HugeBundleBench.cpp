#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>

// A bundle of 200,000 small files (64 B to 2 KB) in 2,000 folders, every tenth 20 deep, beside
// the stand-in's own, carried by a copy of the installer and handled by whole processes: its
// verify against cat of the same files, and an install over a copy that differs by a byte of one
// file against unzip -o. QV_BENCH_FILES sets how many files (200000 unless set).

void benchHugeBundle()
{
    const juce::String files = std::getenv ("QV_BENCH_FILES") != nullptr ? std::getenv ("QV_BENCH_FILES") : "200000";
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_bench_huge", {}, false);
    work.createDirectory();
    const auto q = [] (const juce::File& f) { return f.getFullPathName().quoted(); };
    const auto copy = installerCarrying (work, "many_files_payload.py", files + " 2000");
    if (copy == juce::File())
    {
        std::printf ("huge bundle, %s files: the installer could not be made\n", files.toRawUTF8());
        work.deleteRecursively();
        return;
    }
    const auto zip = q (work.getChildFile ("archives/aax.zip"));
    const auto prefix = work.getChildFile ("prefix"), theirs = work.getChildFile ("theirs");
    const auto run = "WINEPREFIX=" + q (prefix) + " " + q (copy);
    const auto bundle = prefix.getChildFile ("drive_c/Program Files/Common Files/Avid/Audio/Plug-Ins").getChildFile ("Nimbra 3.aaxplugin");
    const auto settle = [&] { shell ("sync -f " + q (work)); };
    shell (run + " --install aax --quiet >/dev/null");
    theirs.createDirectory();
    shell ("bsdtar -xf " + zip + " -C " + q (theirs) + " 2>/dev/null");
    settle();

    const auto verify = pairedMedians (3, settle, [&] { shell (run + " --verify aax >/dev/null"); },
                                       settle, [&] { shell ("find " + q (theirs) + " -type f -exec cat {} + >/dev/null"); });
    // One preset a byte off in a copy of the carried version: the install reads the whole copy,
    // then writes that preset anew.
    const auto oneOff = [&]
    {
        const auto preset = bundle.findChildFiles (juce::File::findFiles, true, "Preset 000001.txt");
        if (! preset.isEmpty())
            preset[0].replaceWithText ("a byte off");
        settle();
    };
    // (unzip warns, with exit code 1, of the archive's Windows separators, and unpacks it all.)
    const auto again = pairedMedians (3, oneOff, [&] { shell (run + " --install aax --quiet >/dev/null"); },
                                      settle, [&] { shell ("unzip -o -qq " + zip + " -d " + q (theirs) + " 2>/dev/null; [ $? -le 1 ]"); });
    printPair ("huge bundle, " + files + " files, verify against cat", verify, "<= 1.0");
    printPair ("huge bundle, " + files + " files, install over a copy that differs against unzip -o", again, "<= 0.8");
    work.deleteRecursively();
}
