// The window: a framed group with a title, a number, a palette, closing, zooming and moving.
#pragma once

#include "ui/group.h"

#include <string>
#include <string_view>

namespace merk::ui {

class TFrame;

// Window flags (TWindow::Flags).
enum : std::uint8_t {
    wfMove = 0x01,
    wfGrow = 0x02,
    wfClose = 0x04,
    wfZoom = 0x08,
};

// Window palettes (TWindow::Palette).
enum : short {
    wpBlueWindow = 0,
    wpCyanWindow = 1,
    wpGrayWindow = 2,
};

inline constexpr short wnNoNumber = 0;

// Colours of a window: 1 frame passive, 2 frame active, 3 frame icons, 4 scroll bar page,
// 5 scroll bar arrows, 6 scroller normal text, 7 scroller selected text, 8 reserved.
class TWindow : public TGroup {
  public:
    TWindow(const TRect& bounds, std::string_view title, short number);

    std::uint8_t Flags = wfMove | wfGrow | wfClose | wfZoom;
    TRect ZoomRect;
    short Number;
    short Palette = wpBlueWindow;
    TFrame* Frame = nullptr;
    std::string Title;

    // Closes the window when Valid(cmClose) agrees: removes it from its owner and destroys
    // it after the current event when the owner owned it.
    virtual void Close();
    virtual std::string GetTitle(int maxSize) const;
    void Zoom();

    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    void SetState(std::uint16_t aState, bool enable) override;
    void SizeLimits(TPoint& min, TPoint& max) const override;

    // The smallest size a window can be given.
    static constexpr TPoint kMinWinSize{16, 6};
};

} // namespace merk::ui
