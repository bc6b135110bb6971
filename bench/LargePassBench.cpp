/*
 * Measures how an install through the real window scales with payload size, running it in child
 * processes so that one payload's memory and timings start apart from another's. The parent starts
 * a program file with --pass-probe; that process opens the window, starts the pass, samples itself
 * from timers on the message loop and prints one line of four numbers, which the parent parses.
 * The program's own payload goes first, because the later reports divide by its figures. Start-up
 * time comes from a separate probe program and is filled in afterwards.
 */
#include "BenchSupport.h"
#include "BundleArchive.h"
#include "InstallSession.h"
#include "MainComponent.h"
#include "ProductInfo.h"

#include "DisplayAtoms.h"       // last: X11's macros clash with the framework's names

#include <cstdio>
#include <cstdlib>

// A pass through the window with whatever payload this program carries, and the same with
// larger generated payloads carried by copies of it: the longest gap between repaints while the
// pass runs, its time per megabyte against the carried stand-ins', and its peak private memory
// against the window's at rest. Set QV_BENCH_LARGE_MB to sizes in megabytes ("600,4000"); it
// needs a display and room for the payloads twice over in the temporary folder.

namespace
{
/** Private (anonymous) memory of this process now, in megabytes. */
double privateMegabytes()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    // The kernel gives this field in kB and the integer parse stops at the unit, so "204800 kB"
    // becomes 200. A missing field reads as 0.
    return status.fromFirstOccurrenceOf ("RssAnon:", false, false).trim().getLargeIntValue() / 1024.0;
}

/** Repaints itself at the display's rate on top of the screen, noting the longest gap between
    two of its paints.
*/
struct RepaintWatch : juce::Component, juce::Timer
{
    // repaint() only marks the component dirty; the paint itself waits for the message thread, so
    // whatever holds that thread up shows as a longer gap. Clicks pass through to the screen
    // beneath.
    RepaintWatch()  { setInterceptsMouseClicks (false, false); startTimerHz (120); }
    void timerCallback() override  { repaint(); }
    void paint (juce::Graphics&) override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // The first paint has no predecessor, and 0 stands for that.
        if (last > 0)
            longestGap = juce::jmax (longestGap, now - last);
        last = now;
    }
    double last = 0, longestGap = 0;
};

/** The pass, run in this process: prints "gap_ms ms_per_mb peak_mb idle_mb". */
void passProbe()
{
    makeWindowManagerAtoms();
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_bench", {}, false);
    work.createDirectory();
    // Set before the session below is begun and unset once the pass is over; the final 1 replaces
    // a value already in the environment.
    setenv ("WINEPREFIX", work.getFullPathName().toRawUTF8(), 1);
    juce::uint64 bytes = 0;
    // The unpacked size of every slot is the divisor for the time per megabyte.
    for (int slot = 0; slot < numFormatSlots; ++slot)
        bytes += BundleArchive::unpackedSize (payloadArchive (slot).data, payloadArchive (slot).size);

    MainComponent screen (InstallSession::begin (ProductInfo::name()));
    juce::DocumentWindow window ("qv_installer", juce::Colours::black, juce::DocumentWindow::allButtons);
    window.setUsingNativeTitleBar (true);
    // The screen is a local that the window must not delete, hence non-owned content, detached
    // again before both go out of scope.
    window.setContentNonOwned (&screen, true);
    window.centreWithSize (window.getWidth(), window.getHeight());
    window.setVisible (true);
    RepaintWatch watch;
    screen.addAndMakeVisible (watch);
    watch.setBounds (0, 0, 4, 4);
    watch.setAlwaysOnTop (true);

    // The callbacks below hold these by reference, which works because the dispatch loop ends
    // before this function returns.
    double idle = 0, peak = 0, started = 0, elapsed = 0, gap = 0;
    // Runs only once the dispatch loop is going, after a second in which the window comes to rest.
    // Until then started stays 0, so the sampler does not take the idle screen for a finished
    // pass.
    juce::Timer::callAfterDelay (1000, [&]
    {
        idle = privateMegabytes();
        screen.buttonClicked (screen.keyboardOrder()[0]);      // SELECT ALL
        // Drops the gaps from opening the window. The time of the last paint is kept, so a stall
        // while the pass is being started still counts.
        watch.longestGap = 0;
        started = juce::Time::getMillisecondCounterHiRes();
        screen.installSelected();
    });
    struct Sampler : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override  { tick(); }
    } sampler;
    sampler.tick = [&]
    {
        // Sampled before the end test, so the tick that sees the pass finished still adds its
        // reading. A spike shorter than the 5 ms between ticks can go unseen.
        peak = juce::jmax (peak, privateMegabytes());
        if (started > 0 && ! screen.passRunning())
        {
            elapsed = juce::Time::getMillisecondCounterHiRes() - started;
            gap = watch.longestGap;
            sampler.stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    };
    sampler.startTimer (5);
    juce::MessageManager::getInstance()->runDispatchLoop();

    // The order must match the sscanf in probe(). 104857600 bytes in 250 ms are 100 MB, printed as
    // 2.5000 ms per MB.
    std::printf ("%.1f %.4f %.1f %.1f\n", gap, elapsed / ((double) bytes / (1 << 20)), peak, idle);
    window.clearContentComponent();
    unsetenv ("WINEPREFIX");
    work.deleteRecursively();
}

// One program's results. probe() fills all but startUp, which its caller sets.
struct Figures { double gap = 0, msPerMb = 0, peak = 0, idle = 0, startUp = 0; };

/** Median time from process start to the first paint of the main screen, for a probe program. */
double startUp (const juce::File& probeProgram)
{
    return medianMilliseconds (7, [] {}, [&]
    {
        auto* output = popen ((probeProgram.getFullPathName().quoted() + " main").toRawUTF8(), "r");
        char line[64] = {};
        if (output != nullptr && std::fgets (line, sizeof line, output) == nullptr)
            std::printf ("the start-up probe did not paint\n");
        if (output != nullptr)
            pclose (output);
    });
}

Figures probe (const juce::File& program)
{
    juce::ChildProcess child;
    Figures f;
    // Reading all the output blocks until the child closes it. If the child cannot be started, the
    // figures keep their zeros.
    if (child.start (juce::StringArray { program.getFullPathName(), "--pass-probe" }))
        std::sscanf (child.readAllProcessOutput().toRawUTF8(), "%lf %lf %lf %lf", &f.gap, &f.msPerMb, &f.peak, &f.idle);
    return f;
}

void report (const char* payload, const Figures& f, const Figures& standIns)
{
    std::printf ("large pass, %s: longest repaint gap %.0f ms (goal <= 100); time per MB %.2f against the stand-ins' "
                 "(goal <= 1.2); peak private memory %.0f MB, idle + %.0f MB (goal <= idle + 100); "
                 "start-up to first paint %.2f against the stand-ins' (goal <= 1.2)\n",
                 payload, f.gap, f.msPerMb / standIns.msPerMb, f.peak, f.peak - f.idle, f.startUp / standIns.startUp);
}
} // namespace

// True means this process was the probe and has already printed its line, so the caller has no
// benchmarks left to run.
bool runPassProbe (int argc, char** argv)
{
    if (argc < 2 || juce::String (argv[1]) != "--pass-probe")
        return false;
    passProbe();
    return true;
}

void benchLargePasses()
{
    // An unset variable gives an empty string and so no sizes, which leads to the skip below.
    const auto sizes = juce::StringArray::fromTokens (juce::String (std::getenv ("QV_BENCH_LARGE_MB")), ",", {});
    if (sizes.isEmpty() || std::getenv ("DISPLAY") == nullptr)
    {
        std::printf ("large pass: skipped (set QV_BENCH_LARGE_MB, and run under xvfb-run)\n");
        return;
    }
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto build = self.getParentDirectory().getParentDirectory();
    const auto probeProgram = self.getSiblingFile ("qv_startup_probe");
    auto standIns = probe (self);
    startUp (probeProgram);                 // the page cache first
    standIns.startUp = startUp (probeProgram);
    report ("stand-ins", standIns, standIns);

    for (const auto& megabytes : sizes)
    {
        const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qv_bench_large", {}, false);
        work.createDirectory();
        const auto copy = work.getChildFile ("qv_bench"), probeCopy = work.getChildFile ("qv_startup_probe");
        const auto zips = [&] (const char* name) { return work.getChildFile (name).getFullPathName().quoted(); };
        // The steps are joined with &&, so the first failure ends the chain with a non-zero
        // status. The archives are deleted last, once both copies carry them, to free their space
        // before the pass unpacks. With the build folder at /r/a/b, the script is looked up at
        // /r/scripts.
        const auto command = "python3 " + build.getSiblingFile ("../scripts/large_payload.py").getFullPathName().quoted() + " "
                           + build.getChildFile ("payloads").getFullPathName().quoted() + " " + work.getFullPathName().quoted() + " "
                           + megabytes.trim() + " && cp " + self.getFullPathName().quoted() + " " + copy.getFullPathName().quoted()
                           + " && " + build.getChildFile ("tools/qv_payload_append").getFullPathName().quoted() + " "
                           + copy.getFullPathName().quoted() + " " + self.getSiblingFile ("qv_bench_lean").getFullPathName().quoted() + " " + zips ("vst3.zip") + " " + zips ("clap.zip") + " " + zips ("aax.zip")
                           + " && cp " + probeProgram.getFullPathName().quoted() + " " + probeCopy.getFullPathName().quoted()
                           + " && " + build.getChildFile ("tools/qv_payload_append").getFullPathName().quoted() + " "
                           + probeCopy.getFullPathName().quoted() + " " + probeProgram.getSiblingFile ("qv_startup_probe_lean").getFullPathName().quoted() + " " + zips ("vst3.zip") + " " + zips ("clap.zip") + " " + zips ("aax.zip")
                           + " && rm " + zips ("vst3.zip") + " " + zips ("clap.zip") + " " + zips ("aax.zip");
        if (std::system (command.toRawUTF8()) != 0)
            std::printf ("large pass, %s MB: the payload could not be made\n", megabytes.toRawUTF8());
        else
        {
            auto large = probe (copy);
            startUp (probeCopy);
            large.startUp = startUp (probeCopy);
            report ((megabytes.trim() + " MB").toRawUTF8(), large, standIns);
        }
        // Reached after a failed build too, so one size's files are gone before the next size is
        // made.
        work.deleteRecursively();
    }
}
