// The desktop: the background pattern and the windows in front of it.
#pragma once

#include "ui/group.h"

namespace merk::ui {

// Colour 1: the pattern.
class TBackground : public TView {
  public:
    TBackground(const TRect& bounds, std::uint8_t pattern);

    std::uint8_t Pattern;

    void Draw() override;
    TPalette GetPalette() const override;
};

// F6 (cmNext) brings the next window to the front, Shift-F6 (cmPrev) sends the front one
// behind the others.
class TDeskTop : public TGroup {
  public:
    explicit TDeskTop(const TRect& bounds);

    // ░ of code page 437.
    static constexpr std::uint8_t kDefaultPattern = 0xB0;

    TBackground* Background = nullptr;
    bool TileColumnsFirst = false;

    // Arrange the visible tileable windows (ofTileable) within `r`.
    void Cascade(const TRect& r);
    void Tile(const TRect& r);
    void HandleEvent(TEvent& event) override;
    // Called when the windows do not fit for tiling or cascading.
    virtual void TileError();
    // True when a visible view with ofTileable is on the desktop.
    bool HasTileable() const;

  private:
    std::vector<TView*> Tileable() const;
};

} // namespace merk::ui
