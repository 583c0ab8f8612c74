// bench-time: runs one command and records its wall time and peak memory
// (bench-time RESULT [-C DIR] COMMAND ARGS...; RESULT gets "seconds max-rss-KiB status
// cpu-seconds", the last user and system time together).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

extern char** environ;

int main(int argc, char** argv) {
    int first = 2;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (argc > 3 && std::string_view(argv[2]) == "-C") {
        posix_spawn_file_actions_addchdir_np(&actions, argv[3]);
        first = 4;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: bench-time RESULT [-C DIR] COMMAND ARGS...\n");
        return 2;
    }
    // posix_spawn starts the command without a copy of this process, so the peak memory
    // recorded is the command's alone.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, argv[first], &actions, nullptr, argv + first, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        std::fprintf(stderr, "bench-time: cannot run %s: %s\n", argv[first], std::strerror(err));
        return 1;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("bench-time: wait");
            return 1;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror("bench-time: result file");
        return 1;
    }
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::fprintf(out, "%.6f %ld %d %.6f\n", elapsed.count(), usage.ru_maxrss, code, cpu);
    return std::fclose(out) == 0 ? 0 : 1;
}
