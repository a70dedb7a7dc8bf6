// Tests that run work while the system refuses new threads: SpawnLimit lets the
// launcher start `allowed` real threads, then fails as the system does when it
// has no more, and counts every attempt; the previous spawn comes back at scope end.
#pragma once

#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

#include "base/threads.h"

namespace zorv::test_support {

inline std::atomic<int> g_spawns_allowed{0};
inline std::atomic<int> g_spawn_attempts{0};

inline std::thread spawn_with_allowance(std::function<void()> work) {
    ++g_spawn_attempts;
    if (g_spawns_allowed.fetch_sub(1) <= 0)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(work));
}

struct SpawnLimit {
    explicit SpawnLimit(int allowed) {
        g_spawns_allowed = allowed;
        g_spawn_attempts = 0;
        previous = set_thread_spawn_for_test(&spawn_with_allowance);
    }
    ~SpawnLimit() { set_thread_spawn_for_test(previous); }
    SpawnLimit(const SpawnLimit&) = delete;
    SpawnLimit& operator=(const SpawnLimit&) = delete;
    int attempts() const { return g_spawn_attempts.load(); }
    ThreadSpawn previous;
};

}  // namespace zorv::test_support
