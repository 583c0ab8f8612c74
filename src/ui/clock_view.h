// The clock: the local time as "hh:mm:ss", right-aligned, redrawn when it changes.
#pragma once

#include "ui/right_text_view.h"

#include <ctime>
#include <string>

namespace merk::ui {

// Colour 1: the menu bar's normal text. Keeps to the right edge when the screen grows.
class TClockView : public TRightTextView {
  public:
    explicit TClockView(const TRect& bounds);

    TPalette GetPalette() const override;
    // Reads the time and redraws when the text changed (called at idle time).
    void Update();

  protected:
    virtual std::tm Now() const;
};

} // namespace merk::ui
