// What the progress display writes over an extraction dialog, kept as the dialog's own view.
#pragma once

#include "screen/screen_buffer.h"
#include "screen/text_screen.h"
#include "ui/view.h"

namespace merk {

// The progress display writes at fixed text-screen positions, made for a dialog whose
// top-left corner stands at `standard` (0-based screen cell). While a conversion runs, the
// view's text screen takes those writes; the view then holds them at the same place
// relative to its owner, wherever the owner stands, and draws them as any view does, so
// that they survive a redraw, a resize or a move. It covers only the cells that were
// written: within its rectangle the dialog shows through the rest, as it did on the screen.
class TProgressView : public ui::TView {
  public:
    explicit TProgressView(ui::TPoint standard);

    void Draw() override;
    bool Covers(ui::TPoint local) const override;

    // While it lives, the process's text screen is this view's; each write is taken onto the
    // view, and an update also goes to the terminal through the text screen it replaced.
    class TCapture {
      public:
        explicit TCapture(TProgressView& view);
        ~TCapture();
        TCapture(const TCapture&) = delete;
        TCapture& operator=(const TCapture&) = delete;

      private:
        TProgressView& View_;
    };

  private:
    // The bounds of what was written, in the owner's coordinates; drawn at once.
    void Sync();

    static constexpr ui::TCell kUnwritten{0, 0};

    ui::TPoint Standard_;
    ui::TScreenBuffer Written_;
    ui::TTextScreen Text_;
    ui::TTextScreen* Previous_ = nullptr;
};

} // namespace merk
