#pragma once

#include <algorithm>
#include <thread>
#include <vector>

/** How many threads a pass's reading and writing of many files share: two, or as many as the
    machine has up to four. Files are mostly small, so more would wait on the disk's queue, not
    help it.
*/
inline int passWorkers()
{
    return std::clamp ((int) std::thread::hardware_concurrency(), 2, 4);
}

/** Runs work (first, end) over [0, count) in contiguous runs, one per worker, and waits for all;
    a run keeps neighbours together, so that files of one folder are read by one thread.
*/
template <typename Work>
void inRunsOnWorkers (size_t count, Work work)
{
    const auto workers = std::min<size_t> ((size_t) passWorkers(), count);
    if (workers <= 1)
    {
        work ((size_t) 0, count);
        return;
    }
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w)
        threads.emplace_back ([&work, first = count * w / workers, end = count * (w + 1) / workers] { work (first, end); });
    work ((size_t) 0, count / workers);
    for (auto& t : threads)
        t.join();
}
