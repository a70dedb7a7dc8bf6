// The one place that constructs std::thread for the libraries' workers, so a
// failure to start one is handled once: see threads.h.
#include "base/threads.h"

#include <atomic>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

namespace zorv {
namespace {

std::thread spawn_system_thread(std::function<void()> work) { return std::thread(std::move(work)); }

std::atomic<ThreadSpawn> g_spawn{&spawn_system_thread};

}  // namespace

ThreadSpawn set_thread_spawn_for_test(ThreadSpawn spawn) {
    return g_spawn.exchange(spawn ? spawn : &spawn_system_thread);
}

Result<std::thread> detail::start_thread_erased(std::function<void()> work) {
    try {
        return g_spawn.load()(std::move(work));
    } catch (const std::system_error& error) {
        return make_error(std::string("cannot start a thread: ") + error.what());
    }
}

void run_on_threads(std::size_t count, const std::function<void(std::size_t)>& work) {
    if (count == 0) return;
    std::vector<std::thread> started;
    std::vector<std::size_t> left_over;
    started.reserve(count - 1);
    // Index 0 always runs here; the others get threads while the system gives them.
    for (std::size_t i = 1; i < count; ++i) {
        if (!left_over.empty()) {
            left_over.push_back(i);
            continue;
        }
        Result<std::thread> thread = start_thread([&work, i] { work(i); });
        if (thread.ok()) started.push_back(std::move(thread).value());
        else left_over.push_back(i);
    }
    // The started threads are joined even when work on this thread throws, so
    // the exception reaches the caller instead of ending the program.
    std::exception_ptr failure;
    try {
        work(0);
        for (std::size_t i : left_over) work(i);
    } catch (...) {
        failure = std::current_exception();
    }
    for (std::thread& thread : started) thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace zorv
