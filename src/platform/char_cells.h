// The cells characters take on a terminal: one width table for the screen and the command
// line.
#pragma once

#include <string_view>

namespace merk {

// Cells `ch` takes: 2 for the wide East Asian characters and the emoji shown as pictures, 0
// for combining marks and other characters of no width (they join the one before), 1 for
// the rest, control characters and codes that are no character included (the screen shows
// them as a stand-in of one cell).
int CharCells(char32_t ch);

// Cells UTF-8 text takes: each character its CharCells, each byte that is no UTF-8 one.
int TextCells(std::string_view utf8);

} // namespace merk
