// The command line's progress line on a terminal: table, bar, percent, records, time, fitted
// to the terminal's width.
#pragma once

#include "extract/progress.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace merk {

// `text` (UTF-8) shortened to at most `cells` cells (`TextCells`, platform/char_cells.h)
// keeping its end ("..." and the end), unchanged when it fits.
std::string KeepEnd(std::string_view text, int cells);

// The line for `done` of `total` records after `seconds`, at most `columns` - 1 cells (the
// last column stays free, so the line never wraps). As the terminal narrows the name is
// shortened to 16 cells, then the bar shrinks and goes, then the name is shortened further
// and goes; only then are the figures left out, each whole (the time first), never cut.
std::string ProgressLineText(std::string_view name, std::int32_t done, std::int32_t total,
                             long long seconds, int columns);

// What a progress line is drawn on: the clock it is paced by, the terminal's width and the
// stream it is written to. The program's own is the steady clock and the terminal on stderr;
// the line's tests give theirs.
class TLineTerminal {
  public:
    virtual ~TLineTerminal() = default;
    virtual std::chrono::steady_clock::time_point Now() = 0;
    // The terminal's width in cells now; 0 when it cannot be told.
    virtual int Columns() = 0;
    // Writes `bytes` out at once.
    virtual void Write(std::string_view bytes) = 0;
    // Whether the terminal clears the rest of a line on ESC [ K; else the line's rest is
    // overwritten with blanks.
    virtual bool ClearsToEnd() { return true; }

    // The steady clock and the terminal on stderr.
    static TLineTerminal& Stderr();
};

// Whether a terminal of type `term` (the value of TERM) takes ESC [ K: any but "dumb", when
// set and not empty. The command line loads no terminal description to tell.
bool TermClearsToEnd(const char* term);

// One line on a terminal, redrawn in place at most every 100 ms, at the width the terminal
// has at each redraw (so a resize is followed).
class TProgressLine : public TProgressSink {
  public:
    // `name` as it is to be shown (control bytes escaped).
    explicit TProgressLine(std::string name, TLineTerminal& terminal = TLineTerminal::Stderr())
        : Name_(std::move(name)), Terminal_(terminal) {}
    ~TProgressLine() override { Finish(); }
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    void Start(std::int32_t recordCount) override;
    void Counter(std::int32_t recNo) override;
    void Finish() override;

  private:
    void Draw(std::int32_t done, std::chrono::steady_clock::time_point now);
    std::string Blanks(int from, int to);

    std::string Name_;
    TLineTerminal& Terminal_;
    std::int32_t Total_ = 0;
    std::chrono::steady_clock::time_point Begin_;
    std::chrono::steady_clock::time_point Last_;
    bool Shown_ = false;
    int Drawn_ = 0; // the widest line drawn since the line was last cleared, in cells
};

} // namespace merk
