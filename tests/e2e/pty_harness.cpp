// The pseudo-terminal harness: forkpty, output filtered into libvterm, bounded waits.
#include "pty_harness.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

// Runs a program as a child on its own terminal and lets tests type to it and look at its screen.
// What the child writes is kept raw, then stripped of sync marks, then interpreted by an in-memory
// terminal emulator whose cells and properties the queries read. Nothing reads in the background:
// output advances only while a wait or a query pumps it. Input bytes are counted as they are sent,
// and a mark carries the count the program reports back, so comparing the two tells when it has
// caught up. One wait loop with a deadline serves all the waits, each with its own condition.
extern char** environ;

namespace merk::test {

namespace {

using TClock = std::chrono::steady_clock;

// A mark is this prefix, a decimal number and the usual end of an OSC sequence, BEL or ESC
// backslash.
constexpr std::string_view kMarkPrefix = "\x1b]7770;sync;";

// Appends one code point in one to four bytes, by its size. U+2550, the double line of a frame,
// takes the third branch: E2, 95, 90.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// ANSI colour numbers (red 1, blue 4) to PC ones (blue 1, red 4).
int PcColor(int ansi) {
    // Bits 1 and 3 (green and bright) stay, bits 0 and 2 change places: ANSI 3 (yellow) becomes 6,
    // ANSI 12 (bright blue) becomes 9.
    return (ansi & 0x0A) | ((ansi & 1) << 2) | ((ansi & 4) >> 2);
}

// Gives a PC colour of 0 to 15, or -1 for a colour outside the sixteen, such as an RGB one.
int ColorOf(const VTermColor& c, bool foreground) {
    // The default colours are asked for first and count as light grey (7) on black (0).
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
        return foreground ? 7 : 0;
    if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) return PcColor(c.indexed.idx);
    return -1;
}

// The cells [from, to) of row `y` as UTF-8, " " for an empty cell.
std::string CellsText(VTermScreen* vs, int y, int from, int to) {
    std::string out;
    for (int x = from; x < to; ++x) {
        VTermScreenCell c{};
        vterm_screen_get_cell(vs, VTermPos{y, x}, &c);
        // The right half of a wide character (libvterm marks it either way).
        if (c.width == 0 || c.chars[0] == static_cast<std::uint32_t>(-1)) continue;
        if (c.chars[0] == 0) out.push_back(' ');
        // A cell can hold a base character and combining ones; a zero ends the list unless the
        // array is full.
        for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && c.chars[k] != 0; ++k)
            AppendUtf8(out, c.chars[k]);
    }
    return out;
}

TPtyModes ModesOf(const termios& t) {
    TPtyModes m;
    m.Input = t.c_iflag;
    m.Output = t.c_oflag;
    m.Control = t.c_cflag;
    m.Local = t.c_lflag;
    // The length is given because the control characters may include zero bytes, at which a plain
    // C string would end.
    m.Chars.assign(reinterpret_cast<const char*>(t.c_cc), sizeof t.c_cc);
    return m;
}

} // namespace

// The modes a fresh pseudo-terminal has before a program touches it, as a base for comparison with
// Modes(). Default-constructed modes come back when no terminal can be opened or read.
TPtyModes NewPtyModes() {
    int master = -1;
    int slave = -1;
    termios t{};
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    // The result is kept so that both descriptors are closed on failure as well.
    const bool read = tcgetattr(slave, &t) == 0;
    close(slave);
    close(master);
    return read ? ModesOf(t) : TPtyModes{};
}

// Takes output in pieces of any size and returns what the emulator should see. A sequence cut off
// at the end of a piece is held and put before the next one: "ab" and a lone ESC return "ab", and
// the ESC waits.
std::string TOutputFilter::Feed(std::string_view data) {
    std::string in = Held_ + std::string(data);
    Held_.clear();
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        std::size_t esc = in.find('\x1b', i);
        if (esc == std::string::npos) {
            out.append(in, i, std::string::npos);
            break;
        }
        out.append(in, i, esc - i);
        i = esc;
        if (i + 1 >= in.size()) {
            Held_ = in.substr(i);
            break;
        }
        if (in[i + 1] == ']') { // OSC, ended by BEL or ESC backslash
            // Whichever terminator comes first ends the sequence. npos is the largest value, so a
            // terminator that is not found loses in min(), and both missing leaves npos: the
            // sequence is incomplete.
            std::size_t bel = in.find('\x07', i);
            std::size_t st = in.find("\x1b\\", i + 1);
            std::size_t end = std::min(bel == std::string::npos ? bel : bel + 1,
                                       st == std::string::npos ? st : st + 2);
            if (end == std::string::npos) {
                Held_ = in.substr(i);
                break;
            }
            std::string_view osc(in.data() + i, end - i);
            if (osc.substr(0, kMarkPrefix.size()) == kMarkPrefix) {
                std::uint64_t n = 0;
                // Only digits count, which skips the terminator still at the end of `osc`. The new
                // number replaces the old one; it is a running total, not an increment.
                for (char c : osc.substr(kMarkPrefix.size()))
                    if (c >= '0' && c <= '9') n = n * 10 + static_cast<std::uint64_t>(c - '0');
                Acknowledged = n;
                SawMark = true;
            } else {
                // Other OSC sequences, such as a window title, pass through whole.
                out.append(osc);
            }
            i = end;
            continue;
        }
        // A private mode sequence. When the data ends right after "ESC [", this test fails and the
        // branch for other control sequences holds it back.
        if (in[i + 1] == '[' && i + 2 < in.size() && in[i + 2] == '?') {
            std::size_t j = i + 3;
            while (j < in.size() && ((in[j] >= '0' && in[j] <= '9') || in[j] == ';'))
                ++j;
            if (j >= in.size()) {
                Held_ = in.substr(i);
                break;
            }
            if (in[j] == 'h' || in[j] == 'l') {
                const std::string_view mode(in.data() + i + 3, j - i - 3);
                // Remembered for the moment the alternate screen is left, when it is sent again.
                if (mode == "25") CursorOn_ = in[j] == 'h';
                if (mode == "1049" && in[j] == 'l') {
                    // libvterm gives the cursor back the visibility it had when ESC 7 saved
                    // it; a terminal keeps what ?25 said last.
                    out.append(in, i, j + 1 - i);
                    out += CursorOn_ ? "\x1b[?25h" : "\x1b[?25l";
                    i = j + 1;
                    continue;
                }
            }
            // A list of modes is split so that each reaches the emulator in a sequence of its own:
            // "ESC[?1000;1006h" becomes "ESC[?1000h" and "ESC[?1006h". With no semicolon, find()
            // gives npos, which is not below j.
            if ((in[j] == 'h' || in[j] == 'l') && in.find(';', i) < j) {
                std::string_view params(in.data() + i + 3, j - i - 3);
                std::size_t k = 0;
                while (k <= params.size()) {
                    std::size_t semi = params.find(';', k);
                    if (semi == std::string_view::npos) semi = params.size();
                    out += "\x1b[?";
                    out.append(params.substr(k, semi - k));
                    out.push_back(in[j]);
                    // After the last parameter this is one past the size, which ends the loop.
                    k = semi + 1;
                }
                i = j + 1;
                continue;
            }
        } else if (in[i + 1] == '[') {
            // Hold back any other control sequence that is not complete yet.
            std::size_t j = i + 2;
            // Parameter and intermediate bytes lie in 0x20 to 0x3F; the first byte outside that
            // range ends the sequence.
            while (j < in.size() && static_cast<unsigned char>(in[j]) >= 0x20 &&
                   static_cast<unsigned char>(in[j]) <= 0x3F)
                ++j;
            if (j >= in.size()) {
                Held_ = in.substr(i);
                break;
            }
        }
        // Only the ESC is copied here; the rest of the sequence holds no ESC and goes out as
        // ordinary text in the next round.
        out.push_back(in[i]);
        ++i;
    }
    return out;
}

namespace keys {
// Alt with a letter is sent as ESC and the letter in one piece, the way terminals commonly send a
// meta key.
std::string Alt(char letter) {
    return std::string("\x1b") + letter;
}
} // namespace keys

// The child, its terminal and the emulator, with what the callbacks last reported. The emulator
// holds this object's address, so it must stay where it was allocated.
struct TPtyProgram::TImpl {
    TPtyOptions Options;
    pid_t Pid = -1;
    int Master = -1;
    // -1 until the child has been reaped, then its exit code, or 128 plus the signal that ended
    // it.
    int Status = -1;
    VTerm* Vt = nullptr;
    VTermScreen* Vs = nullptr;
    // All bytes read from the program, unfiltered, sync marks included.
    std::string Raw;
    TOutputFilter Filter;
    // Input bytes the program is expected to acknowledge; WaitForSync compares it with the
    // filter's number.
    std::uint64_t Sent = 0;
    bool Alt = false;
    // The emulator's mouse mode; 0 means that the program has not asked for mouse reports.
    int Mouse = 0;
    bool CursorShown = true;
    VTermPos CursorPos{0, 0};

    ~TImpl() {
        // Only a child not yet reaped is killed, since its number may belong to another process
        // afterwards. The wait leaves no zombie behind.
        if (Pid > 0 && Status < 0) {
            ::kill(Pid, SIGKILL);
            int st = 0;
            waitpid(Pid, &st, 0);
        }
        if (Master >= 0) close(Master);
        if (Vt != nullptr) vterm_free(Vt);
    }

    // Called from within vterm_input_write, so these fields change only while output is pumped.
    static int OnProp(VTermProp prop, VTermValue* val, void* user) {
        auto* self = static_cast<TImpl*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) self->Alt = val->boolean != 0;
        if (prop == VTERM_PROP_MOUSE) self->Mouse = val->number;
        if (prop == VTERM_PROP_CURSORVISIBLE) self->CursorShown = val->boolean != 0;
        return 1;
    }
    static int OnCursor(VTermPos pos, VTermPos, int, void* user) {
        static_cast<TImpl*>(user)->CursorPos = pos;
        return 1;
    }
    // Answers of the emulator (to status queries) go back to the program as input.
    static void OnOutput(const char* bytes, std::size_t len, void* user) {
        auto* self = static_cast<TImpl*>(user);
        // These bytes go through the same count as keys, because the program reads them from the
        // same input.
        self->WriteInput(std::string_view(bytes, len));
    }

    void WriteInput(std::string_view bytes) {
        for (char c : bytes)
            if (c != '\x03' && c != '\x1a' && c != '\x1c') ++Sent;
        while (!bytes.empty()) {
            ssize_t n = ::write(Master, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                // The descriptor does not block, so a full input queue shows up here; wait up to
                // 100 ms for room and try again.
                if (errno == EAGAIN) {
                    pollfd p{Master, POLLOUT, 0};
                    poll(&p, 1, 100);
                    continue;
                }
                return;
            }
            // A write may take only part of the bytes; the loop goes on with the rest.
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Reads what is there, waiting at most `ms`. False once the program's side is closed.
    bool Pump(int ms) {
        if (Master < 0) return false;
        pollfd p{Master, POLLIN, 0};
        int r = poll(&p, 1, ms);
        // Nothing arrived in time, which is not the end of the output.
        if (r <= 0) return true;
        char buf[65536];
        ssize_t n = ::read(Master, buf, sizeof buf);
        if (n > 0) {
            // Stored before filtering, so that Output() and WaitForOutput see the marks too.
            Raw.append(buf, static_cast<std::size_t>(n));
            std::string out = Filter.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
            if (!out.empty()) vterm_input_write(Vt, out.data(), out.size());
            return true;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
        // On Linux the read fails with EIO once no process holds the program's side open any more.
        return false;
    }

    void Drain() {
        // Pump also returns true when there was nothing to read, so HasData is what ends this
        // loop.
        while (Pump(0) && HasData()) {
        }
    }
    bool HasData() const {
        pollfd p{Master, POLLIN, 0};
        return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
    }

    void Reap() {
        if (Pid <= 0 || Status >= 0) return;
        int st = 0;
        // Without blocking. Death by SIGKILL (9) gives 137, as in a shell.
        if (waitpid(Pid, &st, WNOHANG) == Pid)
            Status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }

    // Takes in all waiting output, then tests the condition, until it holds or the time is up. A
    // negative timeout means the one from the options; with 0 the condition is still tested once.
    template <typename Pred> bool WaitUntil(Pred pred, int timeoutMs) {
        if (timeoutMs < 0) timeoutMs = Options.TimeoutMs;
        auto end = TClock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            Drain();
            if (pred()) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now());
            if (left.count() <= 0) return false;
            // Waits in slices of at most 50 ms, because some conditions, such as the child's exit,
            // can come true without any output.
            if (!Pump(static_cast<int>(std::min<long>(left.count(), 50)))) {
                Reap();
                // The child is gone and its output is finished, so one last test decides.
                if (Status >= 0) return pred();
                // With the terminal closed Pump returns at once; the pause keeps the loop from
                // spinning until the child can be reaped.
                usleep(10000);
            }
        }
    }

    std::string RowText(int y, int from = 0, int width = -1) {
        // Counts in cells and stops at the right edge: 11 cells from column 75 of an 80-column
        // screen give 5.
        int to = width < 0 ? Options.Width : std::min(Options.Width, from + width);
        return CellsText(Vs, y, from, to);
    }

    // Searches row by row, so text that wraps onto the next row is not found.
    bool Shows(std::string_view text) {
        for (int y = 0; y < Options.Height; ++y)
            if (RowText(y).find(text) != std::string::npos) return true;
        return false;
    }

    bool SendMouse(int x, int y, int button, char final, bool motion) {
        // A program that has not turned mouse reports on would take the sequence for keys.
        if (!WaitUntil([this] { return Mouse != 0; }, -1)) return false;
        // The SGR form, counted from 1, with 32 added for motion: button 0 at (3, 0) gives
        // "ESC[<0;4;1M" when pressed and the same with "m" when released.
        std::string seq = "\x1b[<" + std::to_string(button + (motion ? 32 : 0)) + ";" +
                          std::to_string(x + 1) + ";" + std::to_string(y + 1) + final;
        WriteInput(seq);
        return true;
    }
};

// Sets up the emulator first, then the child's environment and arguments, and forks last. A failed
// fork leaves Pid at -1, which Started() reports.
TPtyProgram::TPtyProgram(const std::string& path, const std::vector<std::string>& args,
                         TPtyOptions options)
    : I_(std::make_unique<TImpl>()) {
    I_->Options = std::move(options);
    const TPtyOptions& o = I_->Options;
    I_->Vt = vterm_new(o.Height, o.Width);
    vterm_set_utf8(I_->Vt, 1);
    I_->Vs = vterm_obtain_screen(I_->Vt);
    vterm_screen_enable_altscreen(I_->Vs, 1);
    // Static because libvterm keeps the pointer, not a copy.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks cb{};
        cb.settermprop = &TImpl::OnProp;
        cb.movecursor = &TImpl::OnCursor;
        return cb;
    }();
    vterm_screen_set_callbacks(I_->Vs, &callbacks, I_.get());
    vterm_output_set_callback(I_->Vt, &TImpl::OnOutput, I_.get());
    vterm_screen_reset(I_->Vs, 1);

    // The child's environment and arguments are prepared before the fork.
    std::vector<std::pair<std::string, std::string>> env = {
        {"TERM", o.Term},        {"LC_ALL", "C.UTF-8"}, {"LANG", "C.UTF-8"}, {"ESCDELAY", "25"},
        {"MERK_TEST_SYNC", "1"}, {"LINES", ""},         {"COLUMNS", ""},
    };
    // The caller's entries come last so that they override the ones above.
    env.insert(env.end(), o.Env.begin(), o.Env.end());
    // A later entry of the same name wins; the rest of the test's environment is kept.
    std::vector<std::pair<std::string, std::string>> merged;
    for (const auto& entry : env) {
        bool found = false;
        for (auto& m : merged)
            if (m.first == entry.first) m.second = entry.second, found = true;
        if (!found) merged.push_back(entry);
    }
    std::vector<std::string> envStrings;
    // An inherited variable named in `merged` is dropped even when its new value is empty; as
    // empty values are not added below either, an empty value unsets the variable. LINES and
    // COLUMNS go this way, so they cannot override the window size.
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view entry(*e);
        std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& m : merged)
            replaced = replaced || m.first == name;
        if (!replaced) envStrings.emplace_back(entry);
    }
    for (const auto& [name, value] : merged)
        if (!value.empty()) envStrings.push_back(name + "=" + value);
    // These pointers lead into `envStrings`, which must not change from here until execve; the
    // same holds for `argv` and `argStrings`.
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{path};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(o.Height);
    ws.ws_col = static_cast<unsigned short>(o.Width);
    pid_t pid = forkpty(&I_->Master, nullptr, nullptr, &ws);
    if (pid < 0) return;
    if (pid == 0) {
        // _exit skips the destructors and output buffers copied from the test process. WaitForExit
        // then gives 126 for a bad directory and 127 for a program that could not be run.
        if (!o.WorkDir.empty() && chdir(o.WorkDir.c_str()) != 0) _exit(126);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    I_->Pid = pid;
    // Pump and WriteInput rely on this: neither may hang in a read or write past its caller's
    // deadline.
    fcntl(I_->Master, F_SETFL, fcntl(I_->Master, F_GETFL) | O_NONBLOCK);
}

// Defined here, where TImpl is complete, as the unique_ptr needs to delete it.
TPtyProgram::~TPtyProgram() = default;

bool TPtyProgram::Started() const {
    // Tells only that the fork succeeded; a program that could not be executed shows up as exit
    // code 127.
    return I_->Pid > 0;
}
int TPtyProgram::Pid() const {
    return I_->Pid;
}

void TPtyProgram::Send(std::string_view bytes) {
    I_->WriteInput(bytes);
}

bool TPtyProgram::MouseDown(int x, int y, int button) {
    return I_->SendMouse(x, y, button, 'M', false);
}
bool TPtyProgram::MouseUp(int x, int y, int button) {
    return I_->SendMouse(x, y, button, 'm', false);
}
bool TPtyProgram::MouseMove(int x, int y, int button) {
    return I_->SendMouse(x, y, button, 'M', true);
}
// Press and release go out without waiting for the program in between. False when mouse reporting
// does not come on in time.
bool TPtyProgram::Click(int x, int y, int button) {
    return MouseDown(x, y, button) && MouseUp(x, y, button);
}

bool TPtyProgram::WaitForText(std::string_view text, int timeoutMs) {
    return I_->WaitUntil([&] { return I_->Shows(text); }, timeoutMs);
}

// Also true at once when the text has not appeared yet, so wait for it, or for a sync, beforehand.
bool TPtyProgram::WaitForNoText(std::string_view text, int timeoutMs) {
    return I_->WaitUntil([&] { return !I_->Shows(text); }, timeoutMs);
}

bool TPtyProgram::WaitForTextInRow(int y, std::string_view text, int timeoutMs) {
    return I_->WaitUntil([&] { return I_->RowText(y).find(text) != std::string::npos; }, timeoutMs);
}

bool TPtyProgram::WaitForSync(int timeoutMs) {
    // A mark must have been seen: with nothing sent yet, 0 >= 0 would hold before the program had
    // drawn anything. After "Kim" and Tab, 4 bytes, an acknowledged 3 is not enough.
    return I_->WaitUntil([&] { return I_->Filter.SawMark && I_->Filter.Acknowledged >= I_->Sent; },
                         timeoutMs);
}

bool TPtyProgram::WaitForMouseMode(int timeoutMs) {
    return I_->WaitUntil([&] { return I_->Mouse != 0; }, timeoutMs);
}

// Searches the raw bytes from offset `from`; the size of Output() taken earlier leaves out older
// matches.
bool TPtyProgram::WaitForOutput(std::string_view bytes, std::size_t from, int timeoutMs) {
    return I_->WaitUntil([&] { return I_->Raw.find(bytes, from) != std::string::npos; }, timeoutMs);
}

// Returns the exit status as Reap forms it, or -1 when the time ran out.
int TPtyProgram::WaitForExit(int timeoutMs) {
    I_->WaitUntil(
        [&] {
            I_->Reap();
            return I_->Status >= 0;
        },
        timeoutMs);
    // The last bytes, such as those that restore the terminal, may still be unread when the child
    // is reaped.
    if (I_->Status >= 0) I_->Drain();
    return I_->Status;
}

bool TPtyProgram::WaitForStop(int timeoutMs) {
    bool stopped = false;
    I_->WaitUntil(
        [&] {
            if (I_->Pid <= 0 || I_->Status >= 0) return true;
            int st = 0;
            // WUNTRACED reports a stopped child as well as an ended one.
            if (waitpid(I_->Pid, &st, WNOHANG | WUNTRACED) == I_->Pid) {
                if (WIFSTOPPED(st)) return stopped = true;
                // The end of a child is reported only once, so it must be recorded here or
                // WaitForExit would never learn of it.
                I_->Status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                return true;
            }
            return false;
        },
        timeoutMs);
    return stopped;
}

bool TPtyProgram::WaitForPendingInput(int bytes, int timeoutMs) {
    // The program's side of the terminal, opened anew: its queue of input is the one the
    // program reads.
    const int slave = ::open(ptsname(I_->Master), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) return false;
    const bool queued = I_->WaitUntil(
        [&] {
            int pending = -1;
            return ioctl(slave, FIONREAD, &pending) == 0 && pending >= bytes;
        },
        timeoutMs);
    // While this descriptor is open, the terminal would not count as closed when the program ends.
    close(slave);
    return queued;
}

void TPtyProgram::Kill(int signal) {
    if (I_->Pid > 0 && I_->Status < 0) ::kill(I_->Pid, signal);
}

std::string TPtyProgram::Row(int y) {
    I_->Drain();
    return I_->RowText(y);
}

// The emulator and the options change before the ioctl, which signals SIGWINCH to the program, so
// that its redraw meets a screen of the new size.
void TPtyProgram::Resize(int width, int height) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(height);
    ws.ws_col = static_cast<unsigned short>(width);
    I_->Options.Width = width;
    I_->Options.Height = height;
    vterm_set_size(I_->Vt, height, width);
    ioctl(I_->Master, TIOCSWINSZ, &ws);
}

std::string TPtyProgram::Text(int x, int y, int width) {
    I_->Drain();
    return I_->RowText(y, x, width);
}

std::string TPtyProgram::Screen() {
    I_->Drain();
    std::string out;
    for (int y = 0; y < I_->Options.Height; ++y) {
        std::string row = I_->RowText(y);
        // For a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is
        // erased.
        row.erase(row.find_last_not_of(' ') + 1);
        out += row + "\n";
    }
    return out;
}

TPtyCell TPtyProgram::Cell(int x, int y) {
    I_->Drain();
    VTermScreenCell c{};
    vterm_screen_get_cell(I_->Vs, VTermPos{y, x}, &c);
    TPtyCell cell;
    cell.Text.clear();
    if (c.chars[0] == 0) cell.Text = " ";
    for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && c.chars[k] != 0; ++k)
        AppendUtf8(cell.Text, c.chars[k]);
    // Colours are reported as set; reverse video is a separate flag and does not swap them here.
    cell.Fg = ColorOf(c.fg, true);
    cell.Bg = ColorOf(c.bg, false);
    cell.Bold = c.attrs.bold != 0;
    cell.Reverse = c.attrs.reverse != 0;
    cell.Underline = c.attrs.underline != 0;
    return cell;
}

// Whether the terminal is in line mode with echo, as a shell's user would expect it; both flags
// must be on.
bool TPtyProgram::LineModes() {
    termios t{};
    if (tcgetattr(I_->Master, &t) != 0) return false;
    return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
}
TPtyModes TPtyProgram::Modes() {
    termios t{};
    if (tcgetattr(I_->Master, &t) != 0) return {};
    return ModesOf(t);
}
bool TPtyProgram::AltScreen() {
    I_->Drain();
    return I_->Alt;
}
bool TPtyProgram::MouseReporting() {
    I_->Drain();
    return I_->Mouse != 0;
}
bool TPtyProgram::CursorVisible() {
    I_->Drain();
    return I_->CursorShown;
}
std::pair<int, int> TPtyProgram::Cursor() {
    I_->Drain();
    // Column first, to match the (x, y) order of the other calls.
    return {I_->CursorPos.col, I_->CursorPos.row};
}

// Does not read from the terminal: it holds what earlier waits and queries took in, and the string
// behind the reference grows with later ones.
const std::string& TPtyProgram::Output() const {
    return I_->Raw;
}

// Plays recorded output into a fresh emulator and notes the chosen cells after each `mark`, and
// once more for what follows the last one. With mark "M", "aMbM" and "aMb" both give two entries.
std::vector<std::string> ReplayText(std::string_view output, std::string_view mark, int x, int y,
                                    int cells, int width, int height) {
    VTerm* vt = vterm_new(height, width);
    vterm_set_utf8(vt, 1);
    VTermScreen* vs = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(vs, 1);
    vterm_screen_reset(vs, 1);
    // The emulator's answers to queries go nowhere: a replay sends nothing to the program.
    vterm_output_set_callback(
        vt, [](const char*, std::size_t, void*) {}, nullptr);
    TOutputFilter filter;
    std::vector<std::string> shown;
    const int to = std::min(width, x + cells);
    for (std::size_t at = 0; at < output.size();) {
        // An empty mark would be found at `at` itself and the loop would not advance; it means one
        // entry for the whole output.
        const std::size_t found = mark.empty() ? std::string_view::npos : output.find(mark, at);
        const std::size_t end =
            found == std::string_view::npos ? output.size() : found + mark.size();
        // One filter serves all pieces, so a sequence cut by a piece's end is completed by the
        // next.
        const std::string out = filter.Feed(output.substr(at, end - at));
        if (!out.empty()) vterm_input_write(vt, out.data(), out.size());
        shown.push_back(CellsText(vs, y, x, to));
        at = end;
    }
    // The loop did not run; the caller still gets one entry, the blank cells.
    if (output.empty()) shown.push_back(CellsText(vs, y, x, to));
    vterm_free(vt);
    return shown;
}

} // namespace merk::test
