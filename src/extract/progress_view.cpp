// The progress display's lines as a view of the extraction dialog.
#include "extract/progress_view.h"

#include <algorithm>
#include <vector>

namespace merk {

// Captures text-screen output in an 80 by 25 buffer and shows it as a view. The buffer is
// prefilled with kUnwritten, which tells untouched cells from written ones. The hooks call Sync to
// fit the bounds around the written cells and redraw; an update then also goes to the screen
// TCapture replaced. Draw and Covers find a cell's place in the buffer by adding Origin and
// Standard_.
TProgressView::TProgressView(ui::TPoint standard)
    : ui::TView(ui::TRect(0, 0, 0, 0)), Standard_(standard), Written_(80, 25), Text_(Written_) {
    Written_.Clear(kUnwritten);
    Text_.SetFlushHook([this] { Sync(); });
    Text_.SetUpdateHook([this] {
        Sync();
        if (Previous_ != nullptr) Previous_->Update();
    });
}

void TProgressView::Sync() {
    // The box starts inside out, left 80 and right 0, so with nothing written left >= right holds
    // and the bounds stay untouched.
    int left = Written_.Width();
    int top = Written_.Height();
    int right = 0;
    int bottom = 0;
    for (int y = 0; y < Written_.Height(); ++y)
        for (int x = 0; x < Written_.Width(); ++x)
            if (!(Written_.At(x, y) == kUnwritten)) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    if (left >= right) return;
    // Right and bottom are exclusive: with Standard_ at (20, 8), columns 22 to 31 of row 10 give
    // (2, 2, 12, 3).
    const ui::TRect bounds(left - Standard_.X, top - Standard_.Y, right - Standard_.X,
                           bottom - Standard_.Y);
    if (!(bounds == GetBounds())) Locate(bounds);
    DrawView();
}

bool TProgressView::Covers(ui::TPoint local) const {
    const int x = Origin.X + Standard_.X + local.X;
    const int y = Origin.Y + Standard_.Y + local.Y;
    return x >= 0 && y >= 0 && x < Written_.Width() && y < Written_.Height() &&
           !(Written_.At(x, y) == kUnwritten);
}

void TProgressView::Draw() {
    // Each run of written cells; the rest is the views' behind.
    const ui::TPoint at{Origin.X + Standard_.X, Origin.Y + Standard_.Y};
    std::vector<ui::TCell> row(static_cast<std::size_t>(std::max(Size.X, 0)));
    for (int y = 0; y < Size.Y; ++y) {
        for (int x = 0; x < Size.X; ++x)
            row[static_cast<std::size_t>(x)] = Written_.At(at.X + x, at.Y + y);
        for (int x = 0; x < Size.X;) {
            if (row[static_cast<std::size_t>(x)] == kUnwritten) {
                ++x;
                continue;
            }
            int end = x;
            while (end < Size.X && !(row[static_cast<std::size_t>(end)] == kUnwritten))
                ++end;
            WriteBuf(x, y, end - x, 1, row.data() + x);
            x = end;
        }
    }
}

TProgressView::TCapture::TCapture(TProgressView& view) : View_(view) {
    // Saved before the switch, since afterwards TextScreen() would return the view's own screen.
    View_.Previous_ = &ui::TextScreen();
    ui::SetTextScreen(&View_.Text_);
}

TProgressView::TCapture::~TCapture() {
    // A report that left the full screen meanwhile has set the text screen it wants.
    if (&ui::TextScreen() == &View_.Text_) ui::SetTextScreen(View_.Previous_);
    // From here on the update hook has no screen to forward to.
    View_.Previous_ = nullptr;
}

} // namespace merk
