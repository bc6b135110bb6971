// Speed figures that matter to the installer, each as a ratio against a reference measured in
// the same run, so that a shared, noisy machine still gives comparable numbers. With names
// (install, version, paint, startup, large, verify, manyfiles, processes, bigmodule, hugebundle), only
// those; bigmodule and hugebundle, which write gigabytes or hundreds of thousands of files, only
// when named.
#include <juce_gui_basics/juce_gui_basics.h>

void benchInstallPass();
void benchInstalledVersion();
void benchPaint();
void benchStartUp();
void benchLargePasses();
void benchVerify();
void benchManyFiles();
void benchBigModule();
void benchHugeBundle();
void benchProcesses();
bool runPassProbe (int argc, char** argv);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    if (runPassProbe (argc, argv))
        return 0;
    struct Benchmark { const char* name; void (*run)(); bool byDefault = true; };
    const Benchmark benchmarks[] = {
        { "install", benchInstallPass }, { "version", benchInstalledVersion }, { "paint", benchPaint },
        { "startup", benchStartUp },     { "large", benchLargePasses },        { "verify", benchVerify },
        { "manyfiles", benchManyFiles }, { "processes", benchProcesses }, { "bigmodule", benchBigModule, false },
        { "hugebundle", benchHugeBundle, false },
    };
    const juce::StringArray asked (argv + 1, argc - 1);
    for (const auto& b : benchmarks)
        if (asked.isEmpty() ? b.byDefault : asked.contains (b.name))
            b.run();
    return 0;
}
