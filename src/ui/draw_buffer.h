// A line of cells that a view composes before writing it, and the "~hot~" text helpers. The
// texts are code page 437 bytes, put through the code page's table; names are UTF-8.
#pragma once

#include "screen/screen_buffer.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace merk::ui {

// Length of a text without its "~" marks.
int CStrLen(std::string_view s);

// The hot letter of a text (the first character after a "~"), upper case; 0 when none.
char HotKey(std::string_view s);

class TDrawBuffer {
  public:
    // Wide enough for any screen row; cells beyond the end are ignored.
    explicit TDrawBuffer(int width = 256);

    // `count` copies of `ch`; an `attr` of 0 keeps the attributes already there.
    void MoveChar(int indent, std::uint8_t ch, std::uint8_t attr, int count);
    // The characters of `s`; an `attr` of 0 keeps the attributes. Returns the cells written.
    int MoveStr(int indent, std::string_view s, std::uint8_t attr);
    // `s` with its "~" marks: the low byte of `attrs` for normal text, the high byte between
    // the marks. Returns the cells written.
    int MoveCStr(int indent, std::string_view s, std::uint16_t attrs);
    // `count` bytes of `s` (blanks past its end); an `attr` of 0 keeps the attributes.
    void MoveBuf(int indent, std::string_view s, std::uint8_t attr, int count);
    void PutAttribute(int indent, std::uint8_t attr);
    void PutChar(int indent, std::uint8_t ch);
    // A name of a file or path (UTF-8) as its characters, in at most `width` cells (a wide
    // character that does not fit whole is left out); an `attr` of 0 keeps the attributes.
    // Returns the cells written. Code page 437 is for the system's own texts only.
    int MoveName(int indent, std::string_view utf8, std::uint8_t attr, int width);

    const TCell* Data() const { return Cells_.data(); }
    int Width() const { return static_cast<int>(Cells_.size()); }
    const TCell& operator[](int i) const { return Cells_[static_cast<std::size_t>(i)]; }

  private:
    std::vector<TCell> Cells_;
};

} // namespace merk::ui
