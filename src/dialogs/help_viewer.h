// The help viewer: one topic of a help file, laid out to the view's width, scrolled with
// two scroll bars, its cross-references chosen with Tab / Shift-Tab and followed with Enter
// or a click; Backspace (or Alt-F1) goes back to the topic before.
#pragma once

#include "dialogs/help_file.h"
#include "dialogs/scroll_bar.h"

#include <vector>

namespace merk::ui {

class THelpViewer : public TView {
  public:
    THelpViewer(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar,
                const THelpFile& file, std::uint16_t context);

    void ChangeBounds(const TRect& bounds) override;
    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;

    // The topic shown (an index of the file's topics; past the end: the "no help" topic).
    std::size_t TopicIndex() const { return Topic_; }
    const THelpTopic& Topic() const { return File_.Topic(Topic_); }
    // The cross-reference chosen (-1: none) and the first line and column shown.
    int Selected() const { return Selected_; }
    TPoint Delta() const { return Delta_; }

    // Shows topic `index` from its start, with its first cross-reference chosen.
    void SwitchToTopic(std::size_t index);
    // Follows cross-reference `ref` of the topic shown; the topic shown before is kept for Back.
    void FollowRef(int ref);
    // Goes back to the topic shown before the last FollowRef; false when there is none.
    bool Back();

  private:
    struct TPlace {
        std::size_t Topic;
        int Selected;
        TPoint Delta;
    };

    void Relayout();
    void UpdateScrollBars();
    // Chooses `ref`; with `scroll`, scrolls so that its start is visible.
    void SelectRef(int ref, bool scroll = true);
    // The first (line, column) of `ref`, or line -1.
    TPoint RefPos(int ref) const;
    // The cross-reference at a point of the view, or -1.
    int RefAt(TPoint local) const;

    TScrollBar* HScrollBar_;
    TScrollBar* VScrollBar_;
    const THelpFile& File_;
    std::size_t Topic_ = 0;
    int Selected_ = -1;
    TPoint Delta_;
    THelpLayout Lines_;
    std::vector<TPlace> History_;
};

} // namespace merk::ui
