// Starting threads. std::thread's constructor throws std::system_error when the
// system has no thread to spare; these launchers turn that into a fallback (the
// work runs on the calling thread) or a returned error, never an exception.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/result.h"

namespace zorv {

namespace detail {
Result<std::thread> start_thread_erased(std::function<void()> work);
}

// Starts a thread running `work`. On failure `work` has not run (it is destroyed
// here, with whatever it owned) and the error says why. `work` may be move-only.
template <typename Work>
Result<std::thread> start_thread(Work&& work) {
    using Held = std::decay_t<Work>;
    if constexpr (std::is_copy_constructible_v<Held>) {
        return detail::start_thread_erased(std::forward<Work>(work));
    } else {
        auto held = std::make_shared<Held>(std::forward<Work>(work));
        return detail::start_thread_erased([held] { (*held)(); });
    }
}

// Runs work(0) ... work(count - 1), each on a new thread where the system can
// start one and on the calling thread otherwise, and returns when all are done.
// `work` must not throw on the new threads: catch inside and hand failures back
// through captures. What it throws on the calling thread reaches the caller
// after every started thread has finished.
void run_on_threads(std::size_t count, const std::function<void(std::size_t)>& work);

// How threads are made; tests swap in one that fails to simulate a system out
// of threads. Gives the previous one.
using ThreadSpawn = std::thread (*)(std::function<void()> work);
ThreadSpawn set_thread_spawn_for_test(ThreadSpawn spawn);

}  // namespace zorv
