#pragma once

#include "FileWriter.h"

#include <juce_core/juce_core.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

/** Median wall time of a job in milliseconds over several runs; prepare runs untimed before each. */
inline double medianMilliseconds (int runs, const std::function<void()>& prepare, const std::function<void()>& job)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        prepare();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        job();
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

/** Median wall times in milliseconds of two jobs, run by turns so that both see the same
    machine; each job's prepare runs untimed before it.
*/
inline std::pair<double, double> pairedMedians (int runs, const std::function<void()>& prepareA, const std::function<void()>& a,
                                                const std::function<void()>& prepareB, const std::function<void()>& b)
{
    std::vector<double> timesA, timesB;
    const auto timed = [] (const std::function<void()>& prepare, const std::function<void()>& job, std::vector<double>& times)
    {
        prepare();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        job();
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    };
    for (int i = 0; i < runs; ++i)
    {
        timed (prepareA, a, timesA);
        timed (prepareB, b, timesB);
    }
    std::sort (timesA.begin(), timesA.end());
    std::sort (timesB.begin(), timesB.end());
    return { timesA[timesA.size() / 2], timesB[timesB.size() / 2] };
}

/** A line of /proc/self/status, in MB. */
inline double statusMegabytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (field, 0) == 0)
            return std::atof (line.c_str() + std::strlen (field)) / 1024.0;
    return 0;
}

/** The most private (anonymous) memory above what the process held before, in MB, while job
    runs: sampled every millisecond.
*/
inline double peakPrivateMegabytesDuring (const std::function<void()>& job)
{
    // What earlier work freed, the allocator would otherwise keep and hand to the job unseen.
    malloc_trim (0);
    const auto idle = statusMegabytes ("RssAnon:");
    std::atomic<bool> running { true };
    std::atomic<double> peak { idle };
    std::thread sampler ([&]
    {
        while (running)
        {
            peak = std::max (peak.load(), statusMegabytes ("RssAnon:"));
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    job();
    running = false;
    sampler.join();
    return peak - idle;
}

/** Copies the tree at source to destination (which must not exist) the way the engine wrote
    before it flushed a bundle once: every file created new, written whole and flushed to the
    disk.
*/
inline bool copyDurably (const juce::File& source, const juce::File& destination)
{
    if (source.isDirectory())
    {
        if (! destination.createDirectory())
            return false;
        for (const auto& child : source.findChildFiles (juce::File::findFilesAndDirectories, false))
            if (! copyDurably (child, destination.getChildFile (child.getFileName())))
                return false;
        return true;
    }

    juce::FileInputStream in (source);
    FileWriter out (destination);
    std::vector<char> chunk (1 << 20);
    if (! in.openedOk() || out.status().failed())
        return false;
    for (int got; (got = in.read (chunk.data(), (int) chunk.size())) > 0;)
        if (out.write (chunk.data(), (size_t) got).failed())
            return false;
    return out.finish().wasOk();
}

/** Runs a shell command, saying so when it fails. */
inline void shell (const juce::String& command)
{
    if (std::system (command.toRawUTF8()) != 0)
        std::printf ("failed: %s\n", command.toRawUTF8());
}

/** A copy of the built installer in work, carrying the archives a script of scripts/ makes into
    work/archives (its arguments after the stand-ins' folder and that one), with the installer's
    own lean copy; none when a step fails.
*/
inline juce::File installerCarrying (const juce::File& work, const juce::String& script, const juce::String& arguments)
{
    const auto build = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
    const auto installer = build.getChildFile ("app/qv_installer"), copy = work.getChildFile ("qv_installer");
    const auto archives = work.getChildFile ("archives");
    const auto q = [] (const juce::File& f) { return f.getFullPathName().quoted(); };
    const auto command = "python3 " + q (build.getSiblingFile ("../scripts/" + script)) + " " + q (build.getChildFile ("payloads")) + " "
                       + q (archives) + " " + arguments + " && cp " + q (installer) + " " + q (copy) + " && "
                       + q (build.getChildFile ("tools/qv_payload_append")) + " " + q (copy) + " " + q (installer.getSiblingFile ("qv_installer_lean"))
                       + " " + q (archives.getChildFile ("vst3.zip")) + " " + q (archives.getChildFile ("clap.zip")) + " "
                       + q (archives.getChildFile ("aax.zip"));
    return std::system (command.toRawUTF8()) == 0 ? copy : juce::File();
}

/** Prints a paired figure: what, ours against theirs in milliseconds, their ratio, and its goal. */
inline void printPair (const juce::String& what, std::pair<double, double> times, const char* goal)
{
    std::printf ("%s: %.1f ms against %.1f ms, ratio %.2f (goal %s)\n", what.toRawUTF8(), times.first, times.second,
                 times.first / times.second, goal);
}
