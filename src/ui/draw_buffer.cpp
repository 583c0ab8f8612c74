// Composition of a line of cells and the "~hot~" text helpers.
#include "ui/draw_buffer.h"

#include "platform/ascii.h"
#include "screen/cp437.h"
#include "screen/name_cells.h"

namespace merk::ui {

// Counts bytes, since a code page 437 byte fills one cell: "~F~ile" gives 4.
int CStrLen(std::string_view s) {
    int n = 0;
    for (char c : s)
        if (c != '~') ++n;
    return n;
}

// Only the first mark counts: "E~x~it" gives 'X', while a mark at the very end or a doubled one
// gives 0.
char HotKey(std::string_view s) {
    auto p = s.find('~');
    if (p == std::string_view::npos || p + 1 >= s.size() || s[p + 1] == '~') return 0;
    return AsciiUpper(s[p + 1]);
}

// A width of zero or less still makes one cell, so the buffer is never empty.
TDrawBuffer::TDrawBuffer(int width) : Cells_(static_cast<std::size_t>(width > 0 ? width : 1)) {}

void TDrawBuffer::MoveChar(int indent, std::uint8_t ch, std::uint8_t attr, int count) {
    for (int i = 0; i < count; ++i) {
        PutChar(indent + i, ch);
        if (attr != 0) PutAttribute(indent + i, attr);
    }
}

// The result counts characters that fell outside the buffer too, as PutChar drops them without
// stopping the loop.
int TDrawBuffer::MoveStr(int indent, std::string_view s, std::uint8_t attr) {
    int n = 0;
    for (char c : s) {
        PutChar(indent + n, static_cast<std::uint8_t>(c));
        if (attr != 0) PutAttribute(indent + n, attr);
        ++n;
    }
    return n;
}

// Each mark toggles `hot` and takes no cell; an unclosed one leaves the rest hot. With attrs
// 0x1F70 normal text gets 0x70 and hot text 0x1F. A zero byte keeps the old attributes for its
// part only.
int TDrawBuffer::MoveCStr(int indent, std::string_view s, std::uint16_t attrs) {
    bool hot = false;
    int n = 0;
    for (char c : s) {
        if (c == '~') {
            hot = !hot;
            continue;
        }
        PutChar(indent + n, static_cast<std::uint8_t>(c));
        std::uint8_t a =
            hot ? static_cast<std::uint8_t>(attrs >> 8) : static_cast<std::uint8_t>(attrs & 0xFF);
        if (a != 0) PutAttribute(indent + n, a);
        ++n;
    }
    return n;
}

void TDrawBuffer::MoveBuf(int indent, std::string_view s, std::uint8_t attr, int count) {
    for (int i = 0; i < count; ++i) {
        std::uint8_t ch = i < static_cast<int>(s.size()) ? static_cast<std::uint8_t>(s[i]) : ' ';
        PutChar(indent + i, ch);
        if (attr != 0) PutAttribute(indent + i, attr);
    }
}

void TDrawBuffer::PutAttribute(int indent, std::uint8_t attr) {
    if (indent >= 0 && indent < Width()) Cells_[static_cast<std::size_t>(indent)].Attr = attr;
}

// Name is reset because the cell may still carry the flag from an earlier MoveName.
void TDrawBuffer::PutChar(int indent, std::uint8_t ch) {
    if (indent >= 0 && indent < Width()) {
        TCell& c = Cells_[static_cast<std::size_t>(indent)];
        c.Ch = Cp437ToUnicode(ch);
        c.Name = false;
    }
}

// The limit is tested before a character is placed: two-cell characters in a width of 5 stop after
// two, and the result is 4. Cells outside the buffer are skipped but still counted.
int TDrawBuffer::MoveName(int indent, std::string_view utf8, std::uint8_t attr, int width) {
    int n = 0;
    for (const TNameUnit& u : NameUnits(utf8)) {
        if (n + u.Width > width) break;
        for (int k = 0; k < u.Width; ++k) {
            const int at = indent + n + k;
            if (at < 0 || at >= Width()) continue;
            TCell& c = Cells_[static_cast<std::size_t>(at)];
            c.Ch = k == 0 ? u.Ch : kWideTail;
            c.Name = true;
            if (attr != 0) PutAttribute(at, attr);
        }
        n += u.Width;
    }
    return n;
}

} // namespace merk::ui
