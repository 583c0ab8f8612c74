// The group: a view made of views, with the focus, the event phases and its own cell buffer.
#pragma once

#include "ui/view.h"

#include <memory>
#include <vector>

namespace merk::ui {

class TGroup : public TView {
  public:
    explicit TGroup(const TRect& bounds);
    ~TGroup() override;

    // The focused (selected) subview.
    TView* Current = nullptr;
    // The phase of the event being handled, for views with ofPreProcess / ofPostProcess.
    TPhase EventPhase = TPhase::Focused;
    // The command a modal loop of this group ends with (0 while it runs).
    std::uint16_t EndState = 0;

    // Inserts `p` in front of every subview; the group owns it. Returns it for use.
    template <class T> T* Insert(std::unique_ptr<T> p) {
        T* raw = p.get();
        InsertOwned(std::move(p), First());
        return raw;
    }
    // Inserts `p` directly in front of `target` (null: behind every subview).
    template <class T> T* InsertBefore(std::unique_ptr<T> p, TView* target) {
        T* raw = p.get();
        InsertOwned(std::move(p), target);
        return raw;
    }
    // Inserts `p` in front of every subview; the caller keeps owning it and removes it again.
    void InsertView(TView* p);
    // Takes `p` out of the group; returns the ownership when the group had it.
    std::unique_ptr<TView> Remove(TView* p);

    // Subviews from the back to the front.
    const std::vector<TView*>& Subviews() const { return Views_; }
    TView* First() const { return Views_.empty() ? nullptr : Views_.back(); }
    TView* Last() const { return Views_.empty() ? nullptr : Views_.front(); }

    // Runs `p` modally in this group: it becomes the current view, and is inserted for the
    // time being when it has no owner. Returns the command it ended with. The command set
    // is restored afterwards.
    std::uint16_t ExecView(TView* p);
    std::uint16_t Execute() override;
    void EndModal(std::uint16_t command) override;

    // The next selectable view from the current one: `forwards` false goes in the order
    // of insertion (as Tab does), true against it.
    TView* FindNext(bool forwards) const;
    void SelectNext(bool forwards);
    bool FocusNext(bool forwards);
    void SetCurrent(TView* p, TSelectMode mode);
    void ResetCurrent();
    // The front-most subview whose state and options include the given flags.
    TView* FirstMatch(std::uint16_t aState, std::uint16_t aOptions) const;

    void Draw() override;
    // Draws every subview again.
    void Redraw();
    // Draws again the subviews that meet `area` (in this group's coordinates).
    void RedrawArea(const TRect& area);

    void HandleEvent(TEvent& event) override;
    void SetState(std::uint16_t aState, bool enable) override;
    void ChangeBounds(const TRect& bounds) override;
    bool Valid(std::uint16_t command) override;
    std::uint16_t GetHelpCtx() const override;

    // Cells written by `from` (a subview) at (x, y) of this group: kept where no visible
    // subview in front of `from` covers them, darkened in their shadows, passed up.
    virtual void WriteSpan(const TView* from, int x, int y, const TCell* cells, int n);
    // The group's own buffer (empty when not buffered).
    const std::vector<TCell>& Buffer() const { return Buffer_; }

  protected:
    // Passes cells written into this group on to where the group shows.
    virtual void WriteUp(int x, int y, const TCell* cells, int n);

  private:
    void InsertOwned(std::unique_ptr<TView> p, TView* target);
    void InsertAt(TView* p, TView* target);
    void DoHandleEvent(TView* p, TEvent& event);
    int IndexOf(const TView* p) const;
    void ResizeBuffer();
    // Forgets `p` without touching it: it is being destroyed.
    void Detach(TView* p);

    std::vector<TView*> Views_;
    std::vector<std::unique_ptr<TView>> Owned_;
    std::vector<TCell> Buffer_;
    bool BufferValid_ = false;

    friend class TView;
};

// Destroys a view that was taken out of its group once the current event is done, so a view
// may close itself from within its own event handling.
void DestroyLater(std::unique_ptr<TView> p);
// Destroys the views given to DestroyLater from the modal loop now running or one within it
// (called by the event loop between events).
void DestroyPending();
// Destroys all of them (when the program ends).
void DestroyAllPending();

} // namespace merk::ui
