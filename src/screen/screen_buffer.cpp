// The in-memory text screen with per-row damage ranges.
#include "screen/screen_buffer.h"

#include "screen/cp437.h"

#include <algorithm>

namespace merk::ui {

namespace {
// Holds the screen as one row-major array of cells and notes for each row which columns a write
// really changed. Writes end in the cell form of Put, which clips them and widens the row's damage
// range; a flusher reads the ranges and then calls ClearDamage.
const TCell kBlank{};
}

TScreenBuffer::TScreenBuffer(int width, int height)
    : Width_(std::max(width, 1)), Height_(std::max(height, 1)),
      Cells_(static_cast<std::size_t>(Width_) * Height_), DamFirst_(Height_, 0),
      DamLast_(Height_, Width_) {}

// The reference points into Cells_, so it must not be kept across Resize.
const TCell& TScreenBuffer::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width_ || y >= Height_) return kBlank;
    return Cells_[static_cast<std::size_t>(y) * Width_ + x];
}

void TScreenBuffer::Put(int x, int y, TCell cell) {
    if (x < 0 || y < 0 || x >= Width_ || y >= Height_) return;
    TCell& c = Cells_[static_cast<std::size_t>(y) * Width_ + x];
    // Drawing the same cell again causes no damage and so no output.
    if (c == cell) return;
    c = cell;
    // An empty range starts afresh, since a minimum with the 0 left by ClearDamage would stretch
    // it to column 0. Writes at 10 and then 4 give 4 to 11, with the columns between included.
    if (DamFirst_[y] >= DamLast_[y]) {
        DamFirst_[y] = x;
        DamLast_[y] = x + 1;
    } else {
        DamFirst_[y] = std::min(DamFirst_[y], x);
        DamLast_[y] = std::max(DamLast_[y], x + 1);
    }
}

void TScreenBuffer::Put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
    Put(x, y, TCell{Cp437ToUnicode(ch), attr});
}

void TScreenBuffer::PutText(int x, int y, std::string_view text, std::uint8_t attr) {
    for (char ch : text)
        Put(x++, y, static_cast<std::uint8_t>(ch), attr);
}

void TScreenBuffer::Fill(int x, int y, int w, int h, TCell cell) {
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col)
            Put(col, row, cell);
}

void TScreenBuffer::Clear(TCell cell) {
    Fill(0, 0, Width_, Height_, cell);
}

void TScreenBuffer::Resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    std::vector<TCell> cells(static_cast<std::size_t>(width) * height);
    // At still needs the old Width_ and Cells_ here, so the members change only after the copy.
    for (int y = 0; y < std::min(height, Height_); ++y)
        for (int x = 0; x < std::min(width, Width_); ++x)
            cells[static_cast<std::size_t>(y) * width + x] = At(x, y);
    Width_ = width;
    Height_ = height;
    Cells_ = std::move(cells);
    DamFirst_.assign(Height_, 0);
    DamLast_.assign(Height_, Width_);
}

bool TScreenBuffer::RowDamaged(int y) const {
    return y >= 0 && y < Height_ && DamFirst_[y] < DamLast_[y];
}
// Unlike RowDamaged, this does not check `y`, which must be a row of the screen.
int TScreenBuffer::DamageFirst(int y) const {
    return DamFirst_[y];
}
int TScreenBuffer::DamageLast(int y) const {
    return DamLast_[y];
}

void TScreenBuffer::ClearDamage() {
    std::fill(DamFirst_.begin(), DamFirst_.end(), 0);
    std::fill(DamLast_.begin(), DamLast_.end(), 0);
}

void TScreenBuffer::DamageAll() {
    std::fill(DamFirst_.begin(), DamFirst_.end(), 0);
    std::fill(DamLast_.begin(), DamLast_.end(), Width_);
}

} // namespace merk::ui
