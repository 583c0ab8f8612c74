// Drawing and handling of scroll bars.
#include "dialogs/scroll_bar.h"

#include "ui/group.h"

#include <algorithm>

namespace merk::ui {

namespace {

constexpr std::array<std::uint8_t, 5> kVChars = {0x1E, 0x1F, 0xB1, 0xFE, 0xB2};
constexpr std::array<std::uint8_t, 5> kHChars = {0x11, 0x10, 0xB1, 0xFE, 0xB2};

// Page, arrows, indicator: entries 4 and 5 of a window's or dialog's palette.
constexpr std::uint8_t kPalette[] = {4, 5, 5};

} // namespace

TScrollBar::TScrollBar(const TRect& bounds) : TView(bounds) {
    Chars_ = Vertical() ? kVChars : kHChars;
    GrowMode =
        Vertical() ? (gfGrowLoX | gfGrowHiX | gfGrowHiY) : (gfGrowLoY | gfGrowHiX | gfGrowHiY);
}

TPalette TScrollBar::GetPalette() const {
    return TPalette(kPalette);
}

// Two arrows and one track cell are the least a bar needs. The minimum of 3 also keeps the track
// length GetSize() - 3 from going negative in GetPos and ValueAt.
int TScrollBar::GetSize() const {
    return std::max(3, Vertical() ? Size.Y : Size.X);
}

// Scales the value to the track and rounds to the nearest cell; adding range before dividing by
// twice the range does the rounding. For length 10, range 0 to 100 and value 50, (50 * 7 * 2 +
// 100) / 200 is 4, so the position is 5. Without a range it is 1, which also avoids a division by
// zero.
int TScrollBar::GetPos() const {
    const int range = Max - Min;
    if (range <= 0) return 1;
    const long long track = GetSize() - 3;
    return static_cast<int>(((Value - Min) * track * 2 + range) / (2LL * range)) + 1;
}

// The reverse of GetPos, used while the indicator is dragged. With length 10 and range 0 to 100,
// position 1 gives 0, position 8 gives 100, and position 5 gives 807 / 14 = 57. A bar without
// spare track cells yields Min instead of dividing by zero.
int TScrollBar::ValueAt(int pos) const {
    const int track = GetSize() - 3;
    if (track <= 0) return Min;
    const long long range = Max - Min;
    return Min + static_cast<int>(((pos - 1) * range * 2 + track) / (2LL * track));
}

void TScrollBar::Draw() {
    // The orientation depends on the current width, which may have changed since construction, so
    // the characters are chosen again.
    Chars_ = Vertical() ? kVChars : kHChars;
    const int s = GetSize() - 1;
    TDrawBuffer b;
    b.MoveChar(0, Chars_[0], static_cast<std::uint8_t>(GetColor(2)), 1);
    if (Max == Min) {
        b.MoveChar(1, Chars_[4], static_cast<std::uint8_t>(GetColor(1)), s - 1);
    } else {
        b.MoveChar(1, Chars_[2], static_cast<std::uint8_t>(GetColor(1)), s - 1);
        b.MoveChar(GetPos(), Chars_[3], static_cast<std::uint8_t>(GetColor(3)), 1);
    }
    b.MoveChar(s, Chars_[1], static_cast<std::uint8_t>(GetColor(2)), 1);
    if (Vertical()) {
        // The bar is composed as a row in the buffer; a vertical one is then written cell by cell,
        // entry y going to row y.
        for (int y = 0; y < Size.Y; ++y)
            WriteBuf(0, y, 1, 1, b.Data() + y);
    } else {
        WriteLine(0, 0, Size.X, 1, b);
    }
}

void TScrollBar::ScrollDraw() {
    Message(Owner, evBroadcast, cmScrollBarChanged, this);
}

// Works on the bits of the part numbers: bit 1 chooses page or arrow step, bit 0 the direction.
// The vertical parts are the horizontal ones plus 4, so both share these bits: sbPageUp is 6,
// binary 110, and gives -PgStep.
int TScrollBar::ScrollStep(int part) const {
    const int step = (part & 2) ? PgStep : ArStep;
    return (part & 1) ? step : -step;
}

void TScrollBar::SetParams(int value, int min, int max, int pgStep, int arStep) {
    // Raising max to min gives clamp a valid interval; a reversed range becomes the single value
    // min.
    max = std::max(max, min);
    value = std::clamp(value, min, max);
    const int oldValue = Value;
    if (Value != value || Min != min || Max != max) {
        Value = value;
        Min = min;
        Max = max;
        DrawView();
        // The broadcast waits until value and limits are all stored, since a receiver may read
        // them at once. A change of the limits alone redraws without a broadcast.
        if (oldValue != value) ScrollDraw();
    }
    PgStep = pgStep;
    ArStep = arStep;
}

// Returns -1 for a point outside the bar. The indicator is tested before the page areas because it
// sits between them. Without a range there is no indicator and GetPos is 1, so the whole track
// counts as the page area after it.
int TScrollBar::PartAt(TPoint local) const {
    const int at = Vertical() ? local.Y : local.X;
    const int across = Vertical() ? local.X : local.Y;
    const int s = GetSize() - 1;
    if (across < 0 || across >= (Vertical() ? Size.X : Size.Y) || at < 0 || at > s) return -1;
    if (at == GetPos() && Max != Min) return sbIndicator;
    int part;
    if (at < 1)
        part = sbLeftArrow;
    else if (at < GetPos())
        part = sbPageLeft;
    else if (at < s)
        part = sbPageRight;
    else
        part = sbRightArrow;
    // Adding 4 turns a left or right part into its up or down counterpart, for example sbPageRight
    // (3) into sbPageDown (7).
    return Vertical() ? part + 4 : part;
}

void TScrollBar::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    switch (event.What) {
    case evMouseDown: {
        // Sent before the value changes, so a list viewer that owns the bar's position can take
        // the focus first.
        Message(Owner, evBroadcast, cmScrollBarClicked, this);
        const int part = PartAt(MakeLocal(event.Mouse.Where));
        if (part < 0) break;
        if (part != sbIndicator) {
            // Step on the press and on every auto-repeat while the mouse stays on the part.
            do {
                // The part is looked up again for each repeat. While paging, the indicator moves
                // towards the mouse, and once it reaches it the part differs and the stepping
                // stops.
                if (PartAt(MakeLocal(event.Mouse.Where)) == part)
                    SetValue(Value + ScrollStep(part));
            } while (MouseEvent(event, evMouseAuto));
        } else {
            while (MouseEvent(event, evMouseMove | evMouseAuto)) {
                const TPoint p = MakeLocal(event.Mouse.Where);
                // Positions are kept on the track, between the arrows, so dragging past an end
                // gives the minimum or maximum.
                const int at = std::clamp(Vertical() ? p.Y : p.X, 1, GetSize() - 2);
                SetValue(ValueAt(at));
            }
        }
        ClearEvent(event);
        break;
    }
    case evKeyDown: {
        if (!(State & sfVisible)) break;
        // A part of 0 or more means a relative step; -1 means that target holds the value to go
        // to.
        int part = -1;
        int target = Value;
        const std::uint16_t key = event.Key.KeyCode;
        if (Vertical()) {
            switch (key) {
            case kbUp:
                part = sbUpArrow;
                break;
            case kbDown:
                part = sbDownArrow;
                break;
            case kbPgUp:
                part = sbPageUp;
                break;
            case kbPgDn:
                part = sbPageDown;
                break;
            case kbCtrlPgUp:
                target = Min;
                break;
            case kbCtrlPgDn:
                target = Max;
                break;
            default:
                // An unknown key leaves before the broadcast and before ClearEvent, so it causes
                // no change of focus and stays available to others.
                return;
            }
        } else {
            switch (key) {
            case kbLeft:
                part = sbLeftArrow;
                break;
            case kbRight:
                part = sbRightArrow;
                break;
            case kbCtrlLeft:
                part = sbPageLeft;
                break;
            case kbCtrlRight:
                part = sbPageRight;
                break;
            case kbHome:
                target = Min;
                break;
            case kbEnd:
                target = Max;
                break;
            default:
                return;
            }
        }
        Message(Owner, evBroadcast, cmScrollBarClicked, this);
        SetValue(part >= 0 ? Value + ScrollStep(part) : target);
        ClearEvent(event);
        break;
    }
    default:
        break;
    }
}

// The far edges of a rectangle are exclusive. For an extent from (0, 0) to (40, 20), the vertical
// bar takes column 39, rows 1 to 18, and the horizontal one row 19, columns 2 to 37, which leaves
// the frame corners free. Ownership passes to the window; the returned pointer is for access.
TScrollBar* InsertFrameScrollBar(TGroup& window, bool vertical) {
    const TRect ext = window.GetExtent();
    const TRect r = vertical ? TRect(ext.B.X - 1, ext.A.Y + 1, ext.B.X, ext.B.Y - 1)
                             : TRect(ext.A.X + 2, ext.B.Y - 1, ext.B.X - 2, ext.B.Y);
    return window.Insert(std::make_unique<TScrollBar>(r));
}

} // namespace merk::ui
