// A path shortened to fit a row of the screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace merk::ui {

// The path when it fits in `width` characters, otherwise "..." and as much of its end, where
// the file's name is, as fits. For display only: a shortened path names no file.
std::string FitPath(std::string_view path, std::size_t width);

} // namespace merk::ui
