// The list viewer: a scrollable list of items in one or more columns, one item focused, with
// an optional scroll bar for the position and one for a sideways offset of the text.
#pragma once

#include "dialogs/scroll_bar.h"

#include <string>
#include <vector>

namespace merk::ui {

// Items are laid out column by column; with several columns the focus moves a column with
// Left / Right. `VScrollBar` follows the focused item (it may be a horizontal bar, as under a
// list of several columns), `HScrollBar` shifts the text of a single column sideways.
// Selecting an item (Space, a double click) broadcasts cmListItemSelected to the owner. The
// mouse wheel moves the focused item and gives the list the focus, as a click does.
class TListViewer : public TView {
  public:
    TListViewer(const TRect& bounds, int numCols, TScrollBar* hScrollBar, TScrollBar* vScrollBar);

    TScrollBar* HScrollBar;
    TScrollBar* VScrollBar;
    int NumCols;
    int TopItem = 0;
    int Focused = 0;
    int Range = 0;

    void ChangeBounds(const TRect& bounds) override;
    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    void SetState(std::uint16_t aState, bool enable) override;

    // The text of `item`, at most `maxLen` characters.
    virtual std::string GetText(int item, int maxLen) const;
    virtual bool IsSelected(int item) const { return item == Focused; }
    virtual void SelectItem(int item);
    // Makes `item` the focused one and scrolls it into view.
    virtual void FocusItem(int item);
    // FocusItem for an item number that may be out of range (clamped).
    void FocusItemNum(int item);
    void SetRange(int range);

  protected:
    // Writes the text of `item` at `x`, shifted left by `indent` cells, in `width` cells.
    virtual void DrawItemText(TDrawBuffer& b, int x, int item, int indent, int width,
                              std::uint8_t color) const;

  private:
    void UpdateScrollBars();
};

// A list viewer over a list of texts.
class TListBox : public TListViewer {
  public:
    TListBox(const TRect& bounds, int numCols, TScrollBar* scrollBar);

    std::string GetText(int item, int maxLen) const override;
    void NewList(std::vector<std::string> items);

  private:
    std::vector<std::string> Items_;
};

} // namespace merk::ui
