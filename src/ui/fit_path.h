// Paths and names (UTF-8) shortened to fit a row of the screen, by the cells they take.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace merk::ui {

// The path when it fits in `width` cells, otherwise "..." and as much of its end, where the
// file's name is, as fits, cut between characters. For display only: a shortened path names
// no file.
std::string FitPath(std::string_view path, std::size_t width);

// `name` and then `mark` (a directory's "/") in `width` cells: a name too long is cut between
// characters and ends with "…", and the mark stays after it.
std::string FitName(std::string_view name, std::string_view mark, int width);

} // namespace merk::ui
