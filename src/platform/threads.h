// Helper threads that leave the signals of a user break to the thread that polls for it.
#pragma once

#include <functional>
#include <thread>

namespace merk {

// Starts `body` on a new thread (on a stack of 1 MiB; the threads share one malloc arena
// besides the program's) with every signal blocked, so that SIGINT and SIGTERM reach
// the program's own thread, which sees them between records. Throws std::system_error when
// the system has no thread to give; the caller's signal mask is unchanged either way.
std::thread StartQuietThread(std::function<void()> body);

} // namespace merk
