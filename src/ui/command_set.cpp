// Sets of commands.
#include "ui/command_set.h"

namespace merk::ui {

// Keeps one bit per command; numbers above 255 are ignored on enabling and disabling, because
// std::bitset would throw for them.
TCommandSet::TCommandSet(std::initializer_list<std::uint16_t> commands) {
    for (auto c : commands)
        EnableCmd(c);
}

void TCommandSet::EnableCmd(std::uint16_t cmd) {
    if (cmd <= 255) Bits_.set(cmd);
}

void TCommandSet::DisableCmd(std::uint16_t cmd) {
    if (cmd <= 255) Bits_.reset(cmd);
}

TCommandSet TCommandSet::All() {
    TCommandSet s;
    s.Bits_.set();
    return s;
}

} // namespace merk::ui
