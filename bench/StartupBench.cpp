#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>

// Time from process start to the first paint of the main screen, against the same for a window
// with empty content built the same way: what the installer adds to the framework's own start.
void benchStartUp()
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::printf ("start-up to first paint: skipped, no display (run under xvfb-run)\n");
        return;
    }

    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_bench", {}, false);
    work.createDirectory();
    setenv ("WINEPREFIX", work.getFullPathName().toRawUTF8(), 1);
    const auto probe = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("qv_startup_probe");

    const auto timeToFirstPaint = [&probe] (const char* content)
    {
        return medianMilliseconds (9, [] {}, [&]
        {
            const auto command = probe.getFullPathName().quoted() + " " + content;
            auto* output = popen (command.toRawUTF8(), "r");
            char line[64] = {};
            if (output == nullptr || std::fgets (line, sizeof line, output) == nullptr)
                std::printf ("the start-up probe did not paint\n");
            if (output != nullptr)
                pclose (output);
        });
    };

    timeToFirstPaint ("minimal");       // loads the program and the libraries into the page cache
    const auto minimal = timeToFirstPaint ("minimal");
    const auto main = timeToFirstPaint ("main");
    std::printf ("start-up to first paint: main screen %.0f ms; minimal window %.0f ms; ratio %.2f (target <= 1.3)\n",
                 main, minimal, main / minimal);
    unsetenv ("WINEPREFIX");
    work.deleteRecursively();
}
