// The scroll bar: a value between a minimum and a maximum, shown as an indicator on a track
// between two arrows, changed with the mouse and, when wanted, the keyboard.
#pragma once

#include "ui/view.h"

#include <array>

namespace merk::ui {

// Parts of a scroll bar (ScrollStep).
enum : int {
    sbLeftArrow = 0,
    sbRightArrow = 1,
    sbPageLeft = 2,
    sbPageRight = 3,
    sbUpArrow = 4,
    sbDownArrow = 5,
    sbPageUp = 6,
    sbPageDown = 7,
    sbIndicator = 8,
};

// Options of TWindow-style standard scroll bars.
enum : std::uint16_t {
    sbHorizontal = 0x0000,
    sbVertical = 0x0001,
    sbHandleKeyboard = 0x0002,
};

// A bar one column wide is vertical, any other horizontal. Each change of the value is
// broadcast to the owner as cmScrollBarChanged (InfoPtr: the bar), each click on it as
// cmScrollBarClicked. Keys reach it only with ofPostProcess (sbHandleKeyboard).
class TScrollBar : public TView {
  public:
    explicit TScrollBar(const TRect& bounds);

    int Value = 0;
    int Min = 0;
    int Max = 0;
    int PgStep = 1;
    int ArStep = 1;

    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;

    // Tells the owner that the value changed.
    virtual void ScrollDraw();
    // The change of the value for a click on `part` (sbUpArrow, sbPageDown, ...).
    virtual int ScrollStep(int part) const;

    // Clamps and sets everything at once; redraws and calls ScrollDraw when the value changed.
    void SetParams(int value, int min, int max, int pgStep, int arStep);
    void SetRange(int min, int max) { SetParams(Value, min, max, PgStep, ArStep); }
    void SetStep(int pgStep, int arStep) { SetParams(Value, Min, Max, pgStep, arStep); }
    void SetValue(int value) { SetParams(value, Min, Max, PgStep, ArStep); }

    bool Vertical() const { return Size.X == 1; }
    // The indicator's position on the track, counted from the first arrow (1 .. length - 2).
    int GetPos() const;
    // The length of the bar, at least 3.
    int GetSize() const;

  private:
    // The part under `local` (a point of the view), for a bar of length `s`.
    int PartAt(TPoint local) const;
    int ValueAt(int pos) const;

    // Arrow up/left, arrow down/right, track, indicator, track without range.
    std::array<std::uint8_t, 5> Chars_;
};

class TGroup;

// Inserts into `window` the scroll bar of its frame: vertical in the right frame column, or
// horizontal in the bottom frame row, and returns it.
TScrollBar* InsertFrameScrollBar(TGroup& window, bool vertical);

} // namespace merk::ui
