// The help window and its scroll bars.
#include "dialogs/help_window.h"

#include "ui/palette.h"

#include <array>

namespace merk::ui {

namespace {

// Maps window entry n to kHelpPaletteBase + n - 1, so the viewer's entries 6 to 8 end at
// kHelpPaletteBase + 5 to + 7.
constexpr std::array<std::uint8_t, kHelpPaletteSize> kHelpWindow = {
    kHelpPaletteBase,     kHelpPaletteBase + 1, kHelpPaletteBase + 2, kHelpPaletteBase + 3,
    kHelpPaletteBase + 4, kHelpPaletteBase + 5, kHelpPaletteBase + 6, kHelpPaletteBase + 7,
};

} // namespace

THelpWindow::THelpWindow(const THelpFile& file, std::uint16_t context)
    : TWindow(TRect(0, 0, kWidth, kHeight), "Help", wnNoNumber) {
    Options |= ofCentered;
    const TRect ext = GetExtent();
    // The bars are made first because the viewer takes pointers to them.
    auto* v = InsertFrameScrollBar(*this, true);
    auto* h = InsertFrameScrollBar(*this, false);
    TRect r = ext;
    // Leaves the frame free: 62 × 20 becomes 60 × 18 for the viewer.
    r.Grow(-1, -1);
    Viewer_ = Insert(std::make_unique<THelpViewer>(r, h, v, file, context));
    Viewer_->Select();
}

TPalette THelpWindow::GetPalette() const {
    return TPalette(kHelpWindow);
}

// TWindow sees the event first; only an Esc or cancel command it leaves uncleared closes the
// window here.
void THelpWindow::HandleEvent(TEvent& event) {
    TWindow::HandleEvent(event);
    const bool cancel = (event.What == evKeyDown && event.Key.KeyCode == kbEsc) ||
                        (event.What == evCommand && event.Message.Command == cmCancel);
    if (!cancel) return;
    ClearEvent(event);
    if (State & sfModal)
        EndModal(cmCancel);
    else
        Close();
}

} // namespace merk::ui
