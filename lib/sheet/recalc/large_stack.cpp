// Large-stack threads for evaluation, started through pthread attributes
// because std::thread cannot choose its stack size.
#include <pthread.h>

#include <exception>
#include <vector>

#include "sheet/recalc/large_stack.h"

namespace zorv::sheet {

namespace {

thread_local bool t_on_large_stack = false;

struct ThreadTask {
    const std::function<void()>* body = nullptr;
    std::exception_ptr failure;
};

void* thread_main(void* arg) {
    auto* task = static_cast<ThreadTask*>(arg);
    t_on_large_stack = true;
    try {
        (*task->body)();
    } catch (...) {
        task->failure = std::current_exception();
    }
    return nullptr;
}

// Starts one thread for `task`; false when the system refuses.
bool start_thread(pthread_t& thread, ThreadTask& task) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    bool started = pthread_attr_setstacksize(&attr, kEvalThreadStackBytes) == 0 &&
                   pthread_create(&thread, &attr, thread_main, &task) == 0;
    pthread_attr_destroy(&attr);
    return started;
}

}  // namespace

bool on_large_stack() { return t_on_large_stack; }

void run_on_large_stack(const std::function<void()>& body) {
    if (t_on_large_stack) {
        body();
        return;
    }
    ThreadTask task{&body, nullptr};
    pthread_t thread;
    if (!start_thread(thread, task)) {
        body();
        return;
    }
    pthread_join(thread, nullptr);
    if (task.failure) std::rethrow_exception(task.failure);
}

void run_on_large_stack_threads(unsigned count, const std::function<void(unsigned)>& body) {
    std::vector<std::function<void()>> bodies;
    bodies.reserve(count);
    for (unsigned i = 0; i < count; ++i) bodies.emplace_back([&body, i] { body(i); });
    std::vector<ThreadTask> tasks(count);
    std::vector<pthread_t> threads(count);
    std::vector<bool> started(count, false);
    for (unsigned i = 0; i < count; ++i) {
        tasks[i].body = &bodies[i];
        started[i] = start_thread(threads[i], tasks[i]);
    }
    std::exception_ptr inline_failure;
    for (unsigned i = 0; i < count; ++i) {
        if (started[i]) continue;
        try {
            bodies[i]();
        } catch (...) {
            if (!inline_failure) inline_failure = std::current_exception();
        }
    }
    for (unsigned i = 0; i < count; ++i) {
        if (started[i]) pthread_join(threads[i], nullptr);
    }
    if (inline_failure) std::rethrow_exception(inline_failure);
    for (const ThreadTask& task : tasks) {
        if (task.failure) std::rethrow_exception(task.failure);
    }
}

}  // namespace zorv::sheet
