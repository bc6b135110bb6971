// Speed figures that matter to the installer, each as a ratio against a reference measured in
// the same run, so that a shared, noisy machine still gives comparable numbers.
#include <juce_gui_basics/juce_gui_basics.h>

void benchInstallPass();
void benchInstalledVersion();
void benchPaint();
void benchStartUp();

int main()
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchInstallPass();
    benchInstalledVersion();
    benchPaint();
    benchStartUp();
    return 0;
}
