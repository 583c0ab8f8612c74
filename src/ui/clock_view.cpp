// The clock view.
#include "ui/clock_view.h"

#include <array>
#include <cstdio>

namespace merk::ui {

namespace {
// Update formats the time from Now and hands it to Show; Now is virtual, so a subclass can supply
// another time.
constexpr std::array<std::uint8_t, 1> kClockPalette = {2};
}

TClockView::TClockView(const TRect& bounds) : TRightTextView(bounds) {
    GrowMode = gfGrowLoX | gfGrowHiX;
}

TPalette TClockView::GetPalette() const {
    return kClockPalette;
}

std::tm TClockView::Now() const {
    std::time_t t = std::time(nullptr);
    return *std::localtime(&t);
}

void TClockView::Update() {
    std::tm tm = Now();
    char s[16];
    // The remainders keep each field to two digits, so the text fits the buffer.
    std::snprintf(s, sizeof s, "%02d:%02d:%02d", tm.tm_hour % 100, tm.tm_min % 100,
                  tm.tm_sec % 100);
    Show(s);
}

} // namespace merk::ui
