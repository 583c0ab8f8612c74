// Static text: word-wrapped lines; a line that begins with character 3 is centred.
#pragma once

#include "ui/view.h"

#include <string>
#include <string_view>

namespace merk::ui {

// Line breaks are "\n", "\r" or "\r\n". Character 3 at the start of a line centres it and
// the lines it wraps into, up to the next line break. A word longer than the view is cut.
// Colour 1: the text.
class TStaticText : public TView {
  public:
    TStaticText(const TRect& bounds, std::string_view text);

    std::string Text;

    void Draw() override;
    TPalette GetPalette() const override;
    virtual std::string GetText() const;
};

} // namespace merk::ui
