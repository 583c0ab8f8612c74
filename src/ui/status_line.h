// The status line: key texts and hot keys chosen by the help context of the modal view.
#pragma once

#include "ui/view.h"

#include <string>
#include <vector>

namespace merk::ui {

// An item with an empty text is invisible: only its key counts.
struct TStatusItem {
    std::string Text;
    std::uint16_t KeyCode = kbNoKey;
    std::uint16_t Command = 0;
};

// The items shown while the help context lies in Min..Max.
struct TStatusDef {
    std::uint16_t Min = 0;
    std::uint16_t Max = 0xFFFF;
    std::vector<TStatusItem> Items;
};

// The framework's standard invisible keys: Alt-X quit, F10 menu, Alt-F3 close, F5 zoom,
// Ctrl-F5 resize, F6 next window, Shift-F6 previous window.
std::vector<TStatusItem> StdStatusKeys();

// Keys of the current definition become their commands (when enabled) as events are fetched;
// a click on an item does the same. Disabled items are drawn greyed.
// Colours: 1 normal, 2 disabled, 3 hot letter, 4..6 the same for the item under the mouse.
class TStatusLine : public TView {
  public:
    TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs);

    std::vector<TStatusDef> Defs;

    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    // A hint shown after the items for a help context; none by default.
    virtual std::string Hint(std::uint16_t helpCtx);
    // Follows the help context of the modal view (called at idle time).
    void Update();
    // The items shown now (null when no definition covers the help context).
    const TStatusDef* CurrentDef() const;

  private:
    void FindItems();
    void DrawSelect(const TStatusItem* selected);
    const TStatusItem* ItemAt(TPoint global) const;

    int DefIndex_ = -1;
    std::uint16_t ShownCtx_ = hcNoContext;
};

} // namespace merk::ui
