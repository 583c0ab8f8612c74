// UTF-8 names split into the characters the screen shows, with their widths.
#include "screen/name_cells.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace merk::ui {

namespace {

using TRange = std::pair<char32_t, char32_t>;

constexpr std::array<TRange, 9> kCombining{{
    {0x0300, 0x036F},
    {0x0483, 0x0489},
    {0x0591, 0x05BD},
    {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF},
    {0x200B, 0x200F},
    {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F},
}};

constexpr std::array<TRange, 16> kWide{{
    {0x1100, 0x115F},
    {0x231A, 0x231B},
    {0x2E80, 0x303E},
    {0x3041, 0x33FF},
    {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF},
    {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},
    {0xFE30, 0xFE4F},
    {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF},
    {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
}};

template <std::size_t N> bool In(const std::array<TRange, N>& ranges, char32_t ch) {
    for (const TRange& r : ranges)
        if (ch >= r.first && ch <= r.second) return true;
    return false;
}

// The character at the start of `s` and its length; 0 when the bytes are no valid UTF-8.
std::size_t DecodeOne(std::string_view s, char32_t& ch) {
    const auto lead = static_cast<std::uint8_t>(s[0]);
    if (lead < 0x80) {
        ch = lead;
        return 1;
    }
    std::size_t len = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < len) return 0;
    char32_t cp = lead & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i) {
        const auto c = static_cast<std::uint8_t>(s[i]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    ch = cp;
    return len;
}

bool IsControl(char32_t ch) {
    return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

} // namespace

int CharWidth(char32_t ch) {
    if (In(kCombining, ch)) return 0;
    return In(kWide, ch) ? 2 : 1;
}

std::vector<TNameUnit> NameUnits(std::string_view utf8) {
    std::vector<TNameUnit> units;
    units.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t ch = 0;
        std::size_t len = DecodeOne(utf8.substr(i), ch);
        if (len == 0) {
            units.push_back({i, 1, U'?', 1});
            ++i;
            continue;
        }
        const int width = IsControl(ch) ? 1 : CharWidth(ch);
        if (width == 0 && !units.empty() && units.back().Begin + units.back().Length == i &&
            units.back().Ch != U'?') {
            units.back().Length += len;
        } else {
            units.push_back({i, len, IsControl(ch) || width == 0 ? U'?' : ch, std::max(width, 1)});
        }
        i += len;
    }
    return units;
}

int NameWidth(std::string_view utf8) {
    int width = 0;
    for (const TNameUnit& u : NameUnits(utf8))
        width += u.Width;
    return width;
}

} // namespace merk::ui
