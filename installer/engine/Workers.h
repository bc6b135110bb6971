#pragma once

#include "SystemError.h"

#include <algorithm>
#include <atomic>
#include <system_error>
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

/** Neighbouring items, [first, end), handed to one thread at a time. */
struct Batch
{
    size_t first, end;
};

/** Items [0, count) in batches that are each worth a thread's turn: up to 64 neighbours, so that
    small files of one folder go together, closed early at 1 MB, so that a large file is a batch
    of its own and the threads' shares even out. sizeOf (i) is what item i costs, in bytes.
*/
template <typename SizeOf>
std::vector<Batch> inBatches (size_t count, SizeOf sizeOf)
{
    constexpr size_t mostItems = 64;
    constexpr unsigned long long mostBytes = 1u << 20;
    std::vector<Batch> batches;
    for (size_t first = 0; first < count;)
    {
        auto end = first;
        for (unsigned long long bytes = 0; end < count && end - first < mostItems && bytes < mostBytes; ++end)
            bytes += sizeOf (end);
        batches.push_back ({ first, end });
        first = end;
    }
    return batches;
}

/** Runs the batches on up to threads threads, this one among them, and waits for all.
    Each thread makes its own worker (makeWorker()), for what it must not share (a decoder, a
    buffer, a held folder), and calls it with batch after batch, taken in order as it gets free.
    A thread that cannot be started leaves its share to the others. Workers name paths as this
    thread does (SystemError::ShownAs).
*/
template <typename MakeWorker>
void onWorkers (const std::vector<Batch>& batches, MakeWorker makeWorker, size_t threads = (size_t) passWorkers())
{
    std::atomic<size_t> next { 0 };
    const auto* shown = SystemError::ShownAs::here();
    const auto run = [&]
    {
        const SystemError::ShownAs::Carried carried (shown);
        auto worker = makeWorker();
        for (size_t b; (b = next++) < batches.size();)
            worker (batches[b]);
    };
    std::vector<std::thread> helpers;
    const auto wanted = std::min (batches.size(), threads);
    for (size_t w = 1; w < wanted; ++w)
    {
        try { helpers.emplace_back (run); }
        catch (const std::system_error&) { break; }
    }
    run();
    for (auto& helper : helpers)
        helper.join();
}
