// The input line: one line of editable text, scrolled sideways when longer than the view.
#pragma once

#include "ui/view.h"

#include <string>
#include <string_view>

namespace merk::ui {

// Keys: characters insert (or overwrite, after Ins), Left / Right / Ctrl-Left / Ctrl-Right /
// Home / End move, Backspace and Del delete, Ctrl-Y empties the line. While the whole text is
// selected (as it is when the line gets the focus) a typed character replaces it. The mouse
// places the cursor, drags a selection, and a double click selects everything.
class TInputLine : public TView {
  public:
    TInputLine(const TRect& bounds, int maxLen);

    // The text: names of files as the system writes them (UTF-8), at most MaxLen bytes,
    // shown as their characters; a byte that is not UTF-8 shows as "?" and is kept. The
    // positions below are byte offsets at the start of a character.
    std::string Data;
    int MaxLen;
    int CurPos = 0;
    int FirstPos = 0;
    int SelStart = 0;
    int SelEnd = 0;

    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    void SetState(std::uint16_t aState, bool enable) override;

    // Replaces the text (cut to MaxLen) and selects all of it.
    void SetData(std::string_view text);
    const std::string& GetData() const { return Data; }
    void SelectAll(bool enable);

  private:
    int PrevPos(int pos) const;
    int NextPos(int pos) const;
    // The cells the text from `from` to `to` takes.
    int Cells(int from, int to) const;
    void ScrollToCursor();
    bool CanScroll(int delta) const;
    void DeleteSelection();
    // Keeps the cursor visible and redraws.
    void Update();
    int MousePos(const TEvent& event) const;
};

} // namespace merk::ui
