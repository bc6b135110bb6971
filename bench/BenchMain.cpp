// Speed figures that matter to the installer, each as a ratio against a reference measured in
// the same run, so that a shared, noisy machine still gives comparable numbers.
#include <juce_gui_basics/juce_gui_basics.h>

void benchInstallPass();
void benchInstalledVersion();
void benchPaint();
void benchStartUp();
void benchLargePasses();
bool runPassProbe (int argc, char** argv);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    if (runPassProbe (argc, argv))
        return 0;
    benchInstallPass();
    benchInstalledVersion();
    benchPaint();
    benchStartUp();
    benchLargePasses();
    return 0;
}
