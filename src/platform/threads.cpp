// Helper threads started with every signal blocked, on small stacks.
#include "platform/threads.h"

#include <csignal>
#include <malloc.h>
#include <mutex>
#include <pthread.h>

namespace merk {

namespace {

// A thread's stack: what a helper or a file's writer needs (some tens of KiB of frames at
// most, several times that under the sanitizers) with a wide margin. The system's default,
// the stack limit of the shell (8 MiB), counts in an address-space limit for every thread.
constexpr std::size_t kThreadStack = 1024 * 1024;
// The malloc arenas threads may make besides the program's: each reserves 64 MiB of address
// space, also counted in that limit, so the helpers share one.
constexpr int kArenas = 2;

void SetThreadDefaults() {
    static std::once_flag once;
    std::call_once(once, [] {
        pthread_attr_t attr;
        if (pthread_getattr_default_np(&attr) == 0) {
            pthread_attr_setstacksize(&attr, kThreadStack);
            pthread_setattr_default_np(&attr);
            pthread_attr_destroy(&attr);
        }
        mallopt(M_ARENA_MAX, kArenas);
    });
}

} // namespace

std::thread StartQuietThread(std::function<void()> body) {
    SetThreadDefaults();
    // The new thread inherits the mask in force while it is made; the caller's is back
    // afterwards, also when no thread could be made.
    struct TMaskAll {
        sigset_t Before;
        TMaskAll() {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, &Before);
        }
        ~TMaskAll() { pthread_sigmask(SIG_SETMASK, &Before, nullptr); }
    } masked;
    return std::thread(std::move(body));
}

} // namespace merk
