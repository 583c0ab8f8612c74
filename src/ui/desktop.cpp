// The desktop and its background.
#include "ui/desktop.h"

#include <array>
#include <cmath>

namespace merk::ui {

namespace {
// Tile and Cascade both start from Tileable, whose list runs from the back-most window to the
// front one, and check the room before moving anything, so a refusal leaves the windows as they
// were. Commands go through the group first; the desktop then handles cmNext and cmPrev if they
// are still there.
constexpr std::array<std::uint8_t, 1> kBackgroundPalette = {1};
}

TBackground::TBackground(const TRect& bounds, std::uint8_t pattern)
    : TView(bounds), Pattern(pattern) {
    GrowMode = gfGrowHiX | gfGrowHiY;
}

TPalette TBackground::GetPalette() const {
    return kBackgroundPalette;
}

void TBackground::Draw() {
    TDrawBuffer b;
    b.MoveChar(0, Pattern, static_cast<std::uint8_t>(GetColor(1)), Size.X);
    WriteLine(0, 0, Size.X, Size.Y, b);
}

TDeskTop::TDeskTop(const TRect& bounds) : TGroup(bounds) {
    GrowMode = gfGrowHiX | gfGrowHiY;
    // The group takes ownership; this plain pointer is kept because cmPrev needs the background as
    // the place to send a window to.
    Background = Insert(std::make_unique<TBackground>(GetExtent(), kDefaultPattern));
}

void TDeskTop::TileError() {}

std::vector<TView*> TDeskTop::Tileable() const {
    std::vector<TView*> r;
    for (TView* v : Subviews())
        if ((v->Options & ofTileable) && (v->State & sfVisible)) r.push_back(v);
    return r;
}

bool TDeskTop::HasTileable() const {
    return !Tileable().empty();
}

void TDeskTop::Cascade(const TRect& r) {
    std::vector<TView*> views = Tileable();
    if (views.empty()) return;
    int n = static_cast<int>(views.size());
    TPoint min, max;
    views.back()->SizeLimits(min, max);
    // The front window ends up smallest, n - 1 cells less each way: four windows in 80 by 23 leave
    // it 77 by 20, which must not be below its minimum.
    if (r.Width() - (n - 1) < min.X || r.Height() - (n - 1) < min.Y) {
        TileError();
        return;
    }
    // The back-most window gets the whole area, each one in front of it moves in by one.
    for (int i = 0; i < n; ++i)
        views[static_cast<std::size_t>(i)]->Locate(TRect(r.A.X + i, r.A.Y + i, r.B.X, r.B.Y));
}

void TDeskTop::Tile(const TRect& r) {
    std::vector<TView*> views = Tileable();
    if (views.empty()) return;
    int n = static_cast<int>(views.size());
    // The grid is as square as possible, with rows rounded up: 5 windows give 3 columns and 2
    // rows, or 2 columns and 3 rows after the swap.
    int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    int rows = (n + cols - 1) / cols;
    if (TileColumnsFirst) std::swap(cols, rows);
    if (r.Width() / cols < 1 || r.Height() / rows < 1) {
        TileError();
        return;
    }
    // Front-most first, row by row (column by column with TileColumnsFirst); the last row or
    // column shares its room among the windows left.
    for (int i = 0; i < n; ++i) {
        TView* v = views[static_cast<std::size_t>(n - 1 - i)];
        int major = TileColumnsFirst ? i / rows : i / cols;
        int perLine = TileColumnsFirst ? rows : cols;
        int lines = TileColumnsFirst ? cols : rows;
        int inLine = std::min(perLine, n - major * perLine);
        int minor = i - major * perLine;
        TRect cell;
        if (!TileColumnsFirst) {
            // Multiplying before dividing makes each cell end where the next begins, with no gap
            // from rounding: a height of 23 in 2 lines gives 0..11 and 11..23.
            int y0 = r.A.Y + r.Height() * major / lines;
            int y1 = r.A.Y + r.Height() * (major + 1) / lines;
            int x0 = r.A.X + r.Width() * minor / inLine;
            int x1 = r.A.X + r.Width() * (minor + 1) / inLine;
            cell = TRect(x0, y0, x1, y1);
        } else {
            int x0 = r.A.X + r.Width() * major / lines;
            int x1 = r.A.X + r.Width() * (major + 1) / lines;
            int y0 = r.A.Y + r.Height() * minor / inLine;
            int y1 = r.A.Y + r.Height() * (minor + 1) / inLine;
            cell = TRect(x0, y0, x1, y1);
        }
        v->Locate(cell);
    }
}

void TDeskTop::HandleEvent(TEvent& event) {
    TGroup::HandleEvent(event);
    if (event.What != evCommand) return;
    switch (event.Message.Command) {
    case cmNext:
        // Valid lets a view refuse to give up the focus; the command is used up even then.
        if (Valid(cmReleasedFocus)) SelectNext(false);
        ClearEvent(event);
        break;
    case cmPrev:
        if (Valid(cmReleasedFocus) && Current) Current->PutInFrontOf(Background);
        ClearEvent(event);
        break;
    default:
        break;
    }
}

} // namespace merk::ui
