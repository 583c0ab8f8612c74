// The progress line and its fitting to the terminal.
#include "app/progress_line.h"

#include "platform/console_io.h"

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

// One character of UTF-8 at `at`: its length in bytes and its code point (-1: no character).
struct TChar {
    std::size_t Length = 1;
    long Code = -1;
};

TChar CharAt(std::string_view text, std::size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) return {1, b};
    const std::size_t length = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (length == 0 || at + length > text.size() || b >= 0xF8) return {};
    long code = b & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[at + i]);
        if ((c & 0xC0) != 0x80) return {};
        code = (code << 6) | (c & 0x3F);
    }
    return {length, code};
}

int CellsOf(long code) {
    if (code < 0) return 1;
    if ((code >= 0x0300 && code <= 0x036F) || (code >= 0x200B && code <= 0x200F) ||
        (code >= 0xFE00 && code <= 0xFE0F))
        return 0;
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1F64F) ||
                      (code >= 0x1F900 && code <= 0x1F9FF) || (code >= 0x20000 && code <= 0x3FFFD);
    return wide ? 2 : 1;
}

} // namespace

int DisplayCells(std::string_view text) {
    int cells = 0;
    for (std::size_t at = 0; at < text.size();) {
        const TChar c = CharAt(text, at);
        cells += CellsOf(c.Code);
        at += c.Length;
    }
    return cells;
}

std::string KeepEnd(std::string_view text, int cells) {
    if (DisplayCells(text) <= cells) return std::string(text);
    if (cells <= 0) return {};
    const int ellipsis = static_cast<int>(kEllipsis.size());
    if (cells <= ellipsis) return std::string(kEllipsis.substr(0, static_cast<std::size_t>(cells)));
    // The starts of the characters, so the end is taken whole characters at a time.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size(); at += CharAt(text, at).Length)
        starts.push_back(at);
    int used = 0;
    std::size_t from = text.size();
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        const int w = CellsOf(CharAt(text, *it).Code);
        if (used + w > cells - ellipsis) break;
        used += w;
        from = *it;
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
    const int nameCells = DisplayCells(name);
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
    const int room = std::max(0, limit - DisplayCells(line));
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
