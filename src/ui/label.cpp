// The label.
#include "ui/label.h"

#include "platform/ascii.h"
#include "ui/group.h"

#include <array>

namespace merk::ui {

namespace {

// Draws a one-line caption and hands the focus to the view it names: a click or the hot letter
// goes through FocusLink, and focus broadcasts come back to set Light, which picks the colours in
// Draw.
constexpr std::array<std::uint8_t, 4> kLabelPalette = {7, 8, 9, 9};
constexpr std::uint8_t kMarker = 0x1A; // → before a highlighted label on monochrome screens

} // namespace

TLabel::TLabel(const TRect& bounds, std::string_view text, TView* link)
    : TStaticText(bounds, text), Link(link) {
    Options |= ofPreProcess | ofPostProcess;
    EventMask |= evBroadcast;
}

TPalette TLabel::GetPalette() const {
    return kLabelPalette;
}

void TLabel::Draw() {
    // The low byte is the palette entry of the text, the high byte that of the hot letter: 0x0402
    // takes entries 2 and 4.
    std::uint16_t color = Light ? GetColor(0x0402) : GetColor(0x0301);
    TDrawBuffer b;
    b.MoveChar(0, ' ', static_cast<std::uint8_t>(color & 0xFF), Size.X);
    b.MoveCStr(1, Text, color);
    if (ShowMarkers) b.PutChar(0, Light ? kMarker : ' ');
    WriteLine(0, 0, Size.X, 1, b);
}

void TLabel::FocusLink(TEvent& event) {
    if (Link && (Link->Options & ofSelectable) && !(Link->State & sfDisabled)) Link->Focus();
    // The event is used up even when the link is missing, disabled or not selectable.
    ClearEvent(event);
}

void TLabel::HandleEvent(TEvent& event) {
    TStaticText::HandleEvent(event);
    if (event.What == evMouseDown) {
        FocusLink(event);
    } else if (event.What == evKeyDown) {
        char c = HotKey(Text);
        // Otherwise a key with character code 0 would match in the post-process phase.
        if (c == 0) return;
        if (event.Key.KeyCode == GetAltCode(c) ||
            (Owner && Owner->EventPhase == TPhase::PostProcess &&
             AsciiUpper(static_cast<char>(event.Key.CharCode())) == c))
            FocusLink(event);
    } else if (event.What == evBroadcast && Link &&
               (event.Message.Command == cmReceivedFocus ||
                event.Message.Command == cmReleasedFocus)) {
        bool light = (Link->State & sfFocused) != 0;
        if (light != Light) {
            Light = light;
            DrawView();
        }
    }
}

} // namespace merk::ui
