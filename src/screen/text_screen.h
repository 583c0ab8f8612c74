// The text-screen unit: cursor, colours and text output at the cursor, as on a PC screen.
#pragma once

#include "screen/screen_buffer.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

namespace merk::ui {

// PC text colours.
enum : std::uint8_t {
    Black = 0,
    Blue = 1,
    Green = 2,
    Cyan = 3,
    Red = 4,
    Magenta = 5,
    Brown = 6,
    LightGray = 7,
    DarkGray = 8,
    LightBlue = 9,
    LightGreen = 10,
    LightCyan = 11,
    LightRed = 12,
    LightMagenta = 13,
    Yellow = 14,
    White = 15,
    Blink = 128,
};

// Writes into a screen of cells (full-screen mode) or, once the program has left the full
// screen, as plain lines to a stream. Positions count from 1, (column, row). Texts are code
// page 437 bytes; 7 rings the bell, 8 steps back, 13 returns to column 1 and 10 goes to the
// next row, scrolling the screen up at the bottom. A write past the last column wraps.
class TTextScreen {
  public:
    explicit TTextScreen(TScreenBuffer& screen);
    // Line mode: cursor and colours are kept but not shown; the glyphs are UTF-8, or their
    // ASCII look-alikes where the locale is not UTF-8. A failed write ends the
    // program with run-time error 101.
    explicit TTextScreen(std::FILE* lines);

    void GotoXY(int column, int row); // ignored outside the screen
    int WhereX() const { return X_; }
    int WhereY() const { return Y_; }

    void TextColor(int color);      // 0-15, plus Blink
    void TextBackground(int color); // 0-7
    std::uint8_t TextAttr = LightGray;

    void Write(std::string_view text);
    void WriteLn(std::string_view text = {});
    // A name of a file or path (UTF-8), as its characters; cut at the end of the row.
    void WriteName(std::string_view utf8);
    void ClrScr(); // blanks in the current colours, cursor to (1, 1)
    void ClrEol();

    // Called after every output operation (the terminal driver flushes there) and for the
    // bell character.
    void SetFlushHook(std::function<void()> hook) { Flush_ = std::move(hook); }
    // Sends the screen to the terminal now, whatever the flush interval: for long work that
    // runs no event loop, after each step it shows (the terminal driver sets the hook).
    void Update();
    void SetUpdateHook(std::function<void()> hook) { Update_ = std::move(hook); }
    void SetBellHook(std::function<void()> hook) { Bell_ = std::move(hook); }

  private:
    void Put(std::uint8_t ch);
    void LineFeed();
    void Emit(std::string_view bytes);
    void Done();
    int Width() const;
    int Height() const;

    TScreenBuffer* Screen_ = nullptr;
    std::FILE* Lines_ = nullptr;
    int X_ = 1;
    int Y_ = 1;
    std::function<void()> Flush_;
    std::function<void()> Update_;
    std::function<void()> Bell_;
};

// The text screen of the process: the one set last, or else line mode on the standard
// output. The terminal driver sets its own while it is open.
TTextScreen& TextScreen();
void SetTextScreen(TTextScreen* screen);

// For reports that must stay readable after the program has ended: gives the terminal back
// (through the hook the terminal driver sets) and makes TextScreen() write lines to the
// standard output from then on.
void LeaveFullScreen();
void SetLeaveFullScreenHook(std::function<void()> hook);

} // namespace merk::ui
