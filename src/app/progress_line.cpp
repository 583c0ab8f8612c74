// The progress line and its fitting to the terminal.
#include "app/progress_line.h"

#include "platform/char_cells.h"
#include "platform/console_io.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace merk {

namespace {

constexpr int kBarWidth = 24;
constexpr int kMinBar = 4;
constexpr int kNameKept = 16; // the name is shortened to this before the bar shrinks
constexpr int kDefaultColumns = 80;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr std::string_view kEllipsis = "...";

} // namespace

std::string KeepEnd(std::string_view text, int cells) {
    if (TextCells(text) <= cells) return std::string(text);
    if (cells <= 0) return {};
    const int ellipsis = static_cast<int>(kEllipsis.size());
    if (cells <= ellipsis) return std::string(kEllipsis.substr(0, static_cast<std::size_t>(cells)));
    // The characters with their cells, so the end is taken whole characters at a time.
    struct TStart {
        std::size_t At;
        int Cells;
    };
    std::vector<TStart> starts;
    for (std::size_t at = 0; at < text.size();) {
        const TUtf8Char c = Utf8CharAt(text, at);
        starts.push_back({at, c.Valid() ? CharCells(c.Code) : 1});
        at += c.Length;
    }
    int used = 0;
    std::size_t from = text.size();
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        if (used + it->Cells > cells - ellipsis) break;
        used += it->Cells;
        from = it->At;
    }
    return std::string(kEllipsis) + std::string(text.substr(from));
}

std::string ProgressLineText(std::string_view name, std::int32_t done, std::int32_t total,
                             long long seconds, int columns) {
    const int limit = (columns > 0 ? columns : kDefaultColumns) - 1;
    const int percent = total > 0 ? static_cast<int>(static_cast<double>(done) * 100 / total) : 0;
    char stats[96];
    std::snprintf(stats, sizeof stats, " %3d%% %d/%d %lld:%02lld", percent, done, total,
                  seconds / 60, seconds % 60);
    const int statsCells = static_cast<int>(std::char_traits<char>::length(stats));
    const int nameCells = TextCells(name);
    // The bar shrinks only once the name is down to kNameKept cells.
    int bar = std::clamp(limit - std::min(nameCells, kNameKept) - statsCells - 3, 0, kBarWidth);
    if (bar < kMinBar) bar = 0;
    const int barCells = bar > 0 ? bar + 3 : 0;
    std::string line = KeepEnd(name, std::max(0, limit - barCells - statsCells));
    if (bar > 0) {
        const int filled = std::clamp(percent, 0, 100) * bar / 100;
        line += " [";
        line.append(static_cast<std::size_t>(filled), '#');
        line.append(static_cast<std::size_t>(bar - filled), '.');
        line += ']';
    }
    // The figures alone may still be too wide for a very narrow terminal: they are cut.
    const int room = std::max(0, limit - TextCells(line));
    line.append(stats, static_cast<std::size_t>(std::min(room, statsCells)));
    return line;
}

namespace {

class TStderrTerminal final : public TLineTerminal {
  public:
    std::chrono::steady_clock::time_point Now() override {
        return std::chrono::steady_clock::now();
    }
    int Columns() override { return StderrColumns(); }
    void Write(std::string_view bytes) override {
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        std::fflush(stderr);
    }
};

} // namespace

TLineTerminal& TLineTerminal::Stderr() {
    static TStderrTerminal terminal;
    return terminal;
}

void TProgressLine::Start(std::int32_t recordCount) {
    Total_ = recordCount;
    Begin_ = Terminal_.Now();
    Shown_ = false;
    Draw(0, Begin_);
}

void TProgressLine::Counter(std::int32_t recNo) {
    const auto now = Terminal_.Now();
    if (now - Last_ < kRedrawEvery) return;
    Draw(recNo, now);
}

void TProgressLine::Finish() {
    if (Shown_) Terminal_.Write("\r\x1b[K");
    Shown_ = false;
}

void TProgressLine::Draw(std::int32_t done, std::chrono::steady_clock::time_point now) {
    Last_ = now;
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now - Begin_).count();
    const std::string line =
        ProgressLineText(Name_, done, Total_, static_cast<long long>(secs), Terminal_.Columns());
    Terminal_.Write("\r" + line + "\x1b[K");
    Shown_ = true;
}

} // namespace merk
