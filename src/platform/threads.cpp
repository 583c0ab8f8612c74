// Helper threads started with every signal blocked.
#include "platform/threads.h"

#include <csignal>
#include <pthread.h>

namespace merk {

std::thread StartQuietThread(std::function<void()> body) {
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
