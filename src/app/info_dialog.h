// The Info dialog with the program's identity, and the credits behind its second button.
#pragma once

#include "ui/dialog.h"

#include <array>
#include <cstdint>
#include <string>

namespace merk::app {

// The command of the button that opens the credits.
inline constexpr std::uint16_t cmCredits = 1000;

// 60 x 13 cells, centred: the program's name, version and maker, an "O~K~" button (the
// default) and a button that shows the credits; the dialog stays open after them.
class TInfoDialog : public ui::TDialog {
  public:
    TInfoDialog();
    ~TInfoDialog() override;

    void HandleEvent(ui::TEvent& event) override;
};

// The Info dialog's text: seven lines, each centred.
std::string InfoText();

// The team, one line each: name in 21 columns, "(country)" in 16, ": ", contribution in 32.
inline constexpr int kCreditWidth = 71;
std::array<std::string, 16> CreditLines();

// Runs the credits dialog modally in the desktop and destroys it.
void ShowCredits();

} // namespace merk::app
