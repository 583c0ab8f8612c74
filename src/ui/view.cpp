// The view: geometry, drawing through the owner chain, palettes, state, events, commands.
#include "ui/view.h"

#include "screen/cp437.h"
#include "ui/group.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace merk::ui {

namespace {

// When lo exceeds hi the lower bound wins: Range(5, 8, 3) first gives 3, then 8. std::clamp would
// need lo <= hi.
int Range(int v, int lo, int hi) {
    return std::max(lo, std::min(v, hi));
}

} // namespace

TCommandSet TView::CurCommandSet = TView::InitialCommands();
bool TView::CommandSetChanged = false;
TPoint TView::ShadowSize{2, 1};
std::uint8_t TView::ShadowAttr = 0x08;
bool TView::ShowMarkers = false;
TView* TView::TheTopView = nullptr;

TView::TView(const TRect& bounds) {
    SetBounds(bounds);
}

// The redraw comes after Detach, so the owner paints the area with this view gone from its list.
// TheTopView is cleared first, so that TopView() can't return a destroyed view.
TView::~TView() {
    if (TheTopView == this) TheTopView = nullptr;
    if (Owner) {
        TGroup* owner = Owner;
        TRect area = ShadowedBounds();
        bool visible = (State & sfVisible) != 0;
        owner->Detach(this);
        if (visible) owner->RedrawArea(area);
    }
}

// Geometry -----------------------------------------------------------------------------------

TRect TView::GetBounds() const {
    return TRect(Origin.X, Origin.Y, Origin.X + Size.X, Origin.Y + Size.Y);
}

TRect TView::GetExtent() const {
    return TRect(0, 0, Size.X, Size.Y);
}

// Stores the position and size without drawing. Locate is the way to move a view already on the
// screen, as it also repaints the cells the view leaves.
void TView::SetBounds(const TRect& bounds) {
    Origin = bounds.A;
    Size = TPoint{bounds.B.X - bounds.A.X, bounds.B.Y - bounds.A.Y};
}

void TView::ChangeBounds(const TRect& bounds) {
    SetBounds(bounds);
    DrawView();
}

// Each edge whose grow flag is set follows the owner, and the resulting size is then clamped. The
// owner must have its new size already, because the old one is worked out as Owner->Size minus
// delta.
TRect TView::CalcBounds(TPoint delta) const {
    TRect b = GetBounds();
    auto grow = [this](int& i, int s, int d) {
        if (GrowMode & gfGrowRel) {
            // s is the owner's new size and s - d its old one; half the divisor is added to round.
            // An edge at 40 in an owner growing from 80 to 100 becomes (40 * 100 + 40) / 80 = 50,
            // while without gfGrowRel it would move to 60. An old size of 0 leaves the edge where
            // it is.
            if (s - d != 0) i = (i * s + ((s - d) >> 1)) / (s - d);
        } else {
            i += d;
        }
    };
    int sx = Owner ? Owner->Size.X : 0;
    int sy = Owner ? Owner->Size.Y : 0;
    if (GrowMode & gfGrowLoX) grow(b.A.X, sx, delta.X);
    if (GrowMode & gfGrowHiX) grow(b.B.X, sx, delta.X);
    if (GrowMode & gfGrowLoY) grow(b.A.Y, sy, delta.Y);
    if (GrowMode & gfGrowHiY) grow(b.B.Y, sy, delta.Y);
    TPoint min, max;
    SizeLimits(min, max);
    // The clamp moves the right and bottom edges; the top left corner stays as computed.
    b.B.X = b.A.X + Range(b.B.X - b.A.X, min.X, max.X);
    b.B.Y = b.A.Y + Range(b.B.Y - b.A.Y, min.Y, max.Y);
    return b;
}

void TView::SizeLimits(TPoint& min, TPoint& max) const {
    min = TPoint{0, 0};
    max = Owner ? Owner->Size : TPoint{INT_MAX, INT_MAX};
}

// Clamps the size but not the position, so a caller that wants the view kept inside some area must
// see to that first, as MoveGrow does.
void TView::Locate(TRect bounds) {
    TPoint min, max;
    SizeLimits(min, max);
    bounds.B.X = bounds.A.X + Range(bounds.Width(), min.X, max.X);
    bounds.B.Y = bounds.A.Y + Range(bounds.Height(), min.Y, max.Y);
    if (bounds == GetBounds()) return;
    // Taken before ChangeBounds, as the old place is lost afterwards. The union with the new place
    // repaints both the cells left behind and those newly covered, shadows included.
    TRect area = ShadowedBounds();
    ChangeBounds(bounds);
    if (Owner && (State & sfVisible)) {
        area.Union(ShadowedBounds());
        Owner->RedrawArea(area);
    }
}

void TView::MoveTo(int x, int y) {
    Locate(TRect(x, y, x + Size.X, y + Size.Y));
}

void TView::GrowTo(int x, int y) {
    Locate(TRect(Origin.X, Origin.Y, Origin.X + x, Origin.Y + y));
}

namespace {

// One step of a drag: clamps the size, then the position, and hands the result to Locate. The size
// comes first because the position limits are computed from it. With limits 0..80 and a width of
// 20, p.X may run from -19 to 79.
void MoveGrow(TView& v, TPoint p, TPoint s, const TRect& limits, TPoint minSize, TPoint maxSize,
              std::uint8_t mode) {
    s.X = Range(s.X, minSize.X, maxSize.X);
    s.Y = Range(s.Y, minSize.Y, maxSize.Y);
    // At least one column and row stay inside the limits.
    p.X = std::min(std::max(p.X, limits.A.X - s.X + 1), limits.B.X - 1);
    p.Y = std::min(std::max(p.Y, limits.A.Y - s.Y + 1), limits.B.Y - 1);
    // Each dmLimit flag keeps one whole edge inside the limits. The high limits are applied last,
    // so they win for a view that is too large: a width of 90 in 0..80 with both X flags ends at
    // p.X = -10.
    if (mode & dmLimitLoX) p.X = std::max(p.X, limits.A.X);
    if (mode & dmLimitLoY) p.Y = std::max(p.Y, limits.A.Y);
    if (mode & dmLimitHiX) p.X = std::min(p.X, limits.B.X - s.X);
    if (mode & dmLimitHiY) p.Y = std::min(p.Y, limits.B.Y - s.Y);
    v.Locate(TRect(p.X, p.Y, p.X + s.X, p.Y + s.Y));
}

} // namespace

void TView::DragView(TEvent& event, std::uint8_t mode, TRect limits, TPoint minSize,
                     TPoint maxSize) {
    // While this flag is set, GetHelpCtx answers hcDragging.
    SetState(sfDragging, true);
    if (event.What == evMouseDown) {
        if (mode & dmDragMove) {
            // The distance from the mouse to the origin stays fixed, so the grabbed cell stays
            // under the mouse: origin 10, press at 14, offset -4, and a move to 20 puts the origin
            // at 16. The mouse is in screen coordinates and Origin in the owner's, but that
            // constant difference cancels out.
            TPoint off{Origin.X - event.Mouse.Where.X, Origin.Y - event.Mouse.Where.Y};
            do {
                TPoint p{event.Mouse.Where.X + off.X, event.Mouse.Where.Y + off.Y};
                MoveGrow(*this, p, Size, limits, minSize, maxSize, mode);
            } while (MouseEvent(event, evMouseMove));
        } else {
            // The same idea for the size: width 30 with a press at 39 gives -9, so the mouse at 42
            // makes the width 33.
            TPoint off{Size.X - event.Mouse.Where.X, Size.Y - event.Mouse.Where.Y};
            do {
                TPoint s{event.Mouse.Where.X + off.X, event.Mouse.Where.Y + off.Y};
                MoveGrow(*this, Origin, s, limits, minSize, maxSize, mode);
            } while (MouseEvent(event, evMouseMove));
        }
    } else {
        DragByKeys(mode, limits, minSize, maxSize);
    }
    SetState(sfDragging, false);
}

// Runs its own key loop until Enter or Esc. Every other key goes through MoveGrow, and one that
// changes nothing ends in the early return of Locate unless the limits require a correction.
void TView::DragByKeys(std::uint8_t mode, const TRect& limits, TPoint minSize, TPoint maxSize) {
    TRect saved = GetBounds();
    for (;;) {
        TEvent e;
        KeyEvent(e);
        // Each step starts from the bounds as last clamped, so keys pressed against a limit don't
        // pile up and the first key back takes effect at once.
        TPoint p = Origin;
        TPoint s = Size;
        // Arrows move the view; with dmDragGrow alone they resize it, and Ctrl-Left and
        // Ctrl-Right change the width in either mode.
        bool move = (mode & dmDragMove) != 0;
        switch (e.Key.KeyCode) {
        case kbLeft:
            (move ? p.X : s.X) -= 1;
            break;
        case kbRight:
            (move ? p.X : s.X) += 1;
            break;
        case kbUp:
            (move ? p.Y : s.Y) -= 1;
            break;
        case kbDown:
            (move ? p.Y : s.Y) += 1;
            break;
        case kbCtrlLeft:
            if (mode & dmDragGrow) s.X -= 1;
            break;
        case kbCtrlRight:
            if (mode & dmDragGrow) s.X += 1;
            break;
        case kbEnter:
            return;
        case kbEsc:
            // Restores the starting bounds directly through Locate, without applying the drag
            // limits.
            Locate(saved);
            return;
        default:
            break;
        }
        MoveGrow(*this, p, s, limits, minSize, maxSize, mode);
    }
}

// Adds the origins of this view and all its owners. A view at (2, 1) in a dialog at (10, 6) of an
// application at (0, 0) maps its (0, 0) to (12, 7). MakeLocal is the exact inverse.
TPoint TView::MakeGlobal(TPoint p) const {
    for (const TView* v = this; v; v = v->Owner) {
        p.X += v->Origin.X;
        p.Y += v->Origin.Y;
    }
    return p;
}

TPoint TView::MakeLocal(TPoint p) const {
    for (const TView* v = this; v; v = v->Owner) {
        p.X -= v->Origin.X;
        p.Y -= v->Origin.Y;
    }
    return p;
}

bool TView::MouseInView(TPoint global) const {
    return GetExtent().Contains(MakeLocal(global));
}

// Covers is asked last, so an override receives only points inside the extent.
bool TView::ContainsMouse(const TEvent& event) const {
    return (State & sfVisible) && MouseInView(event.Mouse.Where) &&
           Covers(MakeLocal(event.Mouse.Where));
}

// Drawing ------------------------------------------------------------------------------------

void TView::Draw() {
    TDrawBuffer b;
    b.MoveChar(0, ' ', static_cast<std::uint8_t>(GetColor(1)), Size.X);
    WriteLine(0, 0, Size.X, Size.Y, b);
}

bool TView::Covers(TPoint) const {
    return true;
}

void TView::DrawView() {
    if (Exposed()) Draw();
}

// All the Write methods end here. It clips to the extent, skips the cells cut off on the left and
// converts to the owner's coordinates. With x = -2, n = 10 and a width of 6, from is 0, to is 6,
// and the six cells from cells + 2 are passed on.
void TView::WriteCells(int x, int y, const TCell* cells, int n) {
    if (!Owner || !Exposed() || y < 0 || y >= Size.Y) return;
    int from = std::max(0, x);
    int to = std::min(Size.X, x + n);
    if (from >= to) return;
    Owner->WriteSpan(this, Origin.X + from, Origin.Y + y, cells + (from - x), to - from);
}

// w is also the distance between rows in cells, so a block must be stored with no gaps.
void TView::WriteBuf(int x, int y, int w, int h, const TCell* cells) {
    for (int row = 0; row < h; ++row)
        WriteCells(x, y + row, cells + static_cast<std::ptrdiff_t>(row) * w, w);
}

// Repeats the same buffer line on all h rows. The width is cut to the buffer's, or the cells past
// its end would be read.
void TView::WriteLine(int x, int y, int w, int h, const TDrawBuffer& b) {
    w = std::min(w, b.Width());
    for (int row = 0; row < h; ++row)
        WriteCells(x, y + row, b.Data(), w);
}

void TView::WriteChar(int x, int y, std::uint8_t ch, std::uint8_t color, int count) {
    // Must come before the cast below, which would turn a negative count into a huge size.
    if (count <= 0) return;
    std::vector<TCell> cells(static_cast<std::size_t>(count),
                             TCell{Cp437ToUnicode(ch), MapColor(color)});
    WriteCells(x, y, cells.data(), count);
}

// Takes one byte per column in code page 437, so the text's length in bytes is its width on the
// screen.
void TView::WriteStr(int x, int y, std::string_view s, std::uint8_t color) {
    std::uint8_t attr = MapColor(color);
    std::vector<TCell> cells;
    cells.reserve(s.size());
    for (char c : s)
        cells.push_back(TCell{Cp437ToUnicode(static_cast<std::uint8_t>(c)), attr});
    WriteCells(x, y, cells.data(), static_cast<int>(cells.size()));
}

TRect TView::ShadowedBounds() const {
    TRect r = GetBounds();
    if (State & sfShadow) {
        r.B.X += ShadowSize.X;
        r.B.Y += ShadowSize.Y;
    }
    return r;
}

void TView::DrawUnderSelf(const TRect& area) {
    if (Owner) Owner->RedrawArea(area);
}

// Showing and hiding ask for the same redraw, as the owner paints by the view's current state.
// SetState therefore changes the flag first.
void TView::DrawShow() {
    DrawUnderSelf(ShadowedBounds());
}

void TView::DrawHide() {
    DrawUnderSelf(ShadowedBounds());
}

// Colours ------------------------------------------------------------------------------------

TPalette TView::GetPalette() const {
    return {};
}

// Translates the number through each palette from this view up to the top; the last result is the
// attribute. Numbers count from 1: with a palette of {6, 7}, colour 2 becomes 7, which is then
// looked up in the next palette above. A zero or a number past a palette's end gives kErrorAttr.
std::uint8_t TView::MapColor(std::uint8_t color) const {
    if (color == 0) return kErrorAttr;
    for (const TView* v = this; v; v = v->Owner) {
        TPalette p = v->GetPalette();
        if (p.empty()) continue;
        if (color > p.size()) return kErrorAttr;
        color = p[color - 1];
        if (color == 0) return kErrorAttr;
    }
    return color;
}

std::uint16_t TView::GetColor(std::uint16_t color) const {
    std::uint16_t lo = MapColor(static_cast<std::uint8_t>(color & 0xFF));
    // A high byte of 0 means no second colour and stays 0, where MapColor would return kErrorAttr.
    std::uint16_t hi = (color >> 8) ? MapColor(static_cast<std::uint8_t>(color >> 8)) : 0;
    return static_cast<std::uint16_t>((hi << 8) | lo);
}

// State --------------------------------------------------------------------------------------

void TView::SetState(std::uint16_t aState, bool enable) {
    if (enable)
        State |= aState;
    else
        State &= static_cast<std::uint16_t>(~aState);
    if (!Owner) return;
    switch (aState) {
    case sfVisible:
        // Exposure follows visibility only under an exposed owner. It has to be set before the
        // redraw, since DrawView and WriteCells do nothing in a view that isn't exposed.
        if (Owner->State & sfExposed) SetState(sfExposed, enable);
        if (enable)
            DrawShow();
        else
            DrawHide();
        if (Options & ofSelectable) Owner->ResetCurrent();
        break;
    case sfFocused:
        Message(Owner, evBroadcast, enable ? cmReceivedFocus : cmReleasedFocus, this);
        break;
    case sfShadow: {
        // Either way the cells under the shadow change.
        TRect r = GetBounds();
        r.B.X += ShadowSize.X;
        r.B.Y += ShadowSize.Y;
        DrawUnderSelf(r);
        break;
    }
    default:
        break;
    }
}

void TView::Show() {
    if (!(State & sfVisible)) SetState(sfVisible, true);
}

void TView::Hide() {
    if (State & sfVisible) SetState(sfVisible, false);
}

void TView::Select() {
    if (!(Options & ofSelectable)) return;
    if (Options & ofTopSelect)
        MakeFirst();
    else if (Owner)
        Owner->SetCurrent(this, TSelectMode::Normal);
}

// Works from the outermost owner inwards; the climb stops at a view that is selected or modal. At
// each level the current view can refuse through Valid(cmReleasedFocus) if it has ofValidate, and
// then the result is false.
bool TView::Focus() {
    bool result = true;
    if (!(State & (sfSelected | sfModal)) && Owner) {
        result = Owner->Focus();
        if (result) {
            TView* cur = Owner->Current;
            if (!cur || !(cur->Options & ofValidate) || cur->Valid(cmReleasedFocus))
                Select();
            else
                result = false;
        }
    }
    return result;
}

void TView::MakeFirst() {
    if (Owner) PutInFrontOf(Owner->First());
}

// Views_ runs from back to front, so directly in front of the target means one index higher, and a
// null target means index 0.
void TView::PutInFrontOf(TView* target) {
    if (!Owner || target == this || (target && target->Owner != Owner)) return;
    auto& views = Owner->Views_;
    int at = Owner->IndexOf(this);
    int t = target ? Owner->IndexOf(target) : -1;
    if (t + 1 == at) return;
    views.erase(views.begin() + at);
    // Looked up again because the erase shifts later views down. Moving from index 1 in front of a
    // target at 3 finds the target at 2 now and inserts at 3.
    t = target ? Owner->IndexOf(target) : -1;
    views.insert(views.begin() + (t + 1), this);
    if (State & sfVisible) {
        Owner->RedrawArea(ShadowedBounds());
        if (Options & ofSelectable) Owner->ResetCurrent();
    }
}

// Without a view in TheTopView this is the nearest modal view among this one and its owners, or
// null if there is none.
TView* TView::TopView() {
    if (TheTopView) return TheTopView;
    TView* p = this;
    while (p && !(p->State & sfModal))
        p = p->Owner;
    return p;
}

void TView::SetCursor(int x, int y) {
    Cursor = TPoint{x, y};
}

// Events -------------------------------------------------------------------------------------

void TView::HandleEvent(TEvent& event) {
    if (event.What == evMouseDown && !(State & (sfSelected | sfDisabled)) &&
        (Options & ofSelectable)) {
        // A first click normally just selects the view and is used up. It remains for a derived
        // handler only if the focus was gained and ofFirstClick is set.
        if (!Focus() || !(Options & ofFirstClick)) ClearEvent(event);
    }
}

void TView::GetEvent(TEvent& event) {
    if (Owner)
        Owner->GetEvent(event);
    else
        event = TEvent{};
}

void TView::PutEvent(const TEvent& event) {
    if (Owner) Owner->PutEvent(event);
}

void TView::EventError(TEvent& event) {
    if (Owner) Owner->EventError(event);
}

// Leaves the consumer in InfoPtr, which is how Message learns who took the event.
void TView::ClearEvent(TEvent& event) {
    event.What = evNothing;
    event.Message.InfoPtr = this;
}

// A release ends the wait whatever the mask holds, and returns false even when the mask includes
// evMouseUp. Other events read on the way are dropped.
bool TView::MouseEvent(TEvent& event, std::uint16_t mask) {
    do {
        GetEvent(event);
    } while (!(event.What & (mask | evMouseUp)));
    return event.What != evMouseUp;
}

void TView::KeyEvent(TEvent& event) {
    do {
        GetEvent(event);
    } while (event.What != evKeyDown);
}

std::uint16_t TView::GetHelpCtx() const {
    if (State & sfDragging) return hcDragging;
    return HelpCtx;
}

bool TView::Valid(std::uint16_t) {
    return true;
}

std::uint16_t TView::Execute() {
    return cmCancel;
}

// Passes the command to the modal view, whose class has to override this to end its loop. The
// check against this prevents endless recursion when the modal view itself gets here.
void TView::EndModal(std::uint16_t command) {
    TView* p = TopView();
    if (p && p != this) p->EndModal(command);
}

// Commands -----------------------------------------------------------------------------------

bool TView::CommandEnabled(std::uint16_t command) {
    return CurCommandSet.Has(command);
}

void TView::EnableCommand(std::uint16_t command) {
    if (!CurCommandSet.Has(command)) {
        CurCommandSet.EnableCmd(command);
        CommandSetChanged = true;
    }
}

void TView::DisableCommand(std::uint16_t command) {
    if (command <= 255 && CurCommandSet.Has(command)) {
        CurCommandSet.DisableCmd(command);
        CommandSetChanged = true;
    }
}

// Changes a copy and lets SetCommands compare, so enabling commands that are already on does not
// raise CommandSetChanged.
void TView::EnableCommands(const TCommandSet& commands) {
    TCommandSet s = CurCommandSet;
    s.EnableCmd(commands);
    SetCommands(s);
}

void TView::DisableCommands(const TCommandSet& commands) {
    TCommandSet s = CurCommandSet;
    s.DisableCmd(commands);
    SetCommands(s);
}

TCommandSet TView::GetCommands() {
    return CurCommandSet;
}

TCommandSet TView::InitialCommands() {
    TCommandSet s = TCommandSet::All();
    for (std::uint16_t c : {cmZoom, cmClose, cmResize, cmNext, cmPrev})
        s.DisableCmd(c);
    return s;
}

void TView::SetCommands(const TCommandSet& commands) {
    if (!(CurCommandSet == commands)) {
        CurCommandSet = commands;
        CommandSetChanged = true;
    }
}

void* Message(TView* receiver, std::uint16_t what, std::uint16_t command, void* infoPtr) {
    if (!receiver) return nullptr;
    TEvent e;
    e.What = what;
    e.Message.Command = command;
    e.Message.InfoPtr = infoPtr;
    receiver->HandleEvent(e);
    // An event that wasn't consumed gives null, not the infoPtr passed in. A handler can answer
    // with other data by setting InfoPtr after ClearEvent.
    return e.What == evNothing ? e.Message.InfoPtr : nullptr;
}

} // namespace merk::ui
