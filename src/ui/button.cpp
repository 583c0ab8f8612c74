// The button.
#include "ui/button.h"

#include "platform/ascii.h"
#include "ui/group.h"

#include <algorithm>
#include <array>

namespace merk::ui {

namespace {

// Mouse, key and broadcast events meet in HandleEvent, and those that count as a press end in
// Press, which sends the command out. The default role moves by broadcast: a focus change reaches
// SetState, then MakeDefault, whose message makes the bfDefault button give up or take back
// AmDefault. Drawing reads only the current state, so state changes are followed by a redraw.
constexpr std::array<std::uint8_t, 8> kButtonPalette = {10, 11, 12, 13, 14, 14, 14, 15};

constexpr std::uint8_t kShadowRight = 0xDC;  // ▄ beside the top face row
constexpr std::uint8_t kShadowSide = 0xDB;   // █ beside further face rows
constexpr std::uint8_t kShadowBottom = 0xDF; // ▀ below the face

} // namespace

TButton::TButton(const TRect& bounds, std::string_view title, std::uint16_t command,
                 std::uint8_t flags)
    : TView(bounds), Title(title), Command(command), Flags(flags),
      AmDefault((flags & bfDefault) != 0) {
    Options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    // cmDefault, the exchange of the default role and cmCommandSetChanged all arrive as
    // broadcasts, so the button must accept them.
    EventMask |= evBroadcast;
    if (!CommandEnabled(command)) State |= sfDisabled;
}

TPalette TButton::GetPalette() const {
    return kButtonPalette;
}

void TButton::Draw() {
    DrawState(false);
}

void TButton::DrawState(bool down) {
    std::uint16_t cButton;
    // The order sets the priority: disabled wins over selected, selected over default. Each pair
    // has the title's colour in the low byte and the hot letter's in the high byte, so 0x0703
    // means 3 with 7; disabled uses 4 for both, and the hot letter does not stand out.
    if (State & sfDisabled) {
        cButton = GetColor(0x0404);
    } else if ((State & sfActive) && (State & sfSelected)) {
        cButton = GetColor(0x0703);
    } else if (AmDefault) {
        cButton = GetColor(0x0602);
    } else {
        cButton = GetColor(0x0501);
    }
    std::uint8_t cShadow = static_cast<std::uint8_t>(GetColor(8));
    const int faceWidth = Size.X - 1;
    const int faceRows = Size.Y - 1;
    // The middle face row, the upper one when the count is even: a height of 4 has 3 face rows and
    // the title on row 1, a height of 3 has 2 and the title on row 0.
    const int titleRow = (faceRows - 1) / 2;
    const int shift = down ? 1 : 0;

    for (int y = 0; y < faceRows; ++y) {
        TDrawBuffer b;
        b.MoveChar(0, ' ', static_cast<std::uint8_t>(cButton & 0xFF), Size.X);
        // The row was filled with the face colour over its full width. Pressed, column 0 turns to
        // shadow and the last column stays face, which moves the face right by one; the title
        // follows through `shift`.
        if (down) {
            b.PutAttribute(0, cShadow);
        } else {
            b.PutChar(faceWidth, y == 0 ? kShadowRight : kShadowSide);
            b.PutAttribute(faceWidth, cShadow);
        }
        if (y == titleRow) {
            int len = CStrLen(Title);
            // Centred by length: 2 characters on a face 11 wide start at column 4. The maximum
            // keeps a title longer than the face from starting left of column 0.
            int x = (Flags & bfLeftJust) ? 1 : std::max(0, (faceWidth - len) / 2);
            b.MoveCStr(x + shift, Title, cButton);
            if (ShowMarkers && (State & sfSelected) && !down) {
                b.PutChar(shift, '[');
                b.PutChar(faceWidth - 1 + shift, ']');
            }
        }
        WriteLine(0, y, Size.X, 1, b);
    }
    TDrawBuffer b;
    b.MoveChar(0, ' ', cShadow, Size.X);
    if (!down) b.MoveChar(1, kShadowBottom, cShadow, faceWidth);
    WriteLine(0, faceRows, Size.X, 1, b);
}

void TButton::HandleEvent(TEvent& event) {
    // The face, without the shadow column and row.
    TRect face(0, 0, Size.X - 1, Size.Y - 1);
    // Cleared before the base class runs, so a click on the shadow neither reaches its mouse
    // handling nor presses the button.
    if (event.What == evMouseDown && !face.Contains(MakeLocal(event.Mouse.Where)))
        ClearEvent(event);
    TView::HandleEvent(event);
    switch (event.What) {
    case evMouseDown:
        if (!(State & sfDisabled)) {
            bool down = false;
            do {
                bool in = face.Contains(MakeLocal(event.Mouse.Where));
                // Redraws only when the mouse crosses the edge of the face, not on each move.
                if (in != down) {
                    down = in;
                    DrawState(down);
                }
            } while (MouseEvent(event, evMouseMove));
            if (down) DrawState(false);
            // `event` now holds the last mouse event of the loop, so its position decides:
            // dragging off the face before letting go cancels the press.
            if (face.Contains(MakeLocal(event.Mouse.Where))) Press();
        }
        ClearEvent(event);
        break;
    case evKeyDown: {
        char c = HotKey(Title);
        std::uint16_t key = event.Key.KeyCode;
        // The test for 0 matters for a title without a hot letter: F1 (0x3B00) has character code
        // 0 and would otherwise match in `plain`, as kbNoKey would match GetAltCode's 0 here.
        bool alt = c != 0 && key == GetAltCode(c);
        bool plain = c != 0 && Owner && Owner->EventPhase == TPhase::PostProcess &&
                     AsciiUpper(static_cast<char>(event.Key.CharCode())) == c;
        bool space = (State & sfFocused) && event.Key.CharCode() == ' ';
        if ((alt || plain || space) && !(State & sfDisabled)) {
            Press();
            ClearEvent(event);
        }
        break;
    }
    case evBroadcast:
        switch (event.Message.Command) {
        case cmDefault:
            if (AmDefault && !(State & sfDisabled)) {
                Press();
                ClearEvent(event);
            }
            break;
        case cmGrabDefault:
        case cmReleaseDefault:
            // Only the button made with bfDefault answers: a grab by a focused button clears its
            // role, a release restores it.
            if (Flags & bfDefault) {
                AmDefault = event.Message.Command == cmReleaseDefault;
                DrawView();
            }
            break;
        case cmCommandSetChanged:
            // True when the two disagree, that is disabled with an enabled command or the reverse;
            // otherwise there is nothing to change or redraw.
            if (((State & sfDisabled) != 0) == CommandEnabled(Command)) {
                SetState(sfDisabled, !CommandEnabled(Command));
                DrawView();
            }
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void TButton::SetState(std::uint16_t aState, bool enable) {
    // The base class goes first, so that the redraw below sees the new state.
    TView::SetState(aState, enable);
    if (aState & (sfSelected | sfActive | sfDisabled)) DrawView();
    if (aState & sfFocused) MakeDefault(enable);
}

void TButton::MakeDefault(bool enable) {
    if (Flags & bfDefault) return;
    Message(Owner, evBroadcast, enable ? cmGrabDefault : cmReleaseDefault, this);
    AmDefault = enable;
    DrawView();
}

void TButton::Press() {
    // Sent before the command, so listeners can record their input before anything acts on the
    // press.
    Message(Owner, evBroadcast, cmRecordHistory, nullptr);
    if (Flags & bfBroadcast) {
        Message(Owner, evBroadcast, Command, this);
    } else {
        TEvent e;
        e.What = evCommand;
        e.Message.Command = Command;
        e.Message.InfoPtr = this;
        PutEvent(e);
    }
}

} // namespace merk::ui
