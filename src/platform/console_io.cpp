// The program's console on Linux: isatty, names escaped for a terminal, the controlling
// terminal, /proc/self/exe.
#include "platform/console_io.h"

#include "platform/utf8.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>

namespace merk {

// Asks the system about the standard streams, the controlling terminal and the running executable,
// and turns names into text a terminal prints instead of obeying. SafeText walks the bytes once,
// copying plain ones and passing the rest to AppendEscaped; TerminalSafe is the same walk with the
// terminal rules on. Failures come back as false, 0, an empty string or silence.
bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

int StderrColumns() {
    winsize ws{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
    return ws.ws_col;
}

bool StdoutIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

namespace {

// The high four bits pick the first digit and the low four the second: 0x7F gives 7 and 15,
// written \x7f.
void AppendEscaped(std::string& out, std::uint8_t byte) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

} // namespace

std::string SafeText(std::string_view text, bool terminal) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            AppendEscaped(out, byte);
            ++i;
        } else if (byte < 0x80 || !terminal) {
            out += text[i];
            ++i;
        } else {
            // U+0085 is the bytes C2 85 and falls in the refused range, so both bytes are escaped,
            // giving \xc2\x85.
            const TUtf8Char ch = Utf8CharAt(text, i);
            const bool shown = ch.Valid() && (ch.Code < 0x80 || ch.Code > 0x9F);
            for (std::size_t k = 0; k < ch.Length; ++k) {
                if (shown)
                    out += text[i + k];
                else
                    AppendEscaped(out, static_cast<std::uint8_t>(text[i + k]));
            }
            i += ch.Length;
        }
    }
    return out;
}

std::string TerminalSafe(std::string_view text) {
    return SafeText(text, true);
}

void RingBell(int times) {
    if (std::FILE* tty = std::fopen("/dev/tty", "w")) {
        for (int i = 0; i < times; ++i)
            std::fputc('\a', tty);
        // Closing flushes the buffered bells out to the terminal.
        std::fclose(tty);
    }
}

std::string ProgramPath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

} // namespace merk
