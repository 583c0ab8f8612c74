// The driver of the framework over a real terminal: flush of changed cells, input events.
#pragma once

#include "platform/terminal_adapter.h"
#include "screen/driver.h"
#include "screen/text_screen.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace merk::ui {

// Black-and-white under NO_COLOR, monochrome on a terminal with fewer than 8 colours.
TScreenMode ChooseScreenMode(int colors, bool noColor);

// How a cell of the screen goes to the terminal in a mode. In colour, the attribute's
// colours; otherwise bold, reverse, underline (monochrome) and dim stand for them, and the
// blink bit, which marks hot letters there, is underline.
TTermCell ToTermCell(TCell cell, TScreenMode mode);

// The mouse as the framework sees it: buttons held, double clicks, repeats while held.
class TMouseTracker {
  public:
    static constexpr int kDoubleClickMs = 400;
    static constexpr int kAutoDelayMs = 400;
    static constexpr int kAutoRepeatMs = 100;

    // Turns a decoded report into the framework's event; false when there is none (a
    // release of one of several buttons held). A press while another button is held is a
    // mouse-down with all buttons held; the release of the last one the mouse-up.
    bool Apply(TEvent& ev, std::int64_t nowMs);
    // While a button is held: the time of the next repeat event.
    bool Held() const { return Buttons_ != 0; }
    std::int64_t NextAutoMs() const { return NextAuto_; }
    TEvent Auto(std::int64_t nowMs);

  private:
    std::uint8_t Buttons_ = 0;
    TPoint Where_;
    std::int64_t NextAuto_ = 0;
    std::int64_t LastDown_ = -1000000;
    std::uint8_t LastDownButtons_ = 0;
    TPoint LastDownWhere_;
};

class TTerminalDriver final : public TDriver {
  public:
    // Milliseconds of a monotonic clock; tests pass their own.
    using TClock = std::function<std::int64_t()>;

    // Takes over an open terminal. The screen is at least 80 x 24 and otherwise the
    // terminal's size. The text screen of this driver becomes the process's TextScreen().
    // ESCDELAY (milliseconds) sets the wait for a lone Esc; MERK_TEST_SYNC=1 makes the
    // driver write a private marker, ESC ] 7770 ; sync ; <bytes of input used so far> BEL,
    // each time it is about to wait with no input left and the screen flushed.
    explicit TTerminalDriver(std::unique_ptr<TTerminalAdapter> terminal, TClock clock = {});
    ~TTerminalDriver() override;
    TTerminalDriver(const TTerminalDriver&) = delete;
    TTerminalDriver& operator=(const TTerminalDriver&) = delete;

    TScreenBuffer& Screen() override { return Screen_; }
    TScreenMode Mode() const override { return Mode_; }
    // Sees a pending user break (CheckBreak, which may end the program) before and after
    // it waits; the wait itself sleeps in the system, woken by input or a signal. While the
    // terminal is too small, keys and mouse events are dropped: only the notice shows.
    bool PollEvent(TEvent& ev, int timeoutMs) override;
    // Also the start of a sequence still waiting for its rest, a lone Esc above all: it came
    // with the rest of the input, however short ago the driver read it.
    void DropInput() override;
    // At most every kFlushIntervalMs; a flush put off is done before the next wait.
    void Flush() override;
    // Writes the changed cells now. While the terminal is smaller than 80 x 24 it shows
    // only kSizeNotice in its first row; once it is large enough again, the whole screen.
    void FlushNow();
    // Gives the terminal back (see TTerminalAdapter::EndFullScreen).
    void EndFullScreen();

    TTextScreen& Text() { return Text_; }
    TTerminalAdapter& Terminal() { return *Terminal_; }

    static constexpr int kFlushIntervalMs = 16;
    static constexpr const char* kSizeNotice = "The terminal must have at least 80 x 24 cells.";

  private:
    std::int64_t Now() const;
    bool Damaged() const;
    void MaybeMark();
    bool TerminalTooSmall() const;
    void ShowSizeNotice();
    TCell WholeCell(int x, int y) const;
    void FitTerminal();

    std::unique_ptr<TTerminalAdapter> Terminal_;
    TClock Clock_;
    TScreenBuffer Screen_;
    TScreenMode Mode_;
    TTextScreen Text_;
    TMouseTracker Mouse_;
    std::string Input_;
    std::int64_t InputSince_ = 0;
    int EscDelay_;
    std::int64_t LastFlush_ = -1000000;
    bool FlushPending_ = false;
    bool NoticeShown_ = false;
    TCursorShape LastShape_ = TCursorShape::Hidden;
    TPoint LastCursor_{-1, -1};
    bool SyncMarks_ = false;
    std::uint64_t Consumed_ = 0;
    std::uint64_t MarkedConsumed_ = ~std::uint64_t{0};
    bool FlushedSinceMark_ = true;
    std::vector<TTermCell> Row_;
};

} // namespace merk::ui
