// The dialog.
#include "ui/dialog.h"

#include <array>
#include <cstdint>

namespace merk::ui {

namespace {

// Entry i, counted from 0, holds First + i, so DialogPalette<64>() runs from 64 to 95. The three
// palettes below thus take adjoining runs of 32 that do not overlap.
template <std::uint8_t First> constexpr std::array<std::uint8_t, 32> DialogPalette() {
    std::array<std::uint8_t, 32> p{};
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<std::uint8_t>(First + i);
    return p;
}

constexpr auto kGrayDialog = DialogPalette<32>();
constexpr auto kBlueDialog = DialogPalette<64>();
constexpr auto kCyanDialog = DialogPalette<96>();

} // namespace

// The assignments run after TWindow's constructor and replace what it set. With neither wfZoom nor
// wfGrow in Flags, the frame offers no zoom icon and no resize handle.
TDialog::TDialog(const TRect& bounds, std::string_view title) : TWindow(bounds, title, wnNoNumber) {
    GrowMode = 0;
    Flags = wfMove | wfClose;
    Palette = dpGrayDialog;
}

TPalette TDialog::GetPalette() const {
    switch (Palette) {
    case dpBlueDialog:
        return kBlueDialog;
    case dpCyanDialog:
        return kCyanDialog;
    default:
        return kGrayDialog;
    }
}

// TWindow goes first, so only what it left uncleared is looked at here. A key is consumed at once
// and its meaning posted as a new event: Esc comes back as cmCancel, which then ends the modal
// loop below.
void TDialog::HandleEvent(TEvent& event) {
    TWindow::HandleEvent(event);
    if (event.What == evKeyDown) {
        if (event.Key.KeyCode == kbEsc) {
            TEvent e;
            e.What = evCommand;
            e.Message.Command = cmCancel;
            PutEvent(e);
            ClearEvent(event);
        } else if (event.Key.KeyCode == kbEnter) {
            TEvent e;
            e.What = evBroadcast;
            e.Message.Command = cmDefault;
            PutEvent(e);
            ClearEvent(event);
        }
    } else if (event.What == evCommand) {
        switch (event.Message.Command) {
        case cmOK:
        case cmCancel:
        case cmYes:
        case cmNo:
            // Outside a modal run the command stays uncleared for other handlers.
            if (State & sfModal) {
                EndModal(event.Message.Command);
                ClearEvent(event);
            }
            break;
        default:
            break;
        }
    }
}

bool TDialog::Valid(std::uint16_t command) {
    return command == cmCancel || TWindow::Valid(command);
}

} // namespace merk::ui
