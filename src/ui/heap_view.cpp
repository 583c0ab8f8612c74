// The free-memory view.
#include "ui/heap_view.h"

#include <array>
#include <fstream>
#include <string_view>

namespace merk::ui {

namespace {

// Shows how much memory the system has available. Update runs at most once per RefreshMs, takes a
// figure from AvailableBytes and has FormatMemory shape it to the view's width; with no figure it
// shows an empty string.
constexpr std::array<std::uint8_t, 1> kHeapPalette = {2};

std::string Decimal(std::uint64_t v) {
    std::string s;
    do {
        s.insert(s.begin(), static_cast<char>('0' + v % 10));
        v /= 10;
    } while (v != 0);
    return s;
}

// The number of kB on a /proc/meminfo line such as "MemAvailable:   8123456 kB".
std::optional<std::uint64_t> KiloBytes(std::string_view line) {
    std::size_t i = line.find(':');
    if (i == std::string_view::npos) return std::nullopt;
    ++i;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i >= line.size() || line[i] < '0' || line[i] > '9') return std::nullopt;
    std::uint64_t v = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        v = v * 10 + (line[i] - '0');
    return v;
}

} // namespace

std::string FormatMemory(std::uint64_t bytes, int width) {
    std::string s = Decimal(bytes);
    // 8123456 in width 5 has seven digits, so it is divided once and gives "7933K". If even the T
    // form is too long, it is returned wider than `width`.
    for (const char* unit = "KMGT"; static_cast<int>(s.size()) > width && *unit; ++unit) {
        bytes /= 1024;
        s = Decimal(bytes) + *unit;
    }
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

THeapView::THeapView(const TRect& bounds) : TRightTextView(bounds) {
    GrowMode = gfGrowAll;
}

TPalette THeapView::GetPalette() const {
    return kHeapPalette;
}

std::optional<std::uint64_t> THeapView::AvailableBytes() const {
    std::ifstream in("/proc/meminfo");
    std::string line;
    std::optional<std::uint64_t> free;
    while (std::getline(in, line)) {
        if (line.starts_with("MemAvailable:")) {
            if (auto kb = KiloBytes(line)) return *kb * 1024;
        } else if (line.starts_with("MemFree:")) {
            // Kept as a fallback, because a readable MemAvailable line, wherever it stands,
            // returns at once and wins.
            if (auto kb = KiloBytes(line)) free = *kb * 1024;
        }
    }
    return free;
}

void THeapView::Update() {
    auto now = std::chrono::steady_clock::now();
    if (LastRead_ && now - *LastRead_ < std::chrono::milliseconds(RefreshMs)) return;
    // Set before the reading, so that a failed one also waits out RefreshMs instead of being
    // retried at every call.
    LastRead_ = now;
    std::optional<std::uint64_t> bytes = AvailableBytes();
    Show(bytes ? FormatMemory(*bytes, Size.X) : std::string());
}

} // namespace merk::ui
