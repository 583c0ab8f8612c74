// The free-memory view: the memory the system has available, in a form that fits the view.
#pragma once

#include "ui/right_text_view.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace merk::ui {

// `bytes` right-aligned in `width` columns: in bytes when the digits fit, otherwise in the
// first of KiB ("K"), MiB ("M"), GiB ("G"), TiB ("T") that fits.
std::string FormatMemory(std::uint64_t bytes, int width);

// Colour 1: the status line's normal text. Keeps to the bottom-right corner.
class THeapView : public TRightTextView {
  public:
    explicit THeapView(const TRect& bounds);

    // At most one reading of the system's figure per this many milliseconds.
    int RefreshMs = 1000;

    TPalette GetPalette() const override;
    // Reads the available memory and redraws when the text changed (called at idle time).
    void Update();

  protected:
    // The memory available for new programs, from /proc/meminfo; none when unreadable.
    virtual std::optional<std::uint64_t> AvailableBytes() const;

  private:
    std::optional<std::chrono::steady_clock::time_point> LastRead_;
};

} // namespace merk::ui
