// Speed figures that matter to the installer, each as a ratio against a reference measured in
// the same run, so that a shared, noisy machine still gives comparable numbers.
#include <juce_core/juce_core.h>

void benchInstallPass();
void benchInstalledVersion();

int main()
{
    benchInstallPass();
    benchInstalledVersion();
    return 0;
}
