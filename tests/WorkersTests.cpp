// The pool that writes and reads a bundle's files, and the room its whole entries share.

#include "BundleArchive.h"
#include "Workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

TEST (Workers, AsManyBatchesAsThreadsRunOnThatManyThreadsAtOnce)
{
    // Each batch waits (a while at most) for every thread asked for to hold one: with a thread
    // fewer, the last batch would wait for itself.
    for (const size_t threads : { 2u, 3u, 4u })
    {
        SCOPED_TRACE (threads);
        std::mutex mutex;
        std::condition_variable arrived;
        std::set<std::thread::id> seen;
        onWorkers (std::vector<Batch> (threads, Batch { 0, 1 }), [&]
        {
            return [&] (Batch)
            {
                std::unique_lock<std::mutex> lock (mutex);
                seen.insert (std::this_thread::get_id());
                arrived.notify_all();
                arrived.wait_for (lock, std::chrono::seconds (10), [&] { return seen.size() >= threads; });
            };
        }, threads);
        EXPECT_EQ (seen.size(), threads);
    }
}

TEST (Workers, ABufferThatGrowsGivesItsOldRoomBackFirst)
{
    BundleArchive::Room room (10);
    {
        BundleArchive::Buffer buffer (room);
        ASSERT_NE (buffer.reserve (4), nullptr);
        EXPECT_NE (buffer.reserve (3), nullptr) << "a smaller entry fits the room already held";
        // 8 fits the whole room only once the 4 held are given back.
        EXPECT_NE (buffer.reserve (8), nullptr);
        EXPECT_FALSE (room.take (3));
        EXPECT_EQ (buffer.reserve (11), nullptr);
        EXPECT_TRUE (room.take (10)) << "a buffer refused more kept what it held";
        room.giveBack (10);
        ASSERT_NE (buffer.reserve (6), nullptr);
    }
    EXPECT_TRUE (room.take (10)) << "a buffer that went kept its room";
}
