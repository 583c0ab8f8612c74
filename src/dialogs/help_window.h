// The help window: a framed, movable window showing one topic of a help file at a time.
#pragma once

#include "dialogs/help_viewer.h"
#include "ui/window.h"

namespace merk::ui {

// Centred on its owner, 62 × 20 cells, titled "Help". Esc, the close icon or Alt-F3 close it;
// run modally it then ends with the cancel command. Its colours are the eight help-window
// entries at the end of the application palette (kHelpPaletteBase).
class THelpWindow : public TWindow {
  public:
    static constexpr int kWidth = 62;
    static constexpr int kHeight = 20;

    // `file` must outlive the window.
    THelpWindow(const THelpFile& file, std::uint16_t context);

    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;

    THelpViewer* Viewer() const { return Viewer_; }

  private:
    THelpViewer* Viewer_;
};

} // namespace merk::ui
