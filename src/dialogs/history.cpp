// History button, history window and history viewer.
#include "dialogs/history.h"

#include "dialogs/history_list.h"
#include "screen/name_cells.h"
#include "ui/group.h"

#include <algorithm>

namespace merk::ui {

namespace {

// Arrow, sides: entries 22 and 23 of a dialog's palette.
constexpr std::uint8_t kHistoryPalette[] = {22, 23};
// Frame passive, frame active, frame icons, scroll bar page, scroll bar arrows, text,
// chosen text: dialog entries for input lines and the history list's scroll bar.
constexpr std::uint8_t kWindowPalette[] = {19, 19, 21, 24, 25, 19, 20};
// Normal, inactive, focused, selected, divider of the viewer: window entries 6 and 7.
constexpr std::uint8_t kViewerPalette[] = {6, 6, 7, 6, 6};

constexpr std::uint8_t kSideLeft = 0xDE;
constexpr std::uint8_t kSideRight = 0xDD;
constexpr std::uint8_t kArrowDown = 0x19;

} // namespace

THistoryViewer::THistoryViewer(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar,
                               std::uint16_t historyId)
    : TListViewer(bounds, 1, hScrollBar, vScrollBar), HistoryId(historyId) {
    SetRange(HistoryCount(historyId));
    // The 3 adds room beyond the longest entry: 40 characters in a view 30 wide give a range of 0
    // to 13. Short entries give 0.
    if (HScrollBar) HScrollBar->SetRange(0, std::max(HistoryWidth() - Size.X + 3, 0));
}

TPalette THistoryViewer::GetPalette() const {
    return TPalette(kViewerPalette);
}

// A negative maxLen counts as 0; cast unchanged, it would become a huge length and return the
// whole entry.
std::string THistoryViewer::GetText(int item, int maxLen) const {
    return HistoryStr(HistoryId, item).substr(0, static_cast<std::size_t>(std::max(maxLen, 0)));
}

int THistoryViewer::HistoryWidth() const {
    int width = 0;
    for (int i = 0; i < HistoryCount(HistoryId); ++i)
        width = std::max(width, NameWidth(HistoryStr(HistoryId, i)));
    return width;
}

void THistoryViewer::DrawItemText(TDrawBuffer& b, int x, int item, int indent, int width,
                                  std::uint8_t color) const {
    const std::string text = HistoryStr(HistoryId, item);
    // Whole characters only, from the first that begins at or after `indent` cells.
    std::size_t from = 0;
    int skipped = 0;
    for (const TNameUnit& u : NameUnits(text)) {
        if (skipped >= indent) break;
        skipped += u.Width;
        from = u.Begin + u.Length;
    }
    if (skipped < indent) return;
    b.MoveName(x, std::string_view(text).substr(from), color, width);
}

void THistoryViewer::HandleEvent(TEvent& event) {
    if ((event.What == evMouseDown && event.Mouse.Double) ||
        (event.What == evKeyDown && event.Key.KeyCode == kbEnter)) {
        // Focus the item under a double click first, then end. An empty list has nothing to
        // choose: its "<empty>" ends it as Esc does, and the line keeps its text.
        if (event.What == evMouseDown) TListViewer::HandleEvent(event);
        EndModal(Range > 0 ? cmOK : cmCancel);
        ClearEvent(event);
        return;
    }
    if ((event.What == evKeyDown && event.Key.KeyCode == kbEsc) ||
        (event.What == evCommand && event.Message.Command == cmCancel)) {
        EndModal(cmCancel);
        ClearEvent(event);
        return;
    }
    TListViewer::HandleEvent(event);
}

THistoryWindow::THistoryWindow(const TRect& bounds, std::uint16_t historyId)
    : TWindow(bounds, "", wnNoNumber) {
    // Assigned, not added, so the close flag is the only one left.
    Flags = wfClose;
    const TRect ext = GetExtent();
    auto* v = InsertFrameScrollBar(*this, true);
    auto* h = InsertFrameScrollBar(*this, false);
    TRect r = ext;
    r.Grow(-1, -1);
    Viewer = Insert(std::make_unique<THistoryViewer>(r, h, v, historyId));
    Viewer->Select();
}

TPalette THistoryWindow::GetPalette() const {
    return TPalette(kWindowPalette);
}

// A click outside cancels the list while it runs modally. It is tested before TWindow handles the
// event, while a cancel command is taken only if TWindow leaves it.
void THistoryWindow::HandleEvent(TEvent& event) {
    if (event.What == evMouseDown && !ContainsMouse(event) && (State & sfModal)) {
        EndModal(cmCancel);
        ClearEvent(event);
        return;
    }
    TWindow::HandleEvent(event);
    if (event.What == evCommand && event.Message.Command == cmCancel && (State & sfModal)) {
        EndModal(cmCancel);
        ClearEvent(event);
    }
}

// Returns at most 255 characters of the focused entry.
std::string THistoryWindow::GetSelection() const {
    return Viewer->GetText(Viewer->Focused, 255);
}

THistory::THistory(const TRect& bounds, TInputLine* link, std::uint16_t historyId)
    : TView(bounds), Link(link), HistoryId(historyId) {
    // Lets the button see the Down key after the focused input line has passed it on.
    Options |= ofPostProcess;
}

TPalette THistory::GetPalette() const {
    return TPalette(kHistoryPalette);
}

void THistory::Draw() {
    TDrawBuffer b;
    const auto arrow = static_cast<std::uint8_t>(GetColor(1));
    const auto sides = static_cast<std::uint8_t>(GetColor(2));
    b.MoveChar(0, kSideLeft, sides, 1);
    // The arrow fills what the two side cells leave: one cell in a button three wide.
    b.MoveChar(1, kArrowDown, arrow, Size.X - 2);
    b.MoveChar(Size.X - 1, kSideRight, sides, 1);
    WriteLine(0, 0, Size.X, Size.Y, b);
}

void THistory::RecordHistory() {
    if (Link) HistoryAdd(HistoryId, Link->Data);
}

// Runs the list modally and returns when it has closed. Nothing opens without a link or owner, or
// when the input line refuses the focus.
void THistory::OpenList() {
    if (!Link || !Owner || !Link->Focus()) return;
    // Below the input line, as wide as the line and its button, at most seven lines deep.
    TRect r = Link->GetBounds();
    // For a line at (10,5)-(30,6) and a button ending at column 33, this gives (9,4)-(34,13): nine
    // rows, seven of them inside the frame.
    r.A.X -= 1;
    r.B.X = GetBounds().B.X + 1;
    r.A.Y -= 1;
    r.B.Y += 7;
    // Keeps the list within the owner's frame, which may cut it short.
    TRect limit = Owner->GetExtent();
    limit.Grow(-1, -1);
    r.Intersect(limit);
    // Two frame rows and one entry are the least that is useful.
    if (r.Height() < 3) return;
    // Lives on the stack, so the selection can still be read after ExecView returns.
    THistoryWindow window(r, HistoryId);
    if (Owner->ExecView(&window) == cmOK) {
        Link->SetData(window.GetSelection());
        Link->DrawView();
    }
}

void THistory::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (event.What == evMouseDown || (event.What == evKeyDown && event.Key.KeyCode == kbDown &&
                                      Link && (Link->State & sfFocused))) {
        // Cleared first, since OpenList does not return until the list is closed.
        ClearEvent(event);
        OpenList();
    }
}

// Never refuses; it uses the question as the moment to record the text. cmOK records it, while
// cancelling, a plain validity check and a focus change do not.
bool THistory::Valid(std::uint16_t command) {
    if (command != cmValid && command != cmCancel && command != cmReleasedFocus) RecordHistory();
    return true;
}

} // namespace merk::ui
