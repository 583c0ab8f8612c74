// The ncursesw terminal adapter: full-screen mode, colours, caret, input and restore.
#include "platform/terminal.h"

#include "platform/curses_api.h"
#include "platform/glyph_stand_in.h"
#include "platform/posix_io.h"
#include "platform/runtime.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace merk {

namespace {

constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// Everything the signal handlers touch lives here, filled before the handlers are installed.
struct TRestore {
    std::array<char, 256> Bytes{};
    std::size_t Length = 0;
    termios ShellModes{};
    termios ProgModes{}; // ours: cbreak, no echo, no flow control
    int InFd = -1;
    int OutFd = -1;
};
TRestore gRestore;
std::atomic<bool> gFullScreen{false}; // the terminal shows our screen and needs restoring
std::atomic<bool> gResumed{false};
std::atomic<bool> gResized{false};

// Every signal whose default action ends the process, except the user break (SIGINT,
// SIGTERM), which the run-time layer handles; the real-time ones are added at run time.
constexpr std::array kFatalSignals{
    SIGHUP,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGSEGV, SIGUSR1, SIGUSR2,
    SIGPIPE, SIGALRM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
constexpr int kSignalSlots = 65; // signal numbers 1-64
// Indexed by signal number, with slot 0 unused. OnFatalSignal hands a signal on to the action kept
// here, and RemoveHandlers puts the same actions back.
std::array<struct sigaction, kSignalSlots> gOldFatal{};
std::array<bool, kSignalSlots> gFatalInstalled{};

bool FatalSignal(int sig) {
    // In glibc SIGRTMIN and SIGRTMAX are function calls rather than constants, so this range
    // cannot be part of the constexpr list.
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) return true;
    for (int s : kFatalSignals)
        if (s == sig) return true;
    return false;
}
struct sigaction gOldStop {};
struct sigaction gOldCont {};
struct sigaction gOldWinch {};

TTerminal::TState* gActive = nullptr;
const TCursesApi* gCurses = nullptr; // the library, once the full screen has opened
TExitProc gSavedExit = nullptr;
bool gExitInstalled = false;

// Async-signal-safe: the precomputed bytes and the shell's terminal modes.
void RestoreFromSignal() {
    // The exchange lets one caller through. A fatal signal that follows a stop or a normal end
    // finds the flag cleared and leaves the shell's screen alone.
    if (!gFullScreen.exchange(false)) return;
    WriteAll(gRestore.OutFd, gRestore.Bytes.data(), gRestore.Length);
    tcsetattr(gRestore.InFd, TCSANOW, &gRestore.ShellModes);
}

// Restores the terminal through the emergency hooks, puts the previous action back and lets the
// signal arrive a second time, so the process still ends with the signal's own status or reaches
// an earlier handler. A real bad access has a positive si_code and repeats on return; a SIGSEGV
// sent by kill has si_code 0 and must be raised again.
void OnFatalSignal(int sig, siginfo_t* info, void*) {
    RunEmergencyHooks();
    if (sig > 0 && sig < kSignalSlots) {
        struct sigaction old = gOldFatal[static_cast<std::size_t>(sig)];
        // If the signal were ignored again, its second delivery would be dropped and the program
        // would run on with its screen already given back.
        if (old.sa_handler == SIG_IGN) old.sa_handler = SIG_DFL;
        sigaction(sig, &old, nullptr);
    }
    // A fault repeats by itself when the handler returns and reaches the previous handler
    // with its real details; a sent signal is raised again (it is delivered on return).
    bool fault = (sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE) &&
                 info != nullptr && info->si_code > 0;
    if (!fault) raise(sig);
}

// Gives the terminal back to the shell, then stops the process for real with the default action.
// Execution halts inside raise and goes on from there after SIGCONT. The repaint is left to
// ResumeIfStopped, because ncurses must not be called from a signal handler.
void OnStop(int) {
    // The calls below may change errno, and the interrupted code may be just about to read its
    // own.
    int savedErrno = errno;
    RestoreFromSignal();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction ours {};
    sigaction(SIGTSTP, &dfl, &ours);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    // A signal is blocked while its own handler runs. Without this the raise would stay pending
    // until the handler returned, when our handler is back in place, and the process would not
    // stop here.
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(SIGTSTP);
    // Continued, or never stopped (the kernel does not stop an orphaned process group):
    // the terminal shows the shell's screen either way and is repainted.
    sigaction(SIGTSTP, &ours, nullptr);
    gResumed.store(true);
    errno = savedErrno;
}

// Also covers a stop by SIGSTOP, which cannot be caught, so OnStop has not run and this is the one
// sign that a repaint is needed.
void OnContinue(int) {
    gResumed.store(true);
}
void OnResize(int) {
    gResized.store(true);
}

// Collects the output of tputs while the restore bytes are computed.
std::string* gCollect = nullptr;
// tputs takes a plain function without a context argument, so the target string is reached through
// gCollect.
int Collect(int ch) {
    gCollect->push_back(static_cast<char>(ch));
    return ch;
}

std::string Capability(const char* name) {
    char* value = gCurses->Tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    std::string out;
    gCollect = &out;
    gCurses->Tputs(value, 1, Collect);
    gCollect = nullptr;
    return out;
}

// PC colour numbers (blue 1, red 4) to ANSI ones (red 1, blue 4).
short Ansi(int pc) {
    // Bits 1 and 3 (green and bright) stay, and bits 0 and 2 change places. Yellow, PC 14 (1110),
    // keeps 1010 and gains 0001, which gives ANSI 11 (1011).
    return static_cast<short>((pc & 0x0A) | ((pc & 1) << 2) | ((pc & 4) >> 2));
}

enum class TColorScheme { None, Eight, Sixteen };

// With 8 colours there are 64 combinations but pair 0 cannot be defined: black on black
// takes the slot of magenta on magenta, which shows nothing anyway and becomes black text.
constexpr short kBlackOnBlackPair = 5 * 8 + 5;

// Maps PC colours to an ncurses pair number. With 16 colours the pairs run from 1 to 128: 14 on 1
// is 1 + 16 + 14 = 31. With 8 colours the bright bit is dropped and 7 on 1 is 15; black on black
// gives 45, and magenta on magenta gives 40, the pair of black on magenta. The set-up in
// OpenTerminal and WriteCells must both use this function, or cells would show other colours than
// asked for.
short PairOf(TColorScheme scheme, int fg, int bg) {
    if (scheme == TColorScheme::Sixteen) return static_cast<short>(1 + bg * 16 + fg);
    fg &= 7;
    if (fg == 0 && bg == 0) return kBlackOnBlackPair;
    if (fg == 5 && bg == 5) fg = 0;
    return static_cast<short>(bg * 8 + fg);
}

// What stands for a character the locale cannot show in its cells: a glyph of the system's
// texts looks like itself in ASCII; a name keeps its ASCII and the ellipsis of a cut path,
// and shows "?" for the rest, so that it never reads as another name.
wchar_t StandIn(const TTermCell& c) {
    if ((c.Flags & tsName) == 0) return static_cast<wchar_t>(AsciiLookAlike(c.Ch));
    if (c.Ch < 0x80) return static_cast<wchar_t>(c.Ch);
    return c.Ch == U'…' ? L'~' : L'?';
}

} // namespace

struct TTerminal::TState {
    SCREEN* Screen = nullptr;
    std::FILE* In = nullptr;
    std::FILE* Out = nullptr;
    int InFd = -1;
    int OutFd = -1;
    enum class TPhase { Active, Ended } Phase = TPhase::Active;
    TColorScheme Scheme = TColorScheme::None;
    int ColorCount = 0;
    bool Mouse = false;
    bool Utf8 = true;
    bool Underline = true; // else bold stands for it
    int CursorX = 0;
    int CursorY = 0;
    TCursorShape Cursor = TCursorShape::Hidden;
    std::vector<cchar_t> Row;
    std::string ClearAtEnd; // on a terminal without an alternate screen
    std::string Enter;      // the alternate screen and character set, as when it opened
    std::array<bool, 128> LineDrawing{}; // the letters of the VT100 set the terminal draws

    ~TState() {
        End();
        if (Screen != nullptr) gCurses->Delscreen(Screen);
        if (In != nullptr) std::fclose(In);
        if (Out != nullptr) std::fclose(Out);
    }

    void End() {
        if (Phase != TPhase::Active || Screen == nullptr) return;
        Phase = TPhase::Ended;
        gCurses->SetTerm(Screen);
        if (Mouse) WriteAll(OutFd, kMouseOff, std::strlen(kMouseOff));
        gCurses->Endwin();
        if (!ClearAtEnd.empty()) WriteAll(OutFd, ClearAtEnd.data(), ClearAtEnd.size());
        tcsetattr(InFd, TCSANOW, &gRestore.ShellModes);
        gFullScreen.store(false);
    }

    void ApplyCursor() {
        gCurses->CursSet(Cursor == TCursorShape::Hidden  ? 0
                         : Cursor == TCursorShape::Block ? 2
                                                         : 1);
    }

    // After a stop the terminal shows the shell: our modes and screen are set up again as
    // they were opened, and ncurses repaints all on its next update. ncurses' own way back
    // (endwin, then an update) would leave the normal screen a second time, which puts the
    // cursor back where the program started, save that place again for the end, and reset
    // the palette the user chose. A stop the program's handler did not see (SIGSTOP) left
    // the screen as it was; it is only repainted. SIGTSTP is held meanwhile, so that no stop
    // falls between the flag that says the screen is ours and the bytes that make it so.
    void ResumeIfStopped() {
        if (!gResumed.exchange(false) || Phase != TPhase::Active) return;
        sigset_t block;
        sigset_t old;
        sigemptyset(&block);
        sigaddset(&block, SIGTSTP);
        pthread_sigmask(SIG_BLOCK, &block, &old);
        tcsetattr(InFd, TCSANOW, &gRestore.ProgModes);
        if (!gFullScreen.exchange(true)) {
            WriteAll(OutFd, Enter.data(), Enter.size());
            if (Mouse) WriteAll(OutFd, kMouseOn, std::strlen(kMouseOn));
        }
        gCurses->Clearok(*gCurses->Curscr, TRUE);
        gCurses->Wnoutrefresh(*gCurses->Stdscr);
        gCurses->Doupdate();
        int shape = Cursor == TCursorShape::Hidden ? 1 : 0;
        gCurses->CursSet(shape);
        ApplyCursor();
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    void ResizeIfChanged() {
        if (!gResized.exchange(false)) return;
        winsize ws{};
        if (ioctl(OutFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            gCurses->ResizeTerm(ws.ws_row, ws.ws_col);
        gCurses->Clearok(*gCurses->Curscr, TRUE);
    }
};

namespace {

// Runs in the exit chain. It puts the saved handler back first, so the chain goes on, and ends
// full-screen mode before RunProgram prints its error report, which would otherwise land on the
// program's screen.
void TerminalExit() {
    ExitProc = gSavedExit;
    gExitInstalled = false;
    if (gActive != nullptr) gActive->End();
}

void InstallHandlers() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_sigaction = OnFatalSignal;
    // SA_SIGINFO passes the siginfo_t whose si_code tells a real fault from a sent signal.
    sa.sa_flags = SA_SIGINFO;
    for (int sig = 1; sig < kSignalSlots && sig <= SIGRTMAX; ++sig) {
        if (!FatalSignal(sig)) continue;
        auto i = static_cast<std::size_t>(sig);
        if (sigaction(sig, nullptr, &gOldFatal[i]) != 0) continue;
        // An ignored signal stays ignored; a handler there before runs after ours.
        gFatalInstalled[i] = gOldFatal[i].sa_handler != SIG_IGN;
        if (gFatalInstalled[i]) sigaction(sig, &sa, nullptr);
    }
    struct sigaction plain {};
    sigemptyset(&plain.sa_mask);
    plain.sa_handler = OnStop;
    sigaction(SIGTSTP, &plain, nullptr);
    plain.sa_handler = OnContinue;
    sigaction(SIGCONT, &plain, nullptr);
    plain.sa_handler = OnResize;
    sigaction(SIGWINCH, &plain, nullptr);
}

// ncurses sets handlers of its own for these when they are at their default.
void RestoreJobSignals() {
    sigaction(SIGTSTP, &gOldStop, nullptr);
    sigaction(SIGCONT, &gOldCont, nullptr);
    sigaction(SIGWINCH, &gOldWinch, nullptr);
}

void RemoveHandlers() {
    for (std::size_t i = 0; i < gFatalInstalled.size(); ++i)
        if (gFatalInstalled[i]) sigaction(static_cast<int>(i), &gOldFatal[i], nullptr);
    gFatalInstalled.fill(false);
    RestoreJobSignals();
}

std::string SizeMessage(int width, int height) {
    return "the terminal has " + std::to_string(width) + " x " + std::to_string(height) +
           " cells; at least " + std::to_string(kMinWidth) + " x " + std::to_string(kMinHeight) +
           " are needed";
}

} // namespace

std::unique_ptr<TTerminal> OpenTerminal(std::string& error, int inFd, int outFd) {
    if (gActive != nullptr) {
        error = "the terminal is already open";
        return nullptr;
    }
    if (!isatty(inFd)) {
        error = "standard input is not a terminal";
        return nullptr;
    }
    if (!isatty(outFd)) {
        error = "standard output is not a terminal";
        return nullptr;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        error = "the terminal type is not set (TERM is empty)";
        return nullptr;
    }
    winsize ws{};
    if (ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 &&
        (ws.ws_col < kMinWidth || ws.ws_row < kMinHeight)) {
        error = SizeMessage(ws.ws_col, ws.ws_row);
        return nullptr;
    }

    std::string problem;
    gCurses = LoadCurses(MERK_CURSES_LIBRARY, problem);
    if (gCurses == nullptr) {
        error = problem;
        return nullptr;
    }

    auto s = std::make_unique<TTerminal::TState>();
    s->InFd = inFd;
    s->OutFd = outFd;
    std::setlocale(LC_CTYPE, "");
    s->Utf8 = LocaleIsUtf8();
    if (tcgetattr(inFd, &gRestore.ShellModes) != 0) {
        error = "the terminal modes cannot be read";
        return nullptr;
    }
    int inCopy = dup(inFd);
    int outCopy = dup(outFd);
    s->In = inCopy < 0 ? nullptr : fdopen(inCopy, "r");
    s->Out = outCopy < 0 ? nullptr : fdopen(outCopy, "w");
    if (s->In == nullptr || s->Out == nullptr) {
        if (s->In == nullptr && inCopy >= 0) close(inCopy);
        if (s->Out == nullptr && outCopy >= 0) close(outCopy);
        error = "the terminal cannot be opened";
        return nullptr;
    }

    sigaction(SIGTSTP, nullptr, &gOldStop);
    sigaction(SIGCONT, nullptr, &gOldCont);
    sigaction(SIGWINCH, nullptr, &gOldWinch);
    // Exported LINES and COLUMNS are often stale; the terminal's own size counts.
    gCurses->UseTioctl(TRUE);
    s->Screen = gCurses->Newterm(term, s->Out, s->In);
    if (s->Screen == nullptr) {
        error = std::string("unknown terminal type \"") + term + "\"";
        RestoreJobSignals();
        return nullptr;
    }
    gCurses->SetTerm(s->Screen);
    gFullScreen.store(true);
    gRestore.InFd = inFd;
    gRestore.OutFd = outFd;
    if (Capability("cup").empty() || Capability("clear").empty()) {
        s.reset();
        RestoreJobSignals();
        error = std::string("the terminal type \"") + term +
                "\" cannot move the cursor or clear the screen";
        return nullptr;
    }
    if (*gCurses->Cols < kMinWidth || *gCurses->Lines < kMinHeight) {
        int width = *gCurses->Cols;
        int height = *gCurses->Lines;
        s.reset();
        RestoreJobSignals();
        error = SizeMessage(width, height);
        return nullptr;
    }

    gCurses->Cbreak();
    gCurses->Noecho();
    gCurses->Nonl();
    gCurses->Intrflush(*gCurses->Stdscr, FALSE);
    gCurses->Keypad(*gCurses->Stdscr, FALSE);
    gCurses->Scrollok(*gCurses->Stdscr, FALSE);
    // Ctrl-S and Ctrl-Q are keys here, not flow control: with IXON a Ctrl-S would stop all
    // output, and the program with it in its next write, until a Ctrl-Q. ISIG stays for
    // Ctrl-C and Ctrl-Z. ncurses is told, so that its own restore of these modes keeps them.
    termios modes{};
    if (tcgetattr(inFd, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
        modes.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
        tcsetattr(inFd, TCSANOW, &modes);
    }
    gCurses->DefProgMode();
    tcgetattr(inFd, &gRestore.ProgModes);

    // NO_COLOR: no colour is set up, so no colour code is ever sent; the count still
    // chooses the screen mode.
    const char* noColor = std::getenv("NO_COLOR");
    if (noColor != nullptr && *noColor != '\0') {
        s->ColorCount = std::max(gCurses->Tigetnum("colors"), 0);
    } else if (gCurses->HasColors() && gCurses->StartColor() == OK) {
        if (*gCurses->Colors >= 16 && *gCurses->ColorPairs > 16 * 8) {
            s->Scheme = TColorScheme::Sixteen;
            s->ColorCount = 16;
        } else if (*gCurses->Colors >= 8 && *gCurses->ColorPairs >= 64) {
            s->Scheme = TColorScheme::Eight;
            s->ColorCount = 8;
        }
        int fgCount = s->Scheme == TColorScheme::Sixteen ? 16 : 8;
        for (int bg = 0; s->Scheme != TColorScheme::None && bg < 8; ++bg)
            for (int fg = 0; fg < fgCount; ++fg) {
                if (s->Scheme == TColorScheme::Eight && fg == 5 && bg == 5) continue;
                short pair = PairOf(s->Scheme, fg, bg);
                if (pair != 0) gCurses->InitPair(pair, Ansi(fg), Ansi(bg));
            }
    }
    // The letters terminfo maps in its line-drawing pairs (acsc), as ncurses reads them.
    if (const char* acsc = gCurses->Tigetstr("acsc");
        acsc != nullptr && acsc != reinterpret_cast<char*>(-1) && !Capability("smacs").empty())
        for (std::size_t i = 0; acsc[i] != '\0' && acsc[i + 1] != '\0'; i += 2)
            s->LineDrawing[static_cast<unsigned char>(acsc[i]) & 0x7F] = true;
    s->Mouse = !Capability("kmous").empty();
    s->Underline = !Capability("smul").empty();

    std::string leave;
    if (s->Mouse) leave += kMouseOff;
    leave += Capability("sgr0");
    leave += Capability("cnorm");
    const std::string rmcup = Capability("rmcup");
    leave += rmcup;
    // Without a screen of its own to leave, the last one would stay under the shell's
    // prompt and any report: a clean screen, the cursor at the top left.
    if (rmcup.empty()) {
        s->ClearAtEnd = Capability("clear");
        leave += s->ClearAtEnd;
    }
    s->Enter = Capability("smcup") + Capability("enacs");
    gRestore.Length = std::min(leave.size(), gRestore.Bytes.size());
    std::memcpy(gRestore.Bytes.data(), leave.data(), gRestore.Length);

    gCurses->CursSet(0);
    gCurses->Wnoutrefresh(*gCurses->Stdscr);
    gCurses->Doupdate();
    if (s->Mouse) WriteAll(outFd, kMouseOn, std::strlen(kMouseOn));

    gResumed.store(false);
    gResized.store(false);
    InstallHandlers();
    AddEmergencyHook(RestoreFromSignal);
    if (!gExitInstalled) {
        InstallExitProc(gSavedExit, TerminalExit);
        gExitInstalled = true;
    }
    auto terminal = std::unique_ptr<TTerminal>(new TTerminal(std::move(s)));
    gActive = terminal->S_.get();
    return terminal;
}

TTerminal::TTerminal(std::unique_ptr<TState> state) : S_(std::move(state)) {}

// The screen ends while the signal handlers are still in place, so a signal during the clean-up
// goes through them. They are removed last, which also replaces any job-control handlers ncurses
// had set.
TTerminal::~TTerminal() {
    S_->End();
    RemoveEmergencyHook(RestoreFromSignal);
    gActive = nullptr;
    S_.reset();
    RemoveHandlers();
}

int TTerminal::Width() const {
    return *gCurses->Cols;
}
int TTerminal::Height() const {
    return *gCurses->Lines;
}
int TTerminal::Colors() const {
    return S_->ColorCount;
}
bool TTerminal::HasMouse() const {
    return S_->Mouse;
}

void TTerminal::WriteCells(int x, int y, std::span<const TTermCell> cells) {
    if (S_->Phase != TState::TPhase::Active || y < 0 || y >= *gCurses->Lines || x >= *gCurses->Cols)
        return;
    std::size_t skip = x < 0 ? static_cast<std::size_t>(-x) : 0;
    if (skip >= cells.size()) return;
    cells = cells.subspan(skip);
    x += static_cast<int>(skip);
    std::size_t n = std::min(cells.size(), static_cast<std::size_t>(*gCurses->Cols - x));
    S_->Row.resize(n);
    std::size_t out = 0;
    bool coveredByWide = false;
    for (std::size_t i = 0; i < n; ++i) {
        const TTermCell& c = cells[i];
        // The cell right of a wide character written whole is covered by it.
        if (c.Ch == kWideTail && coveredByWide) {
            coveredByWide = false;
            continue;
        }
        const bool tailFollows = i + 1 < n && cells[i + 1].Ch == kWideTail;
        wchar_t wch[2] = {static_cast<wchar_t>(c.Ch), L'\0'};
        const int width = c.Ch == kWideTail ? -1 : wcwidth(wch[0]);
        coveredByWide = S_->Utf8 && width == 2 && tailFollows;
        attr_t attrs = A_NORMAL;
        if (c.Ch == kWideTail) {
            wch[0] = L' ';
        } else if (!S_->Utf8 && (c.Flags & tsName) == 0 && c.Ch >= 0x80) {
            // The terminal's line-drawing set where terminfo has the glyph, else ASCII.
            const char letter = LineDrawingLetter(c.Ch);
            if (letter != 0 && S_->LineDrawing[static_cast<unsigned char>(letter) & 0x7F]) {
                wch[0] = static_cast<wchar_t>(letter);
                attrs |= A_ALTCHARSET;
            } else {
                wch[0] = StandIn(c);
            }
        } else if (!S_->Utf8 || (width != 1 && !coveredByWide)) {
            wch[0] = StandIn(c);
        }
        short pair = 0;
        if ((c.Flags & tsColor) != 0 && S_->Scheme != TColorScheme::None) {
            pair = PairOf(S_->Scheme, c.Fg & 0x0F, c.Bg & 7);
            if (S_->Scheme == TColorScheme::Eight && (c.Fg & 8) != 0) attrs |= A_BOLD;
        }
        if ((c.Flags & tsBold) != 0) attrs |= A_BOLD;
        if ((c.Flags & tsReverse) != 0) attrs |= A_REVERSE;
        if ((c.Flags & tsUnderline) != 0) attrs |= S_->Underline ? A_UNDERLINE : A_BOLD;
        if ((c.Flags & tsDim) != 0) attrs |= A_DIM;
        gCurses->Setcchar(&S_->Row[out++], wch, attrs, pair, nullptr);
    }
    if (gCurses->Wmove(*gCurses->Stdscr, y, x) != ERR)
        gCurses->WaddWchnstr(*gCurses->Stdscr, S_->Row.data(), static_cast<int>(out));
}

// Remembers the wish; the terminal's cursor changes at the next Flush.
void TTerminal::SetCursor(int x, int y, TCursorShape shape) {
    S_->CursorX = x;
    S_->CursorY = y;
    S_->Cursor = shape;
}

void TTerminal::Flush() {
    S_->ResumeIfStopped();
    if (S_->Phase != TState::TPhase::Active) return;
    S_->ApplyCursor();
    if (S_->Cursor != TCursorShape::Hidden && S_->CursorY >= 0 && S_->CursorY < *gCurses->Lines &&
        S_->CursorX >= 0 && S_->CursorX < *gCurses->Cols)
        gCurses->Wmove(*gCurses->Stdscr, S_->CursorY, S_->CursorX);
    gCurses->Wnoutrefresh(*gCurses->Stdscr);
    gCurses->Doupdate();
}

// Goes straight to the descriptor, past ncurses, so these bytes reach the terminal ahead of cells
// written but not yet flushed.
void TTerminal::WriteControl(std::string_view bytes) {
    if (S_->Phase == TState::TPhase::Active) WriteAll(S_->OutFd, bytes.data(), bytes.size());
}

void TTerminal::Beep() {
    if (S_->Phase == TState::TPhase::Active) gCurses->Beep();
}

// Waits for input, a signal or the timeout; a negative timeout waits without limit. Input is
// appended to `bytes`, which is not cleared first. A pending break is reported but not consumed,
// so it is seen again until CheckBreak acts on it.
TTermInput TTerminal::Read(std::string& bytes, int timeoutMs) {
    // The signals that end a wait are blocked between the look at their flags and the
    // wait itself, so none is lost in between.
    sigset_t block;
    sigset_t old;
    sigemptyset(&block);
    for (int sig : {SIGINT, SIGTERM, SIGWINCH, SIGCONT})
        sigaddset(&block, sig);
    pthread_sigmask(SIG_BLOCK, &block, &old);

    auto flags = [&]() -> std::optional<TTermInput> {
        if (gResumed.load()) {
            S_->ResumeIfStopped();
            return TTermInput::Resumed;
        }
        if (gResized.load()) {
            S_->ResizeIfChanged();
            return TTermInput::Resized;
        }
        if (BreakPending()) return TTermInput::Interrupted;
        return std::nullopt;
    };

    TTermInput result = TTermInput::Timeout;
    if (auto f = flags()) {
        result = *f;
    } else {
        pollfd p{S_->InFd, POLLIN, 0};
        // 1500 ms becomes 1 s and 500000000 ns.
        timespec ts{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
        // ppoll puts the old signal mask in force for the wait alone and in one step with it, so a
        // signal held back until now ends the wait at once.
        int r = ppoll(&p, 1, timeoutMs < 0 ? nullptr : &ts, &old);
        if (r < 0) {
            // The handler has run by now, so the flags tell which signal it was. A failure that
            // set none of them counts as an interruption.
            result = flags().value_or(TTermInput::Interrupted);
        } else if (r > 0) {
            std::array<char, 4096> buf;
            ssize_t n = ::read(S_->InFd, buf.data(), buf.size());
            if (n > 0) {
                bytes.append(buf.data(), static_cast<std::size_t>(n));
                result = TTermInput::Data;
            } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                result = TTermInput::Timeout;
            } else {
                // End of input or a hang-up: nobody can work the program any more.
                RequestBreak();
                result = TTermInput::Closed;
            }
        }
    }
    // Signals held back since the wait are delivered here; their flags are seen by the next call.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return result;
}

// The object stays usable: WriteCells, Flush, Beep and WriteControl do nothing from now on, and
// the signal handlers remain until the destructor.
void TTerminal::EndFullScreen() {
    S_->End();
}

} // namespace merk
