// Terminal input bytes to key and mouse events: one function, with the time for Esc.
#pragma once

#include "screen/event.h"

#include <cstddef>
#include <string_view>

namespace merk::ui {

// How long a lone Esc (or a cut-off sequence) waits for the rest before it counts alone.
constexpr int kEscDelayMs = 100;

struct TDecoded {
    enum class TStatus {
        Event,      // `Event` is complete; `Length` bytes were used
        Incomplete, // the bytes may be the start of a sequence: wait for more
        Skip,       // `Length` bytes mean nothing to us (unknown sequence, wheel, bad byte)
    };
    TStatus Status = TStatus::Incomplete;
    std::size_t Length = 0;
    TEvent Event;
};

// Decodes the first event of `input`. `elapsedMs` is the time since its first byte
// arrived: a prefix of a sequence is Incomplete until `escDelayMs` have passed, after
// which Esc counts alone (Esc then "x" within the time is Alt-X).
//
// Keys get the PC key codes (scan code high, character low; code page 437 characters for
// what the user types, and the typed character itself in `Key.Text` when it is not ASCII).
// Esc and "[" alone after the time are Alt-[, which has no code: skipped as other Alt
// combinations without a PC code are. Mouse reports (SGR and the older X10 form) give evMouseDown
// or evMouseUp with the button that changed in `Buttons` (0 when the report does not say), or
// evMouseMove with the button held, and evMouseWheel for a step of the wheel (`Wheel`);
// `Where` counts from 0.
TDecoded DecodeInput(std::string_view input, int elapsedMs, int escDelayMs = kEscDelayMs);

} // namespace merk::ui
