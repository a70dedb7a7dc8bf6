// Threads with a large stack for formula evaluation: deeply nested formulas
// recurse far, and sanitizer builds have much larger frames, so evaluation
// never runs on a thread with a small default stack.
#pragma once

#include <cstddef>
#include <functional>

namespace zorv::sheet {

// Stack size of every evaluating thread.
inline constexpr std::size_t kEvalThreadStackBytes = std::size_t{64} << 20;

// Runs `body` on a fresh thread with a kEvalThreadStackBytes stack and waits
// for it; an exception thrown by `body` is rethrown here. When no thread can
// be started, `body` runs on the calling thread.
void run_on_large_stack(const std::function<void()>& body);

// Runs body(0) .. body(count - 1) on `count` such threads at once and waits
// for all; the first exception is rethrown after every thread has ended. A
// body whose thread cannot be started runs on the calling thread.
void run_on_large_stack_threads(unsigned count, const std::function<void(unsigned)>& body);

// True on a thread started by the functions above.
bool on_large_stack();

}  // namespace zorv::sheet
