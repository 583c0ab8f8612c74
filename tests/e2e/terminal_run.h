// The program run with its standard output and standard error on one pseudo-terminal, and all
// it wrote there, for the tests of what a terminal is shown; and reading a descriptor whole.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <stdlib.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace merk::test {

// All that can be read from `fd` until its end (or a failure: a closed terminal reads EIO).
inline std::string ReadAll(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

struct TTerminalRun {
    int Status = -1;   // the exit status, or 128 and the signal that ended it
    std::string Shown; // every byte written to the terminal, its line ends CR LF
};

// Runs `program` with `args` on a fresh pseudo-terminal of `columns` columns (0: as it opens);
// `inChild` runs in the child before the program starts (its directory, its environment,
// its standard output elsewhere). Reads until the terminal closes.
inline TTerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                                  const std::function<void()>& inChild = {},
                                  unsigned short columns = 0) {
    TTerminalRun run;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
    if (columns > 0) {
        winsize ws{};
        ws.ws_row = 24;
        ws.ws_col = columns;
        if (ioctl(master, TIOCSWINSZ, &ws) != 0) return run;
    }
    const std::string slaveName = ptsname(master);
    const pid_t pid = fork();
    if (pid == 0) {
        const int slave = open(slaveName.c_str(), O_RDWR);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        if (inChild) inChild();
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(121);
    }
    run.Shown = ReadAll(master); // ends with EIO once the program has ended
    int st = 0;
    waitpid(pid, &st, 0);
    close(master);
    run.Status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return run;
}

} // namespace merk::test
