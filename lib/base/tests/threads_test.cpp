#include "base/threads.h"

#include <gtest/gtest.h>

#include "base/tests/support/spawn_limit.h"

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>

namespace zorv {
namespace {

using test_support::SpawnLimit;

TEST(Threads, StartThreadGivesAnErrorInsteadOfThrowing) {
    SpawnLimit limit(0);
    bool ran = false;
    Result<std::thread> thread = start_thread([&] { ran = true; });
    ASSERT_FALSE(thread.ok());
    EXPECT_NE(thread.message().find("cannot start a thread"), std::string::npos);
    EXPECT_FALSE(ran);
}

TEST(Threads, StartThreadRunsTheWorkWhenTheSystemAllows) {
    bool ran = false;
    Result<std::thread> thread = start_thread([&] { ran = true; });
    ASSERT_TRUE(thread.ok());
    thread->join();
    EXPECT_TRUE(ran);
}

// Every index runs exactly once whether none, some or all of the threads start.
TEST(Threads, RunOnThreadsRunsEveryIndexOnceWhateverStarts) {
    for (int allowed : {0, 1, 3, 100}) {
        SpawnLimit limit(allowed);
        std::mutex mutex;
        std::multiset<std::size_t> seen;
        std::set<std::thread::id> threads;
        run_on_threads(8, [&](std::size_t i) {
            std::lock_guard lock(mutex);
            seen.insert(i);
            threads.insert(std::this_thread::get_id());
        });
        EXPECT_EQ(seen, (std::multiset<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7})) << allowed;
        EXPECT_LE(threads.size(), static_cast<std::size_t>(std::min(allowed, 7) + 1)) << allowed;
        if (allowed == 0) {
            EXPECT_EQ(*threads.begin(), std::this_thread::get_id());
        }
    }
}

TEST(Threads, RunOnThreadsWithNoWorkDoesNothing) {
    bool ran = false;
    run_on_threads(0, [&](std::size_t) { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(Threads, WorkThatThrowsOnTheCallingThreadReachesTheCallerAfterTheJoins) {
    SpawnLimit limit(3);  // every other index gets its own thread
    std::atomic<int> finished{0};
    EXPECT_THROW(run_on_threads(4,
                                [&](std::size_t i) {
                                    if (i == 0) throw std::runtime_error("index 0 failed");
                                    ++finished;
                                }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 3);
}

}  // namespace
}  // namespace zorv
