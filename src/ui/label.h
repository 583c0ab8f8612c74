// The label: a static text naming another view; its hot letter or a click focuses that view.
#pragma once

#include "ui/static_text.h"

namespace merk::ui {

// Highlighted while the linked view has the focus.
// Colours: 1 normal, 2 highlighted, 3 hot letter normal, 4 hot letter highlighted.
class TLabel : public TStaticText {
  public:
    TLabel(const TRect& bounds, std::string_view text, TView* link);

    TView* Link;
    bool Light = false;

    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;

  private:
    void FocusLink(TEvent& event);
};

} // namespace merk::ui
