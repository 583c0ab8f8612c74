// The program's console on Linux: isatty, the controlling terminal, /proc/self/exe.
#include "platform/console_io.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace merk {

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void RingBell(int times) {
    if (std::FILE* tty = std::fopen("/dev/tty", "w")) {
        for (int i = 0; i < times; ++i)
            std::fputc('\a', tty);
        std::fclose(tty);
    }
}

std::string ProgramPath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

} // namespace merk
