// A one-line view showing a text right-aligned in its colour 1: the clock and free-memory gadgets.
#pragma once

#include "ui/view.h"

#include <string>

namespace merk::ui {

class TRightTextView : public TView {
  public:
    using TView::TView;

    void Draw() override;
    const std::string& Shown() const { return Text_; }

  protected:
    // Redraws only when `text` differs from what is shown.
    void Show(std::string text);

  private:
    std::string Text_;
};

} // namespace merk::ui
