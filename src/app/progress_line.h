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
// last column stays free, so the line never wraps); the name is shortened first, then the
// bar.
std::string ProgressLineText(std::string_view name, std::int32_t done, std::int32_t total,
                             long long seconds, int columns);

// One line on a terminal's stderr, redrawn in place, at the width the terminal has at each
// redraw (so a resize is followed).
class TProgressLine : public TProgressSink {
  public:
    // `name` as it is to be shown (control bytes escaped).
    explicit TProgressLine(std::string name) : Name_(std::move(name)) {}
    ~TProgressLine() override { Finish(); }

    void Start(std::int32_t recordCount) override;
    void Counter(std::int32_t recNo) override;
    void Finish() override;

  private:
    void Draw(std::int32_t done);

    std::string Name_;
    std::int32_t Total_ = 0;
    std::chrono::steady_clock::time_point Begin_;
    std::chrono::steady_clock::time_point Last_;
    bool Shown_ = false;
};

} // namespace merk
