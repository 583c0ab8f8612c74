// The in-memory text screen: a grid of cells, each a character and an attribute.
#pragma once

#include "platform/terminal_adapter.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace merk::ui {

// The cell right of a wide character, which covers it too.
constexpr char32_t kWideTail = merk::kWideTail;

// One character cell: the character shown (Unicode; the system's own code page 437 texts are
// put through the code page's table when they are drawn). `Attr` is the PC text attribute:
// low nibble foreground (0-15), bits 4-6 background (0-7), bit 7 blink. `Name` marks a
// character of a name of the system (UTF-8) rather than a glyph of its own texts: where the
// terminal cannot show it, it is a "?", never a look-alike that would read as another name.
struct TCell {
    char32_t Ch = U' ';
    std::uint8_t Attr = 0x07;
    bool Name = false;
    bool operator==(const TCell&) const = default;
};

// The screen the program draws into. The terminal backend flushes changed cells from it;
// each row keeps the column range changed since the last `ClearDamage`.
class TScreenBuffer {
  public:
    TScreenBuffer(int width = 80, int height = 25);

    int Width() const { return Width_; }
    int Height() const { return Height_; }

    // Cells outside the screen are ignored on write and read as a blank.
    const TCell& At(int x, int y) const;
    void Put(int x, int y, TCell cell);
    // A code page 437 byte.
    void Put(int x, int y, std::uint8_t ch, std::uint8_t attr);
    // Writes code page 437 `text` from (x, y) on, cut at the right edge.
    void PutText(int x, int y, std::string_view text, std::uint8_t attr);
    void Fill(int x, int y, int w, int h, TCell cell);
    void Clear(TCell cell = TCell{});

    // New size; the content is kept where it fits, the rest is blank; everything is damaged.
    void Resize(int width, int height);

    // Damage: per row the first and one-past-last changed column (first >= last: none).
    bool RowDamaged(int y) const;
    int DamageFirst(int y) const;
    int DamageLast(int y) const;
    void ClearDamage();
    void DamageAll();

    // The hardware cursor: position, shown or hidden, and its shape (insert: block).
    int CursorX = 0;
    int CursorY = 0;
    bool CursorVisible = false;
    bool CursorBlock = false;

  private:
    int Width_;
    int Height_;
    std::vector<TCell> Cells_;
    std::vector<int> DamFirst_;
    std::vector<int> DamLast_;
};

} // namespace merk::ui
