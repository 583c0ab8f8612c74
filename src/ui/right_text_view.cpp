// The right-aligned text gadget.
#include "ui/right_text_view.h"

#include "ui/draw_buffer.h"

namespace merk::ui {

// Keeps one string and redraws it against the right edge when it changes.
void TRightTextView::Show(std::string text) {
    if (text == Text_) return;
    Text_ = std::move(text);
    DrawView();
}

void TRightTextView::Draw() {
    TDrawBuffer b;
    std::uint8_t color = static_cast<std::uint8_t>(GetColor(1));
    b.MoveChar(0, ' ', color, Size.X);
    // In a view 9 wide, a text of 5 characters starts at column 4.
    b.MoveStr(Size.X - static_cast<int>(Text_.size()), Text_, color);
    WriteLine(0, 0, Size.X, 1, b);
}

} // namespace merk::ui
