// The progress line and its fitting to the terminal.
#include "app/progress_line.h"

#include "platform/char_cells.h"
#include "platform/console_io.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
    // The figures, each with the blank before it: they are left out whole, the last first,
    // never cut.
    char figures[3][48];
    std::snprintf(figures[0], sizeof figures[0], " %3d%%", percent);
    std::snprintf(figures[1], sizeof figures[1], " %d/%d", done, total);
    std::snprintf(figures[2], sizeof figures[2], " %lld:%02lld", seconds / 60, seconds % 60);
    std::string stats;
    bool allFigures = true;
    for (const char* figure : figures) {
        if (static_cast<int>(stats.size() + std::char_traits<char>::length(figure)) > limit) {
            allFigures = false;
            break;
        }
        stats += figure;
    }
    const int statsCells = static_cast<int>(stats.size());
    const int nameCells = TextCells(name);
    // The bar shrinks only once the name is down to kNameKept cells, and goes before the
    // name is shortened further.
    int bar = std::clamp(limit - std::min(nameCells, kNameKept) - statsCells - 3, 0, kBarWidth);
    if (bar < kMinBar) bar = 0;
    const int barCells = bar > 0 ? bar + 3 : 0;
    // A name that would be little more than its "..." is left out.
    int nameRoom = allFigures ? std::max(0, limit - barCells - statsCells) : 0;
    if (nameRoom < nameCells && nameRoom <= static_cast<int>(kEllipsis.size())) nameRoom = 0;
    std::string line = KeepEnd(name, nameRoom);
    if (bar > 0) {
        const int filled = std::clamp(percent, 0, 100) * bar / 100;
        line += " [";
        line.append(static_cast<std::size_t>(filled), '#');
        line.append(static_cast<std::size_t>(bar - filled), '.');
        line += ']';
    }
    return line + stats;
}

bool TermClearsToEnd(const char* term) {
    return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

namespace {

class TStderrTerminal final : public TLineTerminal {
  public:
    std::chrono::steady_clock::time_point Now() override {
        return std::chrono::steady_clock::now();
    }
    int Columns() override { return StderrColumns(); }
    bool ClearsToEnd() override {
        static const bool clears = TermClearsToEnd(std::getenv("TERM"));
        return clears;
    }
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
    if (Shown_) {
        // Without the terminal's own clearing, blanks over what was drawn.
        Terminal_.Write(Terminal_.ClearsToEnd() ? std::string("\r\x1b[K")
                                                : "\r" + Blanks(0, Drawn_) + "\r");
    }
    Shown_ = false;
    Drawn_ = 0;
}

void TProgressLine::Draw(std::int32_t done, std::chrono::steady_clock::time_point now) {
    Last_ = now;
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now - Begin_).count();
    const std::string line =
        ProgressLineText(Name_, done, Total_, static_cast<long long>(secs), Terminal_.Columns());
    const int cells = TextCells(line);
    if (Terminal_.ClearsToEnd()) {
        Terminal_.Write("\r" + line + "\x1b[K");
    } else {
        // Blanks over the rest of a longer line drawn before.
        Terminal_.Write("\r" + line + Blanks(cells, Drawn_));
    }
    Drawn_ = std::max(cells, Drawn_);
    Shown_ = true;
}

// Blanks from cell `from` to cell `to`, but never past the last column but one of the
// terminal as it is now: a terminal made narrower must not wrap them.
std::string TProgressLine::Blanks(int from, int to) {
    const int columns = Terminal_.Columns();
    const int room = (columns > 0 ? columns : kDefaultColumns) - 1;
    return std::string(static_cast<std::size_t>(std::max(0, std::min(to, room) - from)), ' ');
}

} // namespace merk
