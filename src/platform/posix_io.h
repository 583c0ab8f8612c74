// Small POSIX helpers shared by the platform's own sources; no other layer includes this.
#pragma once

#include <cerrno>
#include <cstddef>
#include <dirent.h>
#include <memory>
#include <unistd.h>

namespace merk {

struct TDirCloser {
    void operator()(DIR* d) const { closedir(d); }
};
using TDirPtr = std::unique_ptr<DIR, TDirCloser>;

// Writes all of data[0 .. size) to `fd`, writing again after a short write and after an
// interrupted one (calling `onInterrupt` first, when given); false when the system refused it,
// errno saying why (ENOSPC for a write that made no progress). Async-signal-safe without
// `onInterrupt`.
inline bool WriteAll(int fd, const char* data, std::size_t size, void (*onInterrupt)() = nullptr) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            if (onInterrupt != nullptr) onInterrupt();
            continue;
        }
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace merk
