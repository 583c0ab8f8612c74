// The group: subviews, focus, event phases, modal execution and the cell buffer.
#include "ui/group.h"

#include <algorithm>

namespace merk::ui {

namespace {

// Views given to DestroyLater, with the depth of modal loops at that time: a modal loop
// started from within the handler that closed a view must not destroy it under that handler.
struct TBuried {
    // The value of gExecDepth when the view was handed over; Destroy compares it with its minimum.
    int Depth;
    std::unique_ptr<TView> View;
};

// A function-local static is built on first use, so it is ready whichever file's statics are
// initialized first.
std::vector<TBuried>& Graveyard() {
    static std::vector<TBuried> views;
    return views;
}

// The number of ExecView calls now running, kept by TExecScope.
int gExecDepth = 0;

// Takes out and destroys the views buried at minDepth or deeper. A view buried at depth 1 survives
// a call with minimum 2 from a nested modal loop and goes once a call with minimum 1 is made.
void Destroy(int minDepth) {
    // Destructors may hand over further views.
    for (;;) {
        // The due views are moved out before any is destroyed, because a destructor that calls
        // DestroyLater would otherwise grow the list while it is being walked. The outer loop then
        // picks up such newcomers.
        std::vector<TBuried> due;
        auto& g = Graveyard();
        for (auto it = g.begin(); it != g.end();) {
            if (it->Depth >= minDepth) {
                due.push_back(std::move(*it));
                it = g.erase(it);
            } else {
                ++it;
            }
        }
        if (due.empty()) return;
        due.clear();
    }
}

// Restores what ExecView changed, also when the modal loop is left by an exception.
class TExecScope {
  public:
    // The saving happens in the initializers, so the scope must be created before ExecView changes
    // the view, the current view or the top view.
    TExecScope(TGroup& g, TView& p)
        : G_(g), P_(p), SaveOptions_(p.Options), SaveOwner_(p.Owner),
          SaveTopView_(TView::TheTopView), SaveCurrent_(g.Current),
          SaveCommands_(TView::GetCommands()) {
        ++gExecDepth;
    }
    ~TExecScope() {
        --gExecDepth;
        // A view that had no owner before was inserted by ExecView and is taken out again. It was
        // never in Owned_, so Remove destroys nothing and the caller still holds it.
        if (!SaveOwner_ && P_.Owner == &G_) G_.Remove(&P_);
        // Leave mode matches the Enter mode used by ExecView: the old view kept sfSelected
        // throughout, so it is not selected a second time.
        G_.SetCurrent(SaveCurrent_, TSelectMode::Leave);
        P_.SetState(sfModal, false);
        P_.Options = SaveOptions_;
        TView::TheTopView = SaveTopView_;
        TView::SetCommands(SaveCommands_);
    }
    TExecScope(const TExecScope&) = delete;
    TExecScope& operator=(const TExecScope&) = delete;
    bool HadOwner() const { return SaveOwner_ != nullptr; }

  private:
    TGroup& G_;
    TView& P_;
    std::uint16_t SaveOptions_;
    TGroup* SaveOwner_;
    TView* SaveTopView_;
    TView* SaveCurrent_;
    TCommandSet SaveCommands_;
};

} // namespace

void DestroyLater(std::unique_ptr<TView> p) {
    if (p) Graveyard().push_back(TBuried{gExecDepth, std::move(p)});
}

void DestroyPending() {
    Destroy(gExecDepth);
}

// No depth is below 0, so this empties the whole list, including views that modal loops still hold
// back.
void DestroyAllPending() {
    Destroy(0);
}

// The group accepts every kind of event; DoHandleEvent then filters by the mask of each subview.
TGroup::TGroup(const TRect& bounds) : TView(bounds) {
    Options |= ofSelectable | ofBuffered;
    EventMask = 0xFFFF;
}

TGroup::~TGroup() {
    // Subviews forget their owner first, so that their destructors do not call back.
    for (TView* v : Views_)
        v->Owner = nullptr;
    // Only the views in Owned_ are destroyed; those added by InsertView live on without an owner.
    Views_.clear();
    Current = nullptr;
    Owned_.clear();
}

int TGroup::IndexOf(const TView* p) const {
    auto it = std::find(Views_.begin(), Views_.end(), p);
    return it == Views_.end() ? -1 : static_cast<int>(it - Views_.begin());
}

// Views_ holds plain pointers for order and drawing, while Owned_ holds the lifetime, so the raw
// pointer is taken before the move.
void TGroup::InsertOwned(std::unique_ptr<TView> p, TView* target) {
    if (!p || p->Owner) return;
    TView* raw = p.get();
    Owned_.push_back(std::move(p));
    InsertAt(raw, target);
}

// The group does not take ownership here, so a later Remove returns null for such a view.
void TGroup::InsertView(TView* p) {
    if (p && !p->Owner) InsertAt(p, First());
}

void TGroup::InsertAt(TView* p, TView* target) {
    if (p->Options & ofCenterX) p->Origin.X = (Size.X - p->Size.X) / 2;
    if (p->Options & ofCenterY) p->Origin.Y = (Size.Y - p->Size.Y) / 2;
    std::uint16_t saveState = p->State;
    // The view joins the list hidden, and only then does SetState show it, when its owner and its
    // place among the others are already set.
    p->State &= static_cast<std::uint16_t>(~(sfVisible | sfExposed));
    p->Owner = this;
    // Views_ runs from back to front. A target at index 2 puts the view at 3, just in front of it;
    // with no target, or one not found, t is -1 and the view goes behind all others.
    int t = target ? IndexOf(target) : -1;
    Views_.insert(Views_.begin() + (t + 1), p);
    if (saveState & sfVisible) p->SetState(sfVisible, true);
    if (State & sfActive) p->SetState(sfActive, true);
}

// Hides the view while it still has its owner, then unlinks it. Returns the view if the group
// owned it, otherwise null.
std::unique_ptr<TView> TGroup::Remove(TView* p) {
    if (!p || p->Owner != this) return nullptr;
    bool visible = (p->State & sfVisible) != 0;
    p->Hide();
    if (Current == p) SetCurrent(nullptr, TSelectMode::Normal);
    int i = IndexOf(p);
    if (i >= 0) Views_.erase(Views_.begin() + i);
    p->Owner = nullptr;
    // Set directly in State, not through SetState: nothing is drawn, but InsertAt will show the
    // view again if it is put into a group.
    if (visible) p->State |= sfVisible;
    for (auto it = Owned_.begin(); it != Owned_.end(); ++it) {
        if (it->get() == p) {
            std::unique_ptr<TView> mine = std::move(*it);
            Owned_.erase(it);
            return mine;
        }
    }
    return nullptr;
}

// Unlike Remove, this calls no method of the view and hands nothing back. The pointer is released
// before its entry is erased, so the view is not deleted here.
void TGroup::Detach(TView* p) {
    int i = IndexOf(p);
    if (i >= 0) Views_.erase(Views_.begin() + i);
    for (auto it = Owned_.begin(); it != Owned_.end(); ++it) {
        if (it->get() == p) {
            (void)it->release();
            Owned_.erase(it);
            break;
        }
    }
    if (Current == p) Current = nullptr;
    p->Owner = nullptr;
}

// Modal execution ----------------------------------------------------------------------------

std::uint16_t TGroup::ExecView(TView* p) {
    if (!p) return cmCancel;
    TExecScope scope(*this, *p);
    TView::TheTopView = p;
    // Without ofSelectable, FindNext and ResetCurrent pass over the modal view; the scope restores
    // the options afterwards.
    p->Options &= static_cast<std::uint16_t>(~ofSelectable);
    p->SetState(sfModal, true);
    SetCurrent(p, TSelectMode::Enter);
    if (!scope.HadOwner()) InsertView(p);
    // The result is taken before the scope's destructor runs, so the view is still in place for
    // the whole loop.
    return p->Execute();
}

// The inner loop runs until EndModal sets EndState, so 0 cannot serve as an ending command. If a
// view refuses the command in Valid, the outer loop resets EndState and goes on.
std::uint16_t TGroup::Execute() {
    do {
        EndState = 0;
        do {
            TEvent e;
            GetEvent(e);
            HandleEvent(e);
            if (e.What != evNothing) EventError(e);
        } while (EndState == 0);
    } while (!Valid(EndState));
    return EndState;
}

void TGroup::EndModal(std::uint16_t command) {
    if (State & sfModal)
        EndState = command;
    else
        TView::EndModal(command);
}

// Focus --------------------------------------------------------------------------------------

TView* TGroup::FindNext(bool forwards) const {
    int at = IndexOf(Current);
    if (at < 0) return nullptr;
    int n = static_cast<int>(Views_.size());
    // k stays between 1 and n - 1, so the current view is never returned. With four views and the
    // current one at index 1, forwards tries 0, 3, 2 and backwards 2, 3, 0.
    for (int k = 1; k < n; ++k) {
        // Forwards runs from the front to the back, so against the order of insertion.
        int j = forwards ? (at - k + n) % n : (at + k) % n;
        TView* p = Views_[j];
        if ((p->State & (sfVisible | sfDisabled)) == sfVisible && (p->Options & ofSelectable))
            return p;
    }
    return nullptr;
}

void TGroup::SelectNext(bool forwards) {
    if (TView* p = FindNext(forwards)) p->Select();
}

// Having no other view to go to counts as success; otherwise the result is that of Focus.
bool TGroup::FocusNext(bool forwards) {
    TView* p = FindNext(forwards);
    return p ? p->Focus() : true;
}

// Enter leaves the old view selected and Leave does not select the new one, so the two make a pair
// around a modal run. Focus is taken from the old view before the new one gets it, and only if the
// group itself has it.
void TGroup::SetCurrent(TView* p, TSelectMode mode) {
    if (Current == p) return;
    TView* old = Current;
    if (old && (State & sfFocused)) old->SetState(sfFocused, false);
    if (mode != TSelectMode::Enter && old) old->SetState(sfSelected, false);
    if (mode != TSelectMode::Leave && p) p->SetState(sfSelected, true);
    if ((State & sfFocused) && p) p->SetState(sfFocused, true);
    Current = p;
}

void TGroup::ResetCurrent() {
    SetCurrent(FirstMatch(sfVisible, ofSelectable), TSelectMode::Normal);
}

// Searches from the front, and all the bits of both masks must be set.
TView* TGroup::FirstMatch(std::uint16_t aState, std::uint16_t aOptions) const {
    for (auto it = Views_.rbegin(); it != Views_.rend(); ++it) {
        TView* p = *it;
        if ((p->State & aState) == aState && (p->Options & aOptions) == aOptions) return p;
    }
    return nullptr;
}

// Drawing ------------------------------------------------------------------------------------

void TGroup::ResizeBuffer() {
    if (!(Options & ofBuffered)) {
        Buffer_.clear();
        return;
    }
    std::size_t n = static_cast<std::size_t>(std::max(Size.X, 0)) * std::max(Size.Y, 0);
    // Compares only the number of cells. Going from 80 by 25 to 40 by 50 keeps 2000 cells, which
    // is why ChangeBounds marks the buffer invalid itself.
    if (Buffer_.size() != n) {
        Buffer_.assign(n, TCell{});
        BufferValid_ = false;
    }
}

void TGroup::Draw() {
    ResizeBuffer();
    // A valid buffer is copied out without asking the subviews to draw.
    if (!Buffer_.empty() && BufferValid_) {
        WriteBuf(0, 0, Size.X, Size.Y, Buffer_.data());
        return;
    }
    Redraw();
    // Drawing that was not exposed may have left the buffer incomplete, so it is not marked valid
    // then.
    BufferValid_ = !Buffer_.empty() && Exposed();
}

void TGroup::Redraw() {
    ResizeBuffer();
    // Works on a copy, as drawing may change Views_; a view that has left the group meanwhile is
    // skipped.
    std::vector<TView*> views = Views_;
    for (TView* v : views)
        if (v->Owner == this) v->DrawView();
}

void TGroup::RedrawArea(const TRect& area) {
    if (!Exposed()) return;
    std::vector<TView*> views = Views_;
    for (TView* v : views) {
        if (v->Owner != this || !(v->State & sfVisible)) continue;
        TRect r = v->GetBounds();
        r.Intersect(area);
        // A view that touches the area is drawn whole, not just the part inside it.
        if (!r.Empty()) v->DrawView();
    }
}

// Writes a row of cells for the subview `from`, leaving out those covered by views in front of it.
// The rest goes to the buffer and, in unbroken runs, to WriteUp: of 10 cells with 4 to 6 covered,
// runs of 4 and 3 cells are passed on.
void TGroup::WriteSpan(const TView* from, int x, int y, const TCell* cells, int n) {
    if (y < 0 || y >= Size.Y || n <= 0) return;
    int at = IndexOf(from);
    bool buffered = !Buffer_.empty() && Buffer_.size() == static_cast<std::size_t>(Size.X) * Size.Y;
    // A copy, because shadows change attributes and the caller's cells must stay as they are.
    std::vector<TCell> out(cells, cells + n);
    int runStart = -1;
    // The extra step at i == n keeps nothing, which flushes a run reaching the end of the row.
    for (int i = 0; i <= n; ++i) {
        bool keep = false;
        if (i < n && x + i >= 0 && x + i < Size.X) {
            TPoint pt{x + i, y};
            keep = true;
            for (std::size_t j = static_cast<std::size_t>(at + 1); j < Views_.size(); ++j) {
                const TView* s = Views_[j];
                if (!(s->State & sfVisible)) continue;
                TRect b = s->GetBounds();
                if (b.Contains(pt) && s->Covers({pt.X - b.A.X, pt.Y - b.A.Y})) {
                    keep = false;
                    break;
                }
                // A shadow replaces only the attribute, so the character below still shows, and
                // the search goes on because a view further in front may cover the cell.
                if (s->State & sfShadow) {
                    b.Move(ShadowSize.X, ShadowSize.Y);
                    if (b.Contains(pt)) out[i].Attr = ShadowAttr;
                }
            }
            if (keep && buffered) Buffer_[static_cast<std::size_t>(y) * Size.X + pt.X] = out[i];
        }
        if (keep && runStart < 0) runStart = i;
        if (!keep && runStart >= 0) {
            WriteUp(x + runStart, y, out.data() + runStart, i - runStart);
            runStart = -1;
        }
    }
}

// The owner's WriteSpan clips again, against the views in front of this group, in the owner's
// coordinates.
void TGroup::WriteUp(int x, int y, const TCell* cells, int n) {
    if (Owner && Exposed()) Owner->WriteSpan(this, Origin.X + x, Origin.Y + y, cells, n);
}

// Events -------------------------------------------------------------------------------------

void TGroup::DoHandleEvent(TView* p, TEvent& event) {
    // The snapshots in HandleEvent may still list a view that an earlier handler removed.
    if (!p || p->Owner != this) return;
    // Disabled views still receive broadcasts.
    if ((p->State & sfDisabled) && (event.What & (evMouse | evKeyboard | evCommand))) return;
    if (EventPhase == TPhase::PreProcess && !(p->Options & ofPreProcess)) return;
    if (EventPhase == TPhase::PostProcess && !(p->Options & ofPostProcess)) return;
    if (event.What & p->EventMask) p->HandleEvent(event);
}

void TGroup::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    // A snapshot, front to back: handlers may insert or remove views.
    std::vector<TView*> views(Views_.rbegin(), Views_.rend());
    // Keys and commands pass in three rounds: ofPreProcess views, the current view, ofPostProcess
    // views. Current is read only when its round comes, so a change made in the first round
    // counts.
    if (event.What & (evKeyboard | evCommand)) {
        EventPhase = TPhase::PreProcess;
        for (TView* v : views)
            DoHandleEvent(v, event);
        EventPhase = TPhase::Focused;
        DoHandleEvent(Current, event);
        EventPhase = TPhase::PostProcess;
        for (TView* v : views)
            DoHandleEvent(v, event);
        EventPhase = TPhase::Focused;
    } else {
        EventPhase = TPhase::Focused;
        // Only the frontmost view under the mouse gets the event, even if it does not use it.
        if (event.What & evMouse) {
            for (TView* v : views) {
                if (v->ContainsMouse(event)) {
                    DoHandleEvent(v, event);
                    break;
                }
            }
        } else {
            for (TView* v : views)
                DoHandleEvent(v, event);
        }
    }
}

void TGroup::SetState(std::uint16_t aState, bool enable) {
    TView::SetState(aState, enable);
    // Active and dragging go to all subviews, focus only to the current one. Exposure is given
    // only to visible views but withdrawn from all.
    if (aState & (sfActive | sfDragging)) {
        std::vector<TView*> views = Views_;
        for (TView* v : views)
            v->SetState(aState, enable);
    }
    if ((aState & sfFocused) && Current) Current->SetState(sfFocused, enable);
    if (aState & sfExposed) {
        std::vector<TView*> views = Views_;
        for (TView* v : views)
            if (!enable || (v->State & sfVisible)) v->SetState(sfExposed, enable);
        if (!enable) BufferValid_ = false;
    }
}

void TGroup::ChangeBounds(const TRect& bounds) {
    TPoint d{bounds.Width() - Size.X, bounds.Height() - Size.Y};
    // The new size is set before the subviews compute their bounds from the change `d`. A pure
    // move has d = 0 and keeps the buffer.
    SetBounds(bounds);
    if (d.X != 0 || d.Y != 0) {
        BufferValid_ = false;
        ResizeBuffer();
        std::vector<TView*> views = Views_;
        for (TView* v : views)
            v->ChangeBounds(v->CalcBounds(d));
        // Marked invalid again because a redraw set off while the subviews were moving could have
        // stored a half-finished layout as valid.
        BufferValid_ = false;
    }
    DrawView();
}

// Giving up focus asks only the current view, and only if it has ofValidate. Any other command
// asks the views from front to back and stops at the first refusal.
bool TGroup::Valid(std::uint16_t command) {
    if (command == cmReleasedFocus)
        return !Current || !(Current->Options & ofValidate) || Current->Valid(command);
    std::vector<TView*> views = Views_;
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (!(*it)->Valid(command)) return false;
    return true;
}

std::uint16_t TGroup::GetHelpCtx() const {
    std::uint16_t h = hcNoContext;
    if (Current) h = Current->GetHelpCtx();
    // The group's own context applies when the current view has none.
    return h != hcNoContext ? h : TView::GetHelpCtx();
}

} // namespace merk::ui
