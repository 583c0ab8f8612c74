// History lists: the texts entered in input lines, kept per history id for the whole run and
// shared by every history view with the same id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace merk::ui {

// Most texts a list keeps; the oldest go first.
constexpr int kHistoryLimit = 20;

// Puts `text` at the front of list `id` (index 0); an equal text already there moves to the
// front instead of appearing twice. Empty texts (and texts of blanks only) are not kept.
void HistoryAdd(std::uint16_t id, std::string_view text);

int HistoryCount(std::uint16_t id);

// Text `index` of list `id`, 0 the newest; empty when out of range.
std::string HistoryStr(std::uint16_t id, int index);

// Empties every list.
void ClearHistory();

} // namespace merk::ui
