// What the framework needs from the outside world: a screen to draw into, input, a flush.
#pragma once

#include "screen/event.h"
#include "screen/screen_buffer.h"

namespace merk::ui {

// The screen mode the palettes are chosen by.
enum class TScreenMode { Color, BlackWhite, Monochrome };

// A driver owns the screen of cells and the source of input events. The terminal driver
// talks to a real terminal; the test driver plays a queue of events into an in-memory screen.
class TDriver {
  public:
    virtual ~TDriver() = default;

    virtual TScreenBuffer& Screen() = 0;
    virtual TScreenMode Mode() const = 0;

    // Waits at most `timeoutMs` (0: do not wait) for one keyboard or mouse event. Returns
    // false when none arrived. A change of the terminal size is delivered as true with
    // `ev.What == evNothing` after `Screen()` has been resized, so the caller redraws.
    virtual bool PollEvent(TEvent& ev, int timeoutMs) = 0;

    // Drops every keyboard and mouse event that has come so far, taking a change of the
    // terminal size as PollEvent does.
    virtual void DropInput() {
        TEvent ev;
        while (PollEvent(ev, 0)) {
        }
    }

    // Writes the changed cells and the cursor to the terminal.
    virtual void Flush() = 0;
};

} // namespace merk::ui
