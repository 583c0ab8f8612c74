// The frame of a window: border, title, close and zoom icons; moving and resizing by mouse.
#pragma once

#include "ui/view.h"

namespace merk::ui {

// Colours: 1 passive frame, 2 passive title, 3 active frame, 4 active title, 5 icons.
class TFrame : public TView {
  public:
    explicit TFrame(const TRect& bounds);

    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    void SetState(std::uint16_t aState, bool enable) override;

    // Columns of the close icon "[■]" on the top line.
    static constexpr int kCloseIconFirst = 2;
    static constexpr int kCloseIconLast = 4;

  private:
    void DragWindow(TEvent& event, std::uint8_t mode);
    bool TrackIcon(TEvent& event, int first, int last);
};

} // namespace merk::ui
