// Drawing and navigation of the help viewer.
#include "dialogs/help_viewer.h"

#include "ui/group.h"

#include <algorithm>

namespace merk::ui {

namespace {

// Text, cross-reference, chosen cross-reference: entries 6 to 8 of the help window's palette.
constexpr std::uint8_t kPalette[] = {6, 7, 8};

// Blank columns left and right of the text.
constexpr int kMargin = 1;

} // namespace

// The viewer refers to `file` without owning it, so the file must outlive it. Either scroll bar
// may be null.
THelpViewer::THelpViewer(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar,
                         const THelpFile& file, std::uint16_t context)
    : TView(bounds), HScrollBar_(hScrollBar), VScrollBar_(vScrollBar), File_(file) {
    Options |= ofSelectable;
    EventMask |= evBroadcast | evMouseWheel;
    GrowMode = gfGrowHiX | gfGrowHiY;
    // For a context without a topic, TopicIndex gives Topics().size(), which stands for the "no
    // help" topic from here on.
    SwitchToTopic(file.TopicIndex(context));
}

TPalette THelpViewer::GetPalette() const {
    return TPalette(kPalette);
}

void THelpViewer::Relayout() {
    Lines_ = THelpLayout(); // given back before the new lines are made, not after
    // A view 40 columns wide lays its text out for 38. The lower limit keeps the width positive in
    // a very narrow view.
    Lines_ = Topic().Layout(std::max(Size.X - 2 * kMargin, 1));
    UpdateScrollBars();
}

// Brings Delta_ back into range, so callers may move it freely and call this afterwards. Text 60
// wide in a view of 40 can scroll by 60 + 2 - 40 = 22 columns, and 100 lines in 20 rows by 80.
// Text that fits gives a limit of 0.
void THelpViewer::UpdateScrollBars() {
    const int maxX = std::max(Lines_.Width() + 2 * kMargin - Size.X, 0);
    const int maxY = std::max(static_cast<int>(Lines_.size()) - Size.Y, 0);
    Delta_.X = std::clamp(Delta_.X, 0, maxX);
    Delta_.Y = std::clamp(Delta_.Y, 0, maxY);
    if (HScrollBar_) HScrollBar_->SetParams(Delta_.X, 0, maxX, std::max(Size.X - 1, 1), 1);
    if (VScrollBar_) VScrollBar_->SetParams(Delta_.Y, 0, maxY, std::max(Size.Y - 1, 1), 1);
}

void THelpViewer::ChangeBounds(const TRect& bounds) {
    TView::ChangeBounds(bounds);
    Relayout();
    // A new width moves references to other lines. Selected_ is a number within the topic and
    // still holds, but its place has to be looked up and scrolled to again.
    if (Selected_ >= 0) SelectRef(Selected_);
    DrawView();
}

void THelpViewer::Draw() {
    const auto normal = static_cast<std::uint8_t>(GetColor(1));
    const auto keyword = static_cast<std::uint8_t>(GetColor(2));
    const auto chosen = static_cast<std::uint8_t>(GetColor(3));
    for (int y = 0; y < Size.Y; ++y) {
        TDrawBuffer b;
        b.MoveChar(0, ' ', normal, Size.X);
        const int line = Delta_.Y + y;
        if (line < static_cast<int>(Lines_.size())) {
            const std::string_view text = Lines_.Text(static_cast<std::size_t>(line));
            // A line scrolled out to the left is skipped, as substr throws when it starts beyond
            // the end.
            if (Delta_.X < static_cast<int>(text.size()))
                b.MoveStr(kMargin, text.substr(static_cast<std::size_t>(Delta_.X)), normal);
            for (const THelpRefSpan& s : Lines_.Refs(static_cast<std::size_t>(line))) {
                const std::uint8_t attr = s.Ref == Selected_ ? chosen : keyword;
                for (int i = 0; i < s.Length; ++i) {
                    // The text is already drawn, and only the attribute changes here. With
                    // Delta_.X at 4, a reference at column 10 starts at screen column 1 + 10 - 4 =
                    // 7.
                    const int x = kMargin + s.Offset + i - Delta_.X;
                    if (x >= 0 && x < Size.X) b.PutAttribute(x, attr);
                }
            }
        }
        WriteLine(0, y, Size.X, 1, b);
    }
}

// Y is -1 when the reference has no place in the layout; X is then meaningless.
TPoint THelpViewer::RefPos(int ref) const {
    const auto [line, column] = Lines_.RefPos(ref);
    return line < 0 ? TPoint{0, -1} : TPoint{column, line};
}

int THelpViewer::RefAt(TPoint local) const {
    const int line = Delta_.Y + local.Y;
    if (local.Y < 0 || local.Y >= Size.Y || line >= static_cast<int>(Lines_.size())) return -1;
    // Reverses the column sum of Draw(): a click at column 7 with Delta_.X at 4 means text column
    // 10.
    return Lines_.RefAt(static_cast<std::size_t>(line), Delta_.X + local.X - kMargin);
}

// Only the first column of the reference is brought into view, not its whole length. Without
// `scroll` the position stays as it is.
void THelpViewer::SelectRef(int ref, bool scroll) {
    Selected_ = ref;
    const TPoint p = RefPos(ref);
    if (scroll && p.Y >= 0) {
        // Bring the reference into view, keeping the scroll position when it is visible.
        if (p.Y < Delta_.Y) Delta_.Y = p.Y;
        if (p.Y >= Delta_.Y + Size.Y) Delta_.Y = p.Y - Size.Y + 1;
        if (p.X < Delta_.X) Delta_.X = p.X;
        // Leaves the right margin free: column 50 in a view 40 wide gives 13, so the reference
        // starts at screen column 38, next to the last.
        if (p.X + 2 * kMargin >= Delta_.X + Size.X) Delta_.X = p.X + 2 * kMargin - Size.X + 1;
    }
    UpdateScrollBars();
    DrawView();
}

// Leaves History_ alone, so that both FollowRef() and Back() can use it. Every index out of range
// becomes Topics().size(). The position is reset before Relayout(), which clamps it against the
// new lines.
void THelpViewer::SwitchToTopic(std::size_t index) {
    Topic_ = index < File_.Topics().size() ? index : File_.Topics().size();
    Delta_ = TPoint{};
    Selected_ = -1;
    Relayout();
    // The first reference is chosen, but the topic shows from its start.
    if (Topic().NumRefs() > 0) SelectRef(0, false);
    DrawView();
}

void THelpViewer::FollowRef(int ref) {
    if (ref < 0 || ref >= Topic().NumRefs()) return;
    // Saved before the switch, which resets both the position and the selection.
    History_.push_back(TPlace{Topic_, ref, Delta_});
    SwitchToTopic(Topic().Targets[static_cast<std::size_t>(ref)]);
}

bool THelpViewer::Back() {
    if (History_.empty()) return false;
    const TPlace place = History_.back();
    History_.pop_back();
    SwitchToTopic(place.Topic);
    // SwitchToTopic has just gone to the start and chosen the first reference, so the saved place
    // is put back afterwards. It is clamped because the view may have changed size since, and
    // SelectRef scrolls if the reference is no longer visible.
    Delta_ = place.Delta;
    UpdateScrollBars();
    SelectRef(place.Selected);
    return true;
}

// Keys that break out of the inner switch share its end, which clamps the position, redraws and
// clears the event. Those that return leave the event uncleared, as Enter does without a reference
// and Backspace without history.
void THelpViewer::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    switch (event.What) {
    case evKeyDown: {
        const int refs = Topic().NumRefs();
        switch (event.Key.KeyCode) {
        case kbTab:
            if (refs > 0) SelectRef((Selected_ + 1) % refs);
            break;
        case kbShiftTab:
            // Adding `refs` keeps the remainder from going negative: with 3 references, going back
            // from 0 gives (0 + 3 - 1) % 3 = 2.
            if (refs > 0) SelectRef((Selected_ + refs - 1) % refs);
            break;
        case kbEnter:
            if (Selected_ < 0) return;
            FollowRef(Selected_);
            break;
        case kbBack:
        case kbAltF1:
            if (!Back()) return;
            break;
        case kbUp:
            --Delta_.Y;
            break;
        case kbDown:
            ++Delta_.Y;
            break;
        case kbLeft:
            --Delta_.X;
            break;
        case kbRight:
            ++Delta_.X;
            break;
        case kbPgUp:
            Delta_.Y -= std::max(Size.Y - 1, 1);
            break;
        case kbPgDn:
            Delta_.Y += std::max(Size.Y - 1, 1);
            break;
        case kbHome:
            Delta_.X = 0;
            break;
        case kbEnd:
            Delta_.X = 1 << 20;
            break;
        case kbCtrlPgUp:
        case kbCtrlHome:
            Delta_ = TPoint{};
            break;
        case kbCtrlPgDn:
        case kbCtrlEnd:
            Delta_.Y = 1 << 20;
            break;
        default:
            return;
        }
        UpdateScrollBars();
        DrawView();
        ClearEvent(event);
        break;
    }
    case evMouseWheel:
        Delta_.Y += kWheelLines * event.Mouse.Wheel;
        UpdateScrollBars();
        DrawView();
        ClearEvent(event);
        break;
    case evMouseDown: {
        const int ref = RefAt(MakeLocal(event.Mouse.Where));
        if (ref >= 0) {
            // Selecting comes first, so that any scrolling it causes is part of the place
            // FollowRef() saves.
            SelectRef(ref);
            FollowRef(ref);
        }
        ClearEvent(event);
        break;
    }
    case evBroadcast:
        // The position is taken from the bar and not written back to it.
        if (event.Message.Command == cmScrollBarChanged &&
            (event.Message.InfoPtr == HScrollBar_ || event.Message.InfoPtr == VScrollBar_)) {
            // Only the bar that changed: the other may not be updated yet.
            if (event.Message.InfoPtr == HScrollBar_)
                Delta_.X = HScrollBar_->Value;
            else
                Delta_.Y = VScrollBar_->Value;
            DrawView();
        }
        break;
    default:
        break;
    }
}

} // namespace merk::ui
