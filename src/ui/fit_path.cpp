// Paths and names shortened to fit a row of the screen.
#include "ui/fit_path.h"

#include "screen/name_cells.h"

#include <vector>

namespace merk::ui {

// For example, "/home/user/a.txt" takes 16 cells; at width 10 the dots leave room for 7, giving
// "...r/a.txt".
std::string FitPath(std::string_view path, std::size_t width) {
    const std::vector<TNameUnit> units = NameUnits(path);
    int total = 0;
    for (const TNameUnit& u : units)
        total += u.Width;
    if (static_cast<std::size_t>(total) <= width) return std::string(path);
    constexpr std::string_view kEllipsis = "...";
    // At a width of 3 or less the dots would leave nothing for the path, so they are dropped.
    const bool mark = width > kEllipsis.size();
    int room = static_cast<int>(mark ? width - kEllipsis.size() : width);
    // The longest end of whole characters that fits.
    std::size_t from = path.size();
    // Stops at the first character that does not fit, so the kept end has no gaps.
    for (auto it = units.rbegin(); it != units.rend() && it->Width <= room; ++it) {
        room -= it->Width;
        from = it->Begin;
    }
    std::string out(mark ? kEllipsis : std::string_view{});
    out += path.substr(from);
    return out;
}

// "readme.txt" with mark "/" in 8 cells has room for 6, giving "readme…/".
std::string FitName(std::string_view name, std::string_view mark, int width) {
    constexpr std::string_view kCut = "…";
    const int markWidth = NameWidth(mark);
    if (NameWidth(name) + markWidth <= width) return std::string(name) + std::string(mark);
    // The 1 is the cell of the "…".
    int room = width - markWidth - 1;
    std::size_t end = 0;
    for (const TNameUnit& u : NameUnits(name)) {
        if (u.Width > room) break;
        room -= u.Width;
        end = u.Begin + u.Length;
    }
    return std::string(name.substr(0, end)) + std::string(kCut) + std::string(mark);
}

} // namespace merk::ui
