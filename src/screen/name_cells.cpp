// UTF-8 names split into the characters the screen shows, with their widths.
#include "screen/name_cells.h"

#include "platform/char_cells.h"
#include "platform/utf8.h"

#include <algorithm>

namespace merk::ui {

namespace {

// Splits a UTF-8 name into units of at least one cell, so that NameWidth and a drawing caller
// count the same cells.
bool IsControl(char32_t ch) {
    return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

} // namespace

std::vector<TNameUnit> NameUnits(std::string_view utf8) {
    std::vector<TNameUnit> units;
    units.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const TUtf8Char c = Utf8CharAt(utf8, i);
        if (!c.Valid()) {
            units.push_back({i, 1, U'?', 1});
            ++i;
            continue;
        }
        const char32_t ch = c.Code;
        const std::size_t len = c.Length;
        const int width = IsControl(ch) ? 1 : CharCells(ch);
        // A zero-width character joins the unit that ends where it starts: after "e", one of 2
        // bytes turns {0, 1} into {0, 3}, and the width stays 1.
        if (width == 0 && !units.empty() && units.back().Begin + units.back().Length == i &&
            units.back().Ch != U'?') {
            units.back().Length += len;
        } else {
            // With nothing to join, a zero-width character still takes one cell.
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
