// A path shortened to fit a row of the screen.
#include "ui/fit_path.h"

namespace merk::ui {

std::string FitPath(std::string_view path, std::size_t width) {
    if (path.size() <= width) return std::string(path);
    constexpr std::string_view kEllipsis = "...";
    if (width <= kEllipsis.size()) return std::string(path.substr(path.size() - width));
    std::string out(kEllipsis);
    out += path.substr(path.size() - (width - kEllipsis.size()));
    return out;
}

} // namespace merk::ui
