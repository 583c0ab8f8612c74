// Runs a program in a pseudo-terminal whose output feeds a terminal emulator (libvterm),
// so that tests send keys and mouse clicks and look at the cells the user would see.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace merk::test {

struct TPtyOptions {
    std::string Term = "xterm-256color";
    int Width = 80;
    int Height = 25;
    // Set in the program's environment after the defaults (LC_ALL=C.UTF-8, ESCDELAY=25,
    // MERK_TEST_SYNC=1, TERM; LINES and COLUMNS removed). An empty value removes the name.
    std::vector<std::pair<std::string, std::string>> Env;
    std::string WorkDir; // empty: the test's own
    // The default wait of the Wait... calls, in milliseconds: only a bound for a hang, long
    // enough for a loaded machine.
    int TimeoutMs = 30000;
};

// One cell as the emulator shows it. Colours are PC text colours (blue 1, red 4); the
// terminal's default colours count as light grey (7) on black (0).
struct TPtyCell {
    std::string Text; // UTF-8, " " for an empty cell
    int Fg = 7;
    int Bg = 0;
    bool Bold = false;
    bool Reverse = false;
    bool Underline = false;
    // The foreground as the user sees it on an 8-colour terminal: bold lifts 0-7 to 8-15.
    int ShownFg() const { return Bold && Fg < 8 ? Fg + 8 : Fg; }
};

// The modes of the terminal's line discipline (termios): flags and control characters.
struct TPtyModes {
    unsigned Input = 0;
    unsigned Output = 0;
    unsigned Control = 0;
    unsigned Local = 0;
    std::string Chars;
    bool operator==(const TPtyModes&) const = default;
};

// The modes a new pseudo-terminal has: those the program finds when it starts.
TPtyModes NewPtyModes();

// Byte strings of keys as an xterm sends them.
namespace keys {
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kShiftTab = "\x1b[Z";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kPgUp = "\x1b[5~";
inline constexpr std::string_view kPgDn = "\x1b[6~";
inline constexpr std::string_view F1 = "\x1bOP";
inline constexpr std::string_view kF10 = "\x1b[21~";
inline constexpr std::string_view kAltF3 = "\x1b[1;3R";
// Alt with a letter: Esc, then the letter.
std::string Alt(char letter);
} // namespace keys

// What goes from the program to the emulator. libvterm applies only the first parameter
// of a DEC private mode sequence, so "ESC [ ? 1000 ; 1006 h" goes in as one sequence per
// parameter. The program's sync markers (ESC ] 7770 ; sync ; N BEL) are taken out and
// remembered. A sequence cut off at the end of a read is held back for the next one.
class TOutputFilter {
  public:
    std::string Feed(std::string_view data);
    std::uint64_t Acknowledged = 0; // input bytes used, as the last marker said
    bool SawMark = false;

  private:
    std::string Held_;
    bool CursorOn_ = true; // as the last ?25 set it
};

class TPtyProgram {
  public:
    // Starts `path` with `args` in a new pseudo-terminal. Check Started().
    TPtyProgram(const std::string& path, const std::vector<std::string>& args = {},
                TPtyOptions options = {});
    // Kills the program if it still runs.
    ~TPtyProgram();
    TPtyProgram(const TPtyProgram&) = delete;
    TPtyProgram& operator=(const TPtyProgram&) = delete;

    bool Started() const;

    // Sends bytes as typed keys. Ctrl-C, Ctrl-Z and Ctrl-\ become signals in the terminal
    // and never reach the program as input, so WaitForSync does not wait for them.
    void Send(std::string_view bytes);
    // Mouse as SGR reports; they wait until the program has switched mouse reporting on
    // (false when it did not within the time). Columns and rows count from 0; button 0 is
    // the left one, 1 the middle, 2 the right.
    bool MouseDown(int x, int y, int button = 0);
    bool MouseUp(int x, int y, int button = 0);
    bool MouseMove(int x, int y, int button = 0);
    bool Click(int x, int y, int button = 0);

    // Bounded waits (timeoutMs < 0: the options' default), reading the output meanwhile.
    // True when the screen shows `text` somewhere in one row.
    bool WaitForText(std::string_view text, int timeoutMs = -1);
    bool WaitForNoText(std::string_view text, int timeoutMs = -1);
    // True when row `y` shows `text`.
    bool WaitForTextInRow(int y, std::string_view text, int timeoutMs = -1);
    // True when the program has used all input sent so far, flushed its screen and is
    // waiting for more (the program's sync marker).
    bool WaitForSync(int timeoutMs = -1);
    bool WaitForMouseMode(int timeoutMs = -1);
    // True when the raw output from offset `from` on contains `bytes`.
    bool WaitForOutput(std::string_view bytes, std::size_t from = 0, int timeoutMs = -1);
    // The exit status (the exit code, or 128 + the signal); -1 when it still runs.
    int WaitForExit(int timeoutMs = -1);

    // True when the program has stopped (SIGSTOP, as it does itself under the tests' stop
    // library), reading its output meanwhile; false when it ended first.
    bool WaitForStop(int timeoutMs = -1);
    // True when `bytes` bytes of what was sent wait in the terminal for the program to read
    // them: sent bytes reach the terminal's queue shortly after Send returns, not at once.
    bool WaitForPendingInput(int bytes, int timeoutMs = -1);

    void Kill(int signal);
    // A new terminal size, as when the user resizes the window (the program gets SIGWINCH).
    void Resize(int width, int height);
    int Pid() const;

    // What the emulator shows now (after reading what is there).
    std::string Row(int y);
    // `width` cells from (x, y) as UTF-8.
    std::string Text(int x, int y, int width);
    std::string Screen(); // all rows, each ended by "\n", trailing blanks cut
    TPtyCell Cell(int x, int y);
    bool AltScreen();
    bool MouseReporting();
    bool CursorVisible();
    // The terminal's line discipline edits lines and echoes, as the shell left it.
    bool LineModes();
    // All of the line discipline's modes now.
    TPtyModes Modes();
    std::pair<int, int> Cursor(); // column, row

    // Everything the program wrote, unfiltered.
    const std::string& Output() const;

    struct TImpl;

  private:
    std::unique_ptr<TImpl> I_;
};

// Replays `output` (all a program wrote, as Output() keeps it) from its start on an emulator of
// `width` x `height` cells, and gives the `cells` cells from (x, y) as UTF-8 each time the
// replay has just passed an occurrence of `mark`, and once more at the end. A test of what is
// drawn over time reads every state the screen went through this way, however fast the program
// ran; `mark` is a sequence the program sends where an update ends, so that no sample falls
// in the middle of one.
std::vector<std::string> ReplayText(std::string_view output, std::string_view mark, int x, int y,
                                    int cells, int width = 80, int height = 25);

} // namespace merk::test
