#include "BenchSupport.h"
#include "InstallEngine.h"
#include "InstallSession.h"
#include "MainComponent.h"
#include "ProductInfo.h"

#include <cstdio>

// The main screen's paint with all three formats installed, against the same paint with none:
// every paint tests each bundle's existence and reads up to three version resources.
void benchPaint()
{
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_bench", {}, false);
    setenv ("WINEPREFIX", work.getFullPathName().toRawUTF8(), 1);

    MainComponent screen (InstallSession::begin (ProductInfo::name()));
    juce::Image image (juce::Image::ARGB, screen.getWidth(), screen.getHeight(), true);
    constexpr int paints = 200;
    const auto paintAll = [&]
    {
        for (int i = 0; i < paints; ++i)
        {
            juce::Graphics g (image);
            screen.paintEntireComponent (g, false);
        }
    };

    constexpr int runs = 9;
    paintAll();     // glyphs and icon paths are cached on first use
    const auto none = medianMilliseconds (runs, [] {}, paintAll);
    for (const auto slot : shippedSlots)
        InstallEngine::installBundle (payloadArchive (slot), screen.session.installFolders[(size_t) slot],
                                      screen.session.productName + formatExtensions[slot]).result;
    screen.refreshInstalled();
    const auto all = medianMilliseconds (runs, [] {}, paintAll);

    std::printf ("main screen paint, every format installed: %.2f ms; none installed: %.2f ms; ratio %.2f\n",
                 all / paints, none / paints, all / none);
    unsetenv ("WINEPREFIX");
    work.deleteRecursively();
}
