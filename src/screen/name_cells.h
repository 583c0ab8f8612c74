// Names of files and paths (the system's UTF-8) as the characters the screen shows.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace merk::ui {

// One character of a name as shown: `Length` bytes from `Begin`, shown as `Ch` in `Width`
// cells (1 or 2, by `CharCells`, platform/char_cells.h). A byte that is not part of valid
// UTF-8 (platform/utf8.h) is a unit of its own, shown as "?"; so is a control character.
// Combining characters belong to the unit before them and are not shown (a cell holds one
// character).
struct TNameUnit {
    std::size_t Begin = 0;
    std::size_t Length = 0;
    char32_t Ch = U'?';
    int Width = 1;
};

std::vector<TNameUnit> NameUnits(std::string_view utf8);
int NameWidth(std::string_view utf8);

} // namespace merk::ui
