#include "BenchSupport.h"

#include <cstdio>

// The carried stand-ins, three bundles, handled by the installer as whole processes, as a
// deployment tool runs it, each paired run by run with the plain tools that do the same: a first
// install against bsdtar unpacking each archive and sync flushing them, a verify against cat of
// the same files, and an uninstall against rm -rf and sync.

void benchProcesses()
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto build = self.getParentDirectory().getParentDirectory();
    const auto installer = build.getChildFile ("app/qv_installer");
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_bench_processes", {}, false);
    work.createDirectory();
    const auto q = [] (const juce::File& f) { return f.getFullPathName().quoted(); };
    const auto prefix = work.getChildFile ("prefix"), theirs = work.getChildFile ("theirs");
    const auto run = "WINEPREFIX=" + q (prefix) + " " + q (installer);
    juce::String unpackAll;
    for (const auto* name : { "vst3.zip", "clap.zip", "aax.zip" })
        unpackAll << "bsdtar -xf " << q (build.getChildFile ("payloads").getChildFile (name)) << " -C " << q (theirs) << " 2>/dev/null && ";
    const auto fresh = [] (const juce::File& folder) { return [folder] { folder.deleteRecursively(); folder.createDirectory(); shell ("sync"); }; };
    const auto settle = [&] { shell ("sync -f " + q (work)); };
    constexpr int runs = 7;

    const auto first = pairedMedians (runs, fresh (prefix), [&] { shell (run + " --install all --quiet >/dev/null && sync -f " + q (prefix)); },
                                      fresh (theirs), [&] { shell (unpackAll + "sync -f " + q (theirs)); });
    const auto verify = pairedMedians (runs, settle, [&] { shell (run + " --verify >/dev/null"); },
                                       settle, [&] { shell ("find " + q (theirs) + " -type f -exec cat {} + >/dev/null"); });
    const auto installed = [&] { shell (run + " --install all --quiet >/dev/null"); settle(); };
    const auto unpacked = [&] { fresh (theirs)(); shell (unpackAll + "sync -f " + q (theirs)); };
    const auto removal = pairedMedians (runs, installed, [&] { shell (run + " --uninstall all --quiet >/dev/null && sync -f " + q (prefix)); },
                                        unpacked, [&] { shell ("rm -rf " + q (theirs) + "/* && sync -f " + q (work)); });
    printPair ("stand-ins, whole process, first install against bsdtar -x and sync -f", first, "<= 0.4");
    printPair ("stand-ins, whole process, verify against cat", verify, "<= 1.0");
    printPair ("stand-ins, whole process, uninstall against rm -rf and sync -f", removal, "<= 1.1");
    work.deleteRecursively();
}
