// Drawing and handling of list viewers and list boxes.
#include "dialogs/list_viewer.h"

#include "ui/group.h"

#include <algorithm>

namespace merk::ui {

namespace {

// Active, inactive, focused, selected, divider: entries 26 to 29 of a dialog's palette.
constexpr std::uint8_t kPalette[] = {26, 26, 27, 28, 29};

// Markers around the focused and the selected item where colours cannot tell them apart.
constexpr std::uint8_t kMarkers[] = {0xAF, 0xAE, 0x1A, 0x1B, ' ', ' '};

constexpr std::uint8_t kDivider = 0xB3;

} // namespace

TListViewer::TListViewer(const TRect& bounds, int numCols, TScrollBar* hScrollBar,
                         TScrollBar* vScrollBar)
    : TView(bounds), HScrollBar(hScrollBar), VScrollBar(vScrollBar), NumCols(std::max(numCols, 1)) {
    Options |= ofFirstClick | ofSelectable;
    EventMask |= evBroadcast | evMouseWheel;
    UpdateScrollBars();
}

// The bar's value is an item number, so its range ends at Range - 1, or at 0 for an empty list.
// One column of 10 rows pages by 9, keeping one item in common between pages; several columns page
// by the whole view, and an arrow moves by one column of items.
void TListViewer::UpdateScrollBars() {
    if (VScrollBar) {
        const int pg = NumCols == 1 ? std::max(Size.Y - 1, 1) : Size.Y * NumCols;
        const int ar = NumCols == 1 ? 1 : std::max(Size.Y, 1);
        VScrollBar->SetParams(Focused, 0, std::max(Range - 1, 0), pg, ar);
    }
    if (HScrollBar) HScrollBar->SetStep(std::max(Size.X / NumCols, 1), 1);
}

void TListViewer::ChangeBounds(const TRect& bounds) {
    TView::ChangeBounds(bounds);
    // The page and arrow steps are derived from Size, so they are worked out again once the base
    // class has handled the new bounds.
    UpdateScrollBars();
}

TPalette TListViewer::GetPalette() const {
    return TPalette(kPalette);
}

std::string TListViewer::GetText(int, int) const {
    return {};
}

void TListViewer::Draw() {
    const bool active = (State & (sfSelected | sfActive)) == (sfSelected | sfActive);
    const auto normal = static_cast<std::uint8_t>(GetColor(active ? 1 : 2));
    const auto focusedColor = static_cast<std::uint8_t>(GetColor(3));
    const auto selectedColor = static_cast<std::uint8_t>(GetColor(4));
    const auto dividerColor = static_cast<std::uint8_t>(GetColor(5));
    const int indent = HScrollBar ? std::max(HScrollBar->Value, 0) : 0;
    const int colWidth = Size.X / NumCols + 1;
    for (int i = 0; i < Size.Y; ++i) {
        TDrawBuffer b;
        for (int j = 0; j < NumCols; ++j) {
            const int item = j * Size.Y + i + TopItem;
            const int curCol = j * colWidth;
            std::uint8_t color;
            int marker;
            if (active && item == Focused && Range > 0) {
                color = focusedColor;
                SetCursor(curCol + 1, i);
                marker = 0;
            } else if (item < Range && IsSelected(item)) {
                color = selectedColor;
                marker = 2;
            } else {
                color = normal;
                marker = 4;
            }
            b.MoveChar(curCol, ' ', color, colWidth);
            if (item < Range) {
                DrawItemText(b, curCol + 1, item, indent, colWidth - 2, color);
                if (ShowMarkers) {
                    b.PutChar(curCol, kMarkers[marker]);
                    b.PutChar(curCol + colWidth - 2, kMarkers[marker + 1]);
                }
            } else if (i == 0 && j == 0) {
                b.MoveStr(curCol + 1, "<empty>", static_cast<std::uint8_t>(GetColor(1)));
            }
            b.MoveChar(curCol + colWidth - 1, kDivider, dividerColor, 1);
        }
        WriteLine(0, i, Size.X, 1, b);
    }
}

void TListViewer::DrawItemText(TDrawBuffer& b, int x, int item, int indent, int width,
                               std::uint8_t color) const {
    std::string text = GetText(item, 255);
    text = indent < static_cast<int>(text.size()) ? text.substr(indent) : "";
    if (static_cast<int>(text.size()) > width)
        text.resize(static_cast<std::size_t>(std::max(width, 0)));
    b.MoveStr(x, text, color);
}

// Expects a valid item number; FocusItemNum is the entry that checks it. One column scrolls just
// far enough, while several columns keep TopItem on a column start: with 5 rows, 2 columns and
// TopItem 0, item 12 gives 12 - 2 - 5 = 5, which puts it in the last column.
void TListViewer::FocusItem(int item) {
    Focused = item;
    if (Size.Y > 0) {
        if (item < TopItem) {
            TopItem = NumCols == 1 ? item : item - item % Size.Y;
        } else if (item >= TopItem + Size.Y * NumCols) {
            TopItem =
                NumCols == 1 ? item - Size.Y + 1 : item - item % Size.Y - Size.Y * (NumCols - 1);
        }
    }
    // The bar answers a changed value with a broadcast that can come back to HandleEvent. Focused
    // is already set by then, so the comparison there finds both equal and goes no further.
    if (VScrollBar) VScrollBar->SetValue(item);
    DrawView();
}

void TListViewer::FocusItemNum(int item) {
    // An empty list has no item to focus, and clamp must not be called with an upper limit below
    // the lower one.
    if (Range <= 0) return;
    FocusItem(std::clamp(item, 0, Range - 1));
}

void TListViewer::SelectItem(int) {
    Message(Owner, evBroadcast, cmListItemSelected, this);
}

// Focused is limited first because TopItem must not lie beyond it. Going from 10 items to 3 with
// Focused 8 and TopItem 6 makes both 2; an empty list makes both 0.
void TListViewer::SetRange(int range) {
    Range = std::max(range, 0);
    Focused = std::clamp(Focused, 0, std::max(Range - 1, 0));
    TopItem = std::clamp(TopItem, 0, Focused);
    UpdateScrollBars();
    DrawView();
}

void TListViewer::SetState(std::uint16_t aState, bool enable) {
    TView::SetState(aState, enable);
    if (aState & (sfSelected | sfActive | sfFocused)) DrawView();
}

void TListViewer::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    const int colWidth = Size.X / NumCols + 1;
    const auto itemAt = [&](TPoint local) {
        return local.Y + Size.Y * (local.X / colWidth) + TopItem;
    };
    switch (event.What) {
    case evMouseWheel:
        // The wheel moves the focused item, so it takes the focus first, as a click on the
        // scroll bar does: whatever follows the focused item follows it then too.
        if ((Options & ofSelectable) && !(State & sfSelected)) Focus();
        FocusItemNum(Focused + kWheelLines * event.Mouse.Wheel);
        ClearEvent(event);
        break;
    case evMouseDown: {
        const bool dbl = event.Mouse.Double;
        int newItem = itemAt(MakeLocal(event.Mouse.Where));
        do {
            const TPoint local = MakeLocal(event.Mouse.Where);
            if (MouseInView(event.Mouse.Where)) {
                newItem = itemAt(local);
            } else if (event.What == evMouseAuto) {
                // Held beyond an edge: scroll item by item.
                if (NumCols == 1 ? local.Y < 0 : local.X < 0)
                    newItem = Focused - (NumCols == 1 ? 1 : Size.Y);
                else if (NumCols == 1 ? local.Y >= Size.Y : local.X >= Size.X)
                    newItem = Focused + (NumCols == 1 ? 1 : Size.Y);
            }
            if (newItem != Focused) FocusItemNum(newItem);
            if (dbl) break;
        } while (MouseEvent(event, evMouseMove | evMouseAuto));
        if (dbl && Focused < Range) SelectItem(Focused);
        ClearEvent(event);
        break;
    }
    case evKeyDown: {
        int newItem;
        if (event.Key.CharCode() == ' ' && Focused < Range) {
            SelectItem(Focused);
            ClearEvent(event);
            return;
        }
        const int page = Size.Y * NumCols;
        switch (event.Key.KeyCode) {
        case kbUp:
            newItem = Focused - 1;
            break;
        case kbDown:
            newItem = Focused + 1;
            break;
        case kbRight:
            if (NumCols == 1) return;
            newItem = Focused + Size.Y;
            break;
        case kbLeft:
            if (NumCols == 1) return;
            newItem = Focused - Size.Y;
            break;
        case kbPgDn:
            newItem = Focused + page;
            break;
        case kbPgUp:
            newItem = Focused - page;
            break;
        case kbHome:
            newItem = TopItem;
            break;
        case kbEnd:
            newItem = TopItem + page - 1;
            break;
        case kbCtrlPgDn:
            newItem = Range - 1;
            break;
        case kbCtrlPgUp:
            newItem = 0;
            break;
        default:
            return;
        }
        FocusItemNum(newItem);
        ClearEvent(event);
        break;
    }
    case evBroadcast:
        if (!(Options & ofSelectable)) break;
        if (event.Message.Command == cmScrollBarClicked &&
            (event.Message.InfoPtr == HScrollBar || event.Message.InfoPtr == VScrollBar)) {
            Focus();
        } else if (event.Message.Command == cmScrollBarChanged) {
            if (VScrollBar && event.Message.InfoPtr == VScrollBar) {
                if (VScrollBar->Value != Focused) FocusItemNum(VScrollBar->Value);
            } else if (HScrollBar && event.Message.InfoPtr == HScrollBar) {
                DrawView();
            }
        }
        break;
    default:
        break;
    }
}

TListBox::TListBox(const TRect& bounds, int numCols, TScrollBar* scrollBar)
    : TListViewer(bounds, numCols, nullptr, scrollBar) {}

std::string TListBox::GetText(int item, int maxLen) const {
    if (item < 0 || item >= static_cast<int>(Items_.size())) return {};
    return Items_[static_cast<std::size_t>(item)].substr(0, static_cast<std::size_t>(maxLen));
}

void TListBox::NewList(std::vector<std::string> items) {
    Items_ = std::move(items);
    // The position is reset before SetRange, which would otherwise clamp the old one into the new
    // list and pass it on to the scroll bar.
    Focused = 0;
    TopItem = 0;
    SetRange(static_cast<int>(Items_.size()));
}

} // namespace merk::ui
