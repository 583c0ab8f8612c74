// The terminal as the screen driver sees it: cells with colours, the caret, input bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace merk {

// Style flags of a terminal cell. Without tsColor the cell is drawn in the terminal's own
// colours, with only the other flags.
enum : std::uint8_t {
    tsColor = 0x01,
    tsBold = 0x02,
    tsReverse = 0x04,
    tsUnderline = 0x08,
    tsDim = 0x10,
    tsName = 0x20, // a character of a name, not a glyph of the system's texts (see TCell)
};

// The cell right of a wide character (two cells wide), which covers it: nothing of its own
// is written there.
constexpr char32_t kWideTail = 0x110000;

// One cell as it goes to the terminal. Colours are PC text colours: `Fg` 0-15, `Bg` 0-7
// (blue is 1, red is 4); the adapter maps them to the terminal's numbering. On a terminal
// with only 8 colours a bright foreground becomes bold plus its base colour.
struct TTermCell {
    char32_t Ch = U' ';
    std::uint8_t Fg = 7;
    std::uint8_t Bg = 0;
    std::uint8_t Flags = 0;
    bool operator==(const TTermCell&) const = default;
};

// The least screen the program needs: a smaller terminal is refused by the terminal, and the
// screen driver never makes its screen smaller. Every layout fits in 24 rows (the largest
// dialog, 21 rows, with the menu line and the status line); at 24 rows the desktop is one
// row shorter than on the PC's 25, and the dialogs keep their sizes and places on it.
constexpr int kMinWidth = 80;
constexpr int kMinHeight = 24;

enum class TCursorShape { Hidden, Underline, Block };

// What a wait for input brought.
enum class TTermInput {
    Timeout,     // nothing within the time
    Data,        // bytes were appended
    Resized,     // the terminal has a new size (Width, Height)
    Resumed,     // the program was continued after a stop; the screen is repainted
    Interrupted, // a signal ended the wait (a user break is pending)
    Closed,      // the input is gone (hang-up); a user break has been requested
};

// A full-screen terminal. The ncurses terminal is the real one; tests use a recording one.
class TTerminalAdapter {
  public:
    virtual ~TTerminalAdapter() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Number of colours the terminal shows (0 when it shows none).
    virtual int Colors() const = 0;
    // True when the terminal reports mouse events.
    virtual bool HasMouse() const = 0;

    // Cells from (x, y) on, in the same row; cut at the right edge.
    virtual void WriteCells(int x, int y, std::span<const TTermCell> cells) = 0;
    virtual void SetCursor(int x, int y, TCursorShape shape) = 0;
    // Sends everything written so far to the terminal.
    virtual void Flush() = 0;
    // Writes a control sequence of our own straight after the last flush (test markers).
    virtual void WriteControl(std::string_view bytes) = 0;
    virtual void Beep() = 0;

    // Waits at most `timeoutMs` (0: just look, negative: no limit) for input and appends
    // what arrived to `bytes`.
    virtual TTermInput Read(std::string& bytes, int timeoutMs) = 0;

    // Gives the terminal back in the state the program found it: mouse reporting off, the
    // primary screen, the shell's modes. Safe to call more than once; later output is dropped.
    virtual void EndFullScreen() = 0;
};

} // namespace merk
