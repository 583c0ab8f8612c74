// A driver without a terminal: an in-memory screen and a scripted queue of input.
#pragma once

#include "screen/driver.h"

#include <deque>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace merk::ui {

// Thrown when the program waits for input that the script does not hold, so a test whose
// script runs out fails instead of hanging.
class TScriptExhausted : public std::runtime_error {
  public:
    TScriptExhausted() : std::runtime_error("test driver: the program waits for more input") {}
};

// Input is played in the order it was scripted. A poll that may not wait (timeout 0) only
// returns scripted events; a poll that may wait first runs scripted actions, consumes one
// scripted idle period (returns no event) or returns the next event. The program polls
// without waiting before its idle work and flush, so an action sees the screen as the user
// would: after everything before it was handled and drawn. Actions in a row run one after
// the other at the same wait; an Idle between them lets the program redraw in between.
class TTestDriver : public TDriver {
  public:
    explicit TTestDriver(int width = 80, int height = 25, TScreenMode mode = TScreenMode::Color);

    TScreenBuffer& Screen() override { return Screen_; }
    TScreenMode Mode() const override { return Mode_; }
    bool PollEvent(TEvent& ev, int timeoutMs) override;
    void Flush() override;

    void SetMode(TScreenMode mode) { Mode_ = mode; }

    // Script.
    void Key(std::uint16_t keyCode);
    void Keys(std::initializer_list<std::uint16_t> keyCodes);
    // Characters typed one by one (key codes with the character only).
    void Type(std::string_view text);
    void MouseDown(int x, int y, std::uint8_t buttons = mbLeftButton, bool isDouble = false);
    void MouseUp(int x, int y);
    void MouseMove(int x, int y, std::uint8_t buttons = mbLeftButton);
    // A step of the scroll wheel: -1 up, 1 down.
    void Wheel(int x, int y, int step);
    // A left-button press and release at one place.
    void Click(int x, int y);
    void Event(const TEvent& ev);
    // Periods in which no input arrives.
    void Idle(int periods = 1);
    void Resize(int width, int height);
    // Runs `action` once the program has handled and drawn everything scripted before it.
    void Then(std::function<void()> action);
    bool ScriptDone() const { return Script_.empty(); }

    // What the program asked for.
    int Flushes = 0;
    int IdlePeriods = 0;
    // The timeout of the last poll that was allowed to wait.
    int LastWaitMs = -1;

    // The screen, as text (UTF-8; the right halves of wide characters left out), attributes
    // and the code page 437 byte of a cell ("?" when the code page has none).
    std::string Line(int y) const;
    std::string Text(int x, int y, int width) const;
    std::uint8_t Attr(int x, int y) const { return Screen_.At(x, y).Attr; }
    std::uint8_t Char(int x, int y) const;

  private:
    struct TItem {
        enum class TKind { Event, Idle, Resize, Action };
        explicit TItem(TKind kind) : Kind(kind) {}
        TKind Kind;
        TEvent Ev;
        int Width = 0;
        int Height = 0;
        std::function<void()> Action;
    };

    TScreenBuffer Screen_;
    TScreenMode Mode_;
    std::deque<TItem> Script_;
};

} // namespace merk::ui
