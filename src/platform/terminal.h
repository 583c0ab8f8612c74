// The real terminal: the adapter over ncursesw, with restore on every way out.
#pragma once

#include "platform/terminal_adapter.h"

#include <memory>
#include <string>

namespace merk {

class TTerminal;

// Opens the terminal on `inFd` / `outFd` for full-screen use. Returns nullptr and a
// sentence for the user in `error` when the descriptors are not a terminal, TERM names no
// known terminal or the terminal has fewer than 80 x 24 cells.
//
// While it is open the terminal is given back to the shell's state by the exit chain (an
// exit handler installed on the first open), by every signal whose default action ends the
// process, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the crash signals and the others (restore
// bytes and the shell's modes written from the signal handler, then the signal is raised
// again) and by the run-time layer's emergency hooks. Without an alternate screen the
// restore clears the screen and homes the cursor. A terminal that cannot move the cursor
// or clear the screen (TERM=dumb) is refused. While it is open the modes are cbreak
// without echo and without flow control (Ctrl-S and Ctrl-Q are keys), ISIG kept. Ctrl-Z
// stops the program with the terminal restored; on resume the modes and the alternate
// screen are set again and the screen is repainted, the shell's cursor and the palette
// left as they were. Under a locale that is not UTF-8 the system's glyphs are drawn with
// the terminal's line-drawing set or as ASCII look-alikes. Call InitRuntime first, so that
// SIGINT and SIGTERM stay the user break.
std::unique_ptr<TTerminal> OpenTerminal(std::string& error, int inFd = 0, int outFd = 1);

class TTerminal final : public TTerminalAdapter {
  public:
    ~TTerminal() override;
    TTerminal(const TTerminal&) = delete;
    TTerminal& operator=(const TTerminal&) = delete;

    int Width() const override;
    int Height() const override;
    int Colors() const override;
    bool HasMouse() const override;

    void WriteCells(int x, int y, std::span<const TTermCell> cells) override;
    void SetCursor(int x, int y, TCursorShape shape) override;
    void Flush() override;
    void WriteControl(std::string_view bytes) override;
    void Beep() override;
    TTermInput Read(std::string& bytes, int timeoutMs) override;
    void EndFullScreen() override;

    struct TState;

  private:
    explicit TTerminal(std::unique_ptr<TState> state);
    friend std::unique_ptr<TTerminal> OpenTerminal(std::string&, int, int);

    std::unique_ptr<TState> S_;
};

} // namespace merk
