// The dialog: a gray, movable window run modally; Esc cancels, Enter presses the default button.
#pragma once

#include "ui/window.h"

namespace merk::ui {

// Dialog palettes (TDialog::Palette).
enum : short {
    dpBlueDialog = 0,
    dpCyanDialog = 1,
    dpGrayDialog = 2,
};

// Colours of a dialog, for the views inside it:
//   1 frame passive, 2 frame active, 3 frame icons, 4 scroll bar page, 5 scroll bar arrows,
//   6 static text, 7 label normal, 8 label highlighted, 9 label hot letter,
//   10 button normal, 11 button default, 12 button selected, 13 button disabled,
//   14 button hot letter, 15 button shadow, 16 cluster normal, 17 cluster selected,
//   18 cluster hot letter, 19 input line normal, 20 input line selected, 21 input line arrows,
//   22 history button, 23 history button sides, 24 history list scroll bar page,
//   25 history list scroll bar arrows, 26 list viewer normal, 27 list viewer focused,
//   28 list viewer selected, 29 list viewer divider, 30 info pane, 31 cluster disabled,
//   32 reserved.
class TDialog : public TWindow {
  public:
    TDialog(const TRect& bounds, std::string_view title);

    TPalette GetPalette() const override;
    // While modal: Esc becomes the cancel command, Enter a cmDefault broadcast, and the
    // commands OK, cancel, yes and no end the modal loop.
    void HandleEvent(TEvent& event) override;
    // A dialog may always end with cancel; other commands need every view's consent.
    bool Valid(std::uint16_t command) override;
};

} // namespace merk::ui
