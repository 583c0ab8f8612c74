// bench-time: runs one command and records its wall time and peak memory
// (bench-time RESULT [-C DIR] COMMAND ARGS...; RESULT gets "seconds max-rss-KiB status").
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
    int First = 2;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    if (argc > 3 && std::string_view(argv[2]) == "-C") {
        posix_spawn_file_actions_addchdir_np(&Actions, argv[3]);
        First = 4;
    }
    if (argc <= First) {
        std::fprintf(stderr, "usage: bench-time RESULT [-C DIR] COMMAND ARGS...\n");
        return 2;
    }
    // posix_spawn starts the command without a copy of this process, so the peak memory
    // recorded is the command's alone.
    const auto Start = std::chrono::steady_clock::now();
    pid_t Pid = 0;
    const int Err = posix_spawnp(&Pid, argv[First], &Actions, nullptr, argv + First, environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Err != 0) {
        std::fprintf(stderr, "bench-time: cannot run %s: %s\n", argv[First], std::strerror(Err));
        return 1;
    }
    int Status = 0;
    rusage Usage{};
    while (wait4(Pid, &Status, 0, &Usage) < 0) {
        if (errno != EINTR) {
            std::perror("bench-time: wait");
            return 1;
        }
    }
    const std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Start;
    const int Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    std::FILE* Out = std::fopen(argv[1], "w");
    if (Out == nullptr) {
        std::perror("bench-time: result file");
        return 1;
    }
    std::fprintf(Out, "%.6f %ld %d\n", Elapsed.count(), Usage.ru_maxrss, Code);
    return std::fclose(Out) == 0 ? 0 : 1;
}
