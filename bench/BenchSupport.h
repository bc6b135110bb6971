#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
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
