// The process-wide history lists.
#include "dialogs/history_list.h"

#include <algorithm>
#include <deque>
#include <map>

namespace merk::ui {

namespace {

// The map is a function-local static, created on the first call, so it exists before any use of
// it.
std::map<std::uint16_t, std::deque<std::string>>& Lists() {
    static std::map<std::uint16_t, std::deque<std::string>> lists;
    return lists;
}

} // namespace

void HistoryAdd(std::uint16_t id, std::string_view text) {
    if (text.find_first_not_of(' ') == std::string_view::npos) return;
    auto& list = Lists()[id];
    // Removing the old copy first keeps a text unique in its list: adding "b" to a, b, c gives b,
    // a, c, and the length stays 3.
    if (const auto it = std::find(list.begin(), list.end(), text); it != list.end()) list.erase(it);
    list.emplace_front(text);
    while (list.size() > static_cast<std::size_t>(kHistoryLimit))
        list.pop_back();
}

int HistoryCount(std::uint16_t id) {
    // A lookup with find leaves the map unchanged, whereas operator[] would create an empty list
    // for an unknown id.
    const auto it = Lists().find(id);
    return it == Lists().end() ? 0 : static_cast<int>(it->second.size());
}

std::string HistoryStr(std::uint16_t id, int index) {
    const auto it = Lists().find(id);
    if (it == Lists().end() || index < 0 || index >= static_cast<int>(it->second.size())) return {};
    return it->second[static_cast<std::size_t>(index)];
}

void ClearHistory() {
    Lists().clear();
}

} // namespace merk::ui
