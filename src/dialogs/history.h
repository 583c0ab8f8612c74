// The history button beside an input line, and the list of earlier texts it opens.
#pragma once

#include "dialogs/input_line.h"
#include "dialogs/list_viewer.h"
#include "ui/window.h"

namespace merk::ui {

// The texts of one history list, newest first.
class THistoryViewer : public TListViewer {
  public:
    THistoryViewer(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar,
                   std::uint16_t historyId);

    TPalette GetPalette() const override;
    std::string GetText(int item, int maxLen) const override;
    // Enter or a double click ends the modal loop with OK, Esc with cancel.
    void HandleEvent(TEvent& event) override;
    // The width of the longest text.
    int HistoryWidth() const;

    std::uint16_t HistoryId;

  protected:
    // The texts are names as typed (UTF-8).
    void DrawItemText(TDrawBuffer& b, int x, int item, int indent, int width,
                      std::uint8_t color) const override;
};

// The pop-up window of a history list. Ends with OK and the chosen text, or with cancel
// (Esc, the close icon, a click outside).
class THistoryWindow : public TWindow {
  public:
    THistoryWindow(const TRect& bounds, std::uint16_t historyId);

    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    std::string GetSelection() const;

    THistoryViewer* Viewer;
};

// The small "↓" button right of an input line. A click on it, or Down in the linked line,
// opens the list of the line's history id; the text chosen there replaces the line's text.
// The line's text is added to the list when its dialog is about to end with a command other
// than cancel (Valid); not on a change of the focus, when the list opens, nor on the
// cmRecordHistory that every button press broadcasts (Cancel too), so that the list keeps
// the texts that were taken and not the masks or drafts shown on the way.
class THistory : public TView {
  public:
    THistory(const TRect& bounds, TInputLine* link, std::uint16_t historyId);

    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    bool Valid(std::uint16_t command) override;

    TInputLine* Link;
    std::uint16_t HistoryId;

  private:
    void RecordHistory();
    void OpenList();
};

} // namespace merk::ui
