// A library the command line's tests preload into the program (LD_PRELOAD) so that a signal
// lands at a chosen moment whatever the machine's speed: the process stops itself (SIGSTOP),
// once, just before
//   - its first write to a file in the directory MERK_TEST_STOP_AT_WRITE_IN names (an unnamed
//     temporary there reads as "DIR/#inode (deleted)"), or
//   - its first read of the file MERK_TEST_STOP_AT_READ_OF names at or past the byte offset
//     MERK_TEST_STOP_AT_READ_FROM (0 when not set).
// It can also make every read of the file MERK_TEST_FAIL_READ_OF names that reaches the byte
// offset MERK_TEST_FAIL_READ_FROM or past it fail with EIO, as a damaged disk does.
// The test waits for the stop, sends its signal and continues the process. Built for the tests
// only, without sanitizers (a preloaded instrumented library breaks their start), and never
// installed. Everything here is async-signal-safe once loaded, as the program's own writes
// from its signal handlers need.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using TRead = ssize_t (*)(int, void*, size_t);
using TPread = ssize_t (*)(int, void*, size_t, off_t);
using TWrite = ssize_t (*)(int, const void*, size_t);
using TPwrite = ssize_t (*)(int, const void*, size_t, off_t);

TRead gRead = nullptr;
TPread gPread = nullptr;
TWrite gWrite = nullptr;
TPwrite gPwrite = nullptr;

const char* gWriteDir = nullptr;
const char* gReadFile = nullptr;
off_t gReadFrom = 0;
const char* gFailFile = nullptr;
off_t gFailFrom = 0;
std::atomic<bool> gStopped{false};

template <typename TFn> TFn Next(const char* name) {
    return reinterpret_cast<TFn>(dlsym(RTLD_NEXT, name));
}

// Before main: the calls this library passes on and what it waits for. A call that comes
// earlier still finds the next one of its name.
__attribute__((constructor)) void Init() {
    gRead = Next<TRead>("read");
    gPread = Next<TPread>("pread");
    gWrite = Next<TWrite>("write");
    gPwrite = Next<TPwrite>("pwrite");
    const char* dir = std::getenv("MERK_TEST_STOP_AT_WRITE_IN");
    if (dir != nullptr && *dir != '\0') gWriteDir = dir;
    const char* file = std::getenv("MERK_TEST_STOP_AT_READ_OF");
    if (file != nullptr && *file != '\0') gReadFile = file;
    if (const char* from = std::getenv("MERK_TEST_STOP_AT_READ_FROM"); from != nullptr)
        gReadFrom = static_cast<off_t>(std::strtoll(from, nullptr, 10));
    const char* failing = std::getenv("MERK_TEST_FAIL_READ_OF");
    if (failing != nullptr && *failing != '\0') gFailFile = failing;
    if (const char* from = std::getenv("MERK_TEST_FAIL_READ_FROM"); from != nullptr)
        gFailFrom = static_cast<off_t>(std::strtoll(from, nullptr, 10));
}

// What `fd` is open on, as /proc shows it; false when it cannot be told.
bool PathOf(int fd, char* out, std::size_t size) {
    char link[40] = "/proc/self/fd/";
    char digits[16];
    int n = 0;
    for (unsigned v = static_cast<unsigned>(fd); n == 0 || v > 0; v /= 10)
        digits[n++] = static_cast<char>('0' + v % 10);
    std::size_t at = std::strlen(link);
    while (n > 0)
        link[at++] = digits[--n];
    link[at] = '\0';
    const int saved = errno;
    const ssize_t length = readlink(link, out, size - 1);
    errno = saved;
    if (length <= 0) return false;
    out[length] = '\0';
    return true;
}

void StopOnce() {
    bool expected = false;
    if (gStopped.compare_exchange_strong(expected, true)) kill(getpid(), SIGSTOP);
}

void BeforeWrite(int fd) {
    if (gWriteDir == nullptr || gStopped.load()) return;
    char path[4096];
    if (!PathOf(fd, path, sizeof path)) return;
    const std::size_t n = std::strlen(gWriteDir);
    if (std::strncmp(path, gWriteDir, n) == 0 && path[n] == '/' &&
        std::strchr(path + n + 1, '/') == nullptr)
        StopOnce();
}

void BeforeRead(int fd, off_t offset) {
    if (gReadFile == nullptr || gStopped.load()) return;
    char path[4096];
    if (!PathOf(fd, path, sizeof path) || std::strcmp(path, gReadFile) != 0) return;
    if (offset < 0) {
        const int saved = errno;
        offset = lseek(fd, 0, SEEK_CUR);
        errno = saved;
    }
    if (offset >= gReadFrom) StopOnce();
}

// Whether a read of `count` bytes of `fd` at `offset` (-1: its position) is one to fail.
bool FailsRead(int fd, size_t count, off_t offset) {
    if (gFailFile == nullptr) return false;
    char path[4096];
    if (!PathOf(fd, path, sizeof path) || std::strcmp(path, gFailFile) != 0) return false;
    if (offset < 0) {
        const int saved = errno;
        offset = lseek(fd, 0, SEEK_CUR);
        errno = saved;
    }
    return offset + static_cast<off_t>(count) > gFailFrom;
}

} // namespace

extern "C" {

ssize_t read(int fd, void* buf, size_t count) {
    if (gRead == nullptr) gRead = Next<TRead>("read");
    BeforeRead(fd, -1);
    if (FailsRead(fd, count, -1)) {
        errno = EIO;
        return -1;
    }
    return gRead(fd, buf, count);
}

ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
    if (gPread == nullptr) gPread = Next<TPread>("pread");
    BeforeRead(fd, offset);
    if (FailsRead(fd, count, offset)) {
        errno = EIO;
        return -1;
    }
    return gPread(fd, buf, count, offset);
}

ssize_t write(int fd, const void* buf, size_t count) {
    if (gWrite == nullptr) gWrite = Next<TWrite>("write");
    BeforeWrite(fd);
    return gWrite(fd, buf, count);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    if (gPwrite == nullptr) gPwrite = Next<TPwrite>("pwrite");
    BeforeWrite(fd);
    return gPwrite(fd, buf, count, offset);
}

} // extern "C"
