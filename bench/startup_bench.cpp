// bench-startup: the start-up of the program, as the time of a one-record conversion beside
// that of /bin/true (bench-startup RUNS DIR TABLE PROGRAM...). Each round runs /bin/true and
// then every PROGRAM as `PROGRAM -q --merkato TABLE` in DIR, so the programs alternate and a
// change of the shared machine's load falls on all of them alike. Prints, per program, the
// median wall time of its runs, that median over the median of /bin/true, and the median of
// the rounds' own ratios.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

// Wall time of one run in milliseconds, or a negative number when it could not run or failed.
double RunOnce(const std::vector<const char*>& argv, const char* dir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr,
                                const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        std::fprintf(stderr, "bench-startup: cannot run %s: %s\n", argv[0], std::strerror(err));
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench-startup: %s failed (status %d)\n", argv[0], status);
        return -1;
    }
    return elapsed.count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 0;
    if (argc < 5 ||
        std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), runs).ec != std::errc{} ||
        runs < 1) {
        std::fprintf(stderr, "usage: bench-startup RUNS DIR TABLE PROGRAM...\n");
        return 2;
    }
    const char* dir = argv[2];
    const char* table = argv[3];
    std::vector<std::vector<const char*>> commands = {{"/bin/true", nullptr}};
    for (int i = 4; i < argc; ++i)
        commands.push_back({argv[i], "-q", "--merkato", table, nullptr});

    // One warm-up round puts the programs and their libraries into the page cache.
    for (const auto& c : commands)
        if (RunOnce(c, dir) < 0) return 1;
    std::vector<std::vector<double>> times(commands.size());
    std::vector<std::vector<double>> ratios(commands.size());
    for (int r = 0; r < runs; ++r) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const double ms = RunOnce(commands[c], dir);
            if (ms < 0) return 1;
            times[c].push_back(ms);
            if (c > 0) ratios[c].push_back(ms / times[0].back());
        }
    }
    const double truth = Median(times[0]);
    std::printf("%-40s %10s %12s %14s\n", "program (one-record conversion)", "median",
                "÷ /bin/true", "median ratio");
    std::printf("%-40s %8.3f ms %12s %14s\n", "/bin/true", truth, "1.00×", "");
    for (std::size_t c = 1; c < commands.size(); ++c) {
        const double m = Median(times[c]);
        std::printf("%-40s %8.3f ms %11.2f× %13.2f×\n", commands[c][0], m, m / truth,
                    Median(ratios[c]));
    }
    std::printf("%d rounds\n", runs);
    return 0;
}
