// The frame of a window.
#include "ui/frame.h"

#include "ui/group.h"
#include "ui/window.h"

#include <algorithm>
#include <array>

namespace merk::ui {

namespace {

// Maps the five frame colours onto the first three of the window: passive border and title share
// 1, active border and title share 2, the icons take 3.
constexpr std::array<std::uint8_t, 5> kFramePalette = {1, 1, 2, 2, 3};

// Corner and line characters of code page 437: top-left, top-right, bottom-left,
// bottom-right, horizontal, vertical.
struct TBorder {
    std::uint8_t TL, TR, BL, BR, H, V;
};
constexpr TBorder kSingle{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr TBorder kDouble{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

constexpr std::uint8_t kCloseGlyph = 0xFE;  // ■
constexpr std::uint8_t kZoomGlyph = 0x18;   // ↑
constexpr std::uint8_t kUnzoomGlyph = 0x12; // ↕

// Gives null when the frame has no owner or the owner is not a TWindow, so callers test the
// result.
TWindow* WindowOf(const TView& v) {
    return dynamic_cast<TWindow*>(v.Owner);
}

} // namespace

// The group's DoHandleEvent tests EventMask, so broadcasts reach the frame only with this bit set.
TFrame::TFrame(const TRect& bounds) : TView(bounds) {
    GrowMode = gfGrowHiX | gfGrowHiY;
    EventMask |= evBroadcast;
}

TPalette TFrame::GetPalette() const {
    return kFramePalette;
}

void TFrame::Draw() {
    const TWindow* w = WindowOf(*this);
    std::uint8_t flags = w ? w->Flags : 0;
    // While being dragged, an active window is drawn as a passive one: single lines, no icons.
    bool active = (State & sfActive) && !(State & sfDragging);
    std::uint8_t cFrame = static_cast<std::uint8_t>(GetColor(active ? 3 : 1));
    std::uint8_t cTitle = static_cast<std::uint8_t>(GetColor(active ? 4 : 2));
    std::uint8_t cIcon = static_cast<std::uint8_t>(GetColor(5));
    const TBorder& f = active ? kDouble : kSingle;
    int width = Size.X;

    TDrawBuffer b;
    b.MoveChar(0, f.H, cFrame, width);
    b.PutChar(0, f.TL);
    b.PutChar(width - 1, f.TR);
    // Room for the title: what the icons and corners leave.
    int room = width - 4;
    // An active window 40 cells wide with both icons and a number leaves 40 - 4 - 6 - 6 - 2 = 22
    // cells for the title.
    if (active && (flags & wfClose)) room -= 6;
    if (active && (flags & wfZoom)) room -= 6;
    if (w && w->Number != wnNoNumber && w->Number < 10) room -= 2;
    std::string title = w ? w->GetTitle(std::max(room, 0)) : std::string();
    int len = std::min(static_cast<int>(title.size()), std::max(room, 0));
    if (len > 0) {
        // Centred on the whole width, not on the free room: a title of 10 in 40 cells starts at
        // column 15, with blanks at 14 and 25 to part it from the line.
        int i = (width - len) / 2;
        b.PutChar(i - 1, ' ');
        b.MoveBuf(i, title, cTitle, len);
        b.PutChar(i + len, ' ');
    }
    // Only one cell is kept for the number, so windows numbered 10 and up show none. With a zoom
    // icon it moves left, clear of the icon's columns from width - 5 to width - 3.
    if (w && w->Number != wnNoNumber && w->Number < 10) {
        int x = (active && (flags & wfZoom)) ? width - 7 : width - 3;
        b.PutChar(x, static_cast<std::uint8_t>('0' + w->Number));
    }
    if (active && (flags & wfClose)) {
        b.PutChar(kCloseIconFirst, '[');
        b.PutChar(kCloseIconFirst + 1, kCloseGlyph);
        b.PutAttribute(kCloseIconFirst + 1, cIcon);
        b.PutChar(kCloseIconLast, ']');
    }
    if (active && (flags & wfZoom)) {
        // `w` cannot be null here, because without a window `flags` is 0. A window already at its
        // maximum size shows the unzoom glyph.
        TPoint min, max;
        w->SizeLimits(min, max);
        b.PutChar(width - 5, '[');
        b.PutChar(width - 4, w->Size == max ? kUnzoomGlyph : kZoomGlyph);
        b.PutAttribute(width - 4, cIcon);
        b.PutChar(width - 3, ']');
    }
    WriteLine(0, 0, width, 1, b);

    b.MoveChar(0, ' ', cFrame, width);
    b.PutChar(0, f.V);
    b.PutChar(width - 1, f.V);
    // One composed line serves all the rows between top and bottom.
    WriteLine(0, 1, width, Size.Y - 2, b);

    b.MoveChar(0, f.H, cFrame, width);
    b.PutChar(0, f.BL);
    b.PutChar(width - 1, f.BR);
    // The handle uses single-line characters even though the active border is double, which sets
    // the corner apart.
    if (active && (flags & wfGrow)) {
        // The resize handle in the bottom-right corner.
        b.PutChar(width - 2, kSingle.H);
        b.PutChar(width - 1, kSingle.BR);
        b.PutAttribute(width - 2, cIcon);
        b.PutAttribute(width - 1, cIcon);
    }
    WriteLine(0, Size.Y - 1, width, 1, b);
}

// MouseEvent refills `event` until it returns false, and only that last position decides. Moving
// off the icon before then cancels the press.
bool TFrame::TrackIcon(TEvent& event, int first, int last) {
    auto on = [&](const TEvent& e) {
        TPoint m = MakeLocal(e.Mouse.Where);
        return m.Y == 0 && m.X >= first && m.X <= last;
    };
    while (MouseEvent(event, evMouseMove)) {
    }
    return on(event);
}

// The window's own DragMode is combined with the move or grow mode; its size limits and its
// owner's extent go along as the bounds of the drag.
void TFrame::DragWindow(TEvent& event, std::uint8_t mode) {
    TWindow* w = WindowOf(*this);
    if (!w || !w->Owner) return;
    TPoint min, max;
    w->SizeLimits(min, max);
    w->DragView(event, static_cast<std::uint8_t>(w->DragMode | mode), w->Owner->GetExtent(), min,
                max);
}

void TFrame::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    TWindow* w = WindowOf(*this);
    if (event.What != evMouseDown || !w) return;
    TPoint m = MakeLocal(event.Mouse.Where);
    bool active = (State & sfActive) != 0;
    // The order of the tests matters on the top row: the close icon first, then zoom, which also
    // takes a double click elsewhere on the row, and only then moving.
    if (m.Y == 0) {
        if (active && (w->Flags & wfClose) && m.X >= kCloseIconFirst && m.X <= kCloseIconLast) {
            if (TrackIcon(event, kCloseIconFirst, kCloseIconLast)) {
                TEvent e;
                e.What = evCommand;
                e.Message.Command = cmClose;
                e.Message.InfoPtr = w;
                PutEvent(e);
            }
            ClearEvent(event);
        } else if (active && (w->Flags & wfZoom) &&
                   (event.Mouse.Double || (m.X >= Size.X - 5 && m.X <= Size.X - 3))) {
            // A double click zooms without tracking, as it need not be on the icon.
            if (event.Mouse.Double || TrackIcon(event, Size.X - 5, Size.X - 3)) {
                TEvent e;
                e.What = evCommand;
                e.Message.Command = cmZoom;
                // The window goes along in InfoPtr so that a receiver can tell which one is meant.
                e.Message.InfoPtr = w;
                PutEvent(e);
            }
            ClearEvent(event);
        } else if (w->Flags & wfMove) {
            DragWindow(event, dmDragMove);
            ClearEvent(event);
        }
    } else if (active && (w->Flags & wfGrow) && m.X >= Size.X - 2 && m.Y == Size.Y - 1) {
        // The hit area is the two cells where Draw puts the handle.
        DragWindow(event, dmDragGrow);
        ClearEvent(event);
    }
}

void TFrame::SetState(std::uint16_t aState, bool enable) {
    TView::SetState(aState, enable);
    // Draw chooses its lines, colours and icons by these two bits, so a change of either needs a
    // redraw.
    if (aState & (sfActive | sfDragging)) DrawView();
}

} // namespace merk::ui
