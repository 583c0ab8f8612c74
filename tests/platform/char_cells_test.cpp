// The width table: the cells of characters at the edges of its ranges, and of UTF-8 text.
#include "platform/char_cells.h"
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace merk {
namespace {

TEST(CharCells, EdgesOfTheRanges) {
    struct Case {
        char32_t Ch;
        int Cells;
    };
    const Case cases[] = {
        // Controls and Latin: one cell (the screen shows a control as a stand-in); the soft
        // hyphen is shown.
        {0x00, 1},
        {0x1F, 1},
        {U'A', 1},
        {0x7F, 1},
        {0x9F, 1},
        {0xAD, 1},
        {0x2FF, 1},
        // Combining marks, at both ends of their blocks.
        {0x300, 0},
        {0x36F, 0},
        {0x370, 1},
        {0x482, 1},
        {0x483, 0}, // Cyrillic titlo, and the enclosing signs after it
        {0x489, 0},
        {0x48A, 1},
        {0x591, 0},
        {0x600, 1}, // the Arabic number sign stands before digits and is shown
        {0x1AB0, 0},
        {0x1DC0, 0},
        {0x20D0, 0},
        {0x20F0, 0},
        {0x20F1, 1},
        {0xFE20, 0},
        {0xFE2F, 0},
        {0xE0100, 0},
        {0xE01EF, 0},
        {0xE01F0, 1},
        // Format characters: no width.
        {0x200A, 1},
        {0x200B, 0},
        {0x200F, 0},
        {0x2010, 1},
        {0x2060, 0},
        {0xFEFF, 0},
        {0xE0001, 0},
        // Hangul: the leading consonants wide, the vowels and finals after them none.
        {0x10FF, 1},
        {0x1100, 2},
        {0x115F, 2},
        {0x1160, 0},
        {0x11FF, 0},
        {0x1200, 1},
        {0xAC00, 2},
        {0xD7A3, 2},
        {0xD7A4, 1},
        {0xD7B0, 0},
        {0xD7FF, 0},
        // Emoji shown as pictures: the watch and hourglass; text-style emoji stay narrow.
        {0x2319, 1},
        {0x231A, 2},
        {0x231B, 2},
        {0x231C, 1},
        {0x2600, 1},
        {0x2614, 2},
        {0x1F1E6, 1}, // a regional indicator alone
        {0x1F300, 2},
        {0x1F320, 2},
        {0x1F321, 1}, // the thermometer, a text-style emoji
        {0x1F3FB, 2}, // a skin tone
        {0x1F600, 2},
        {0x1F64F, 2},
        {0x1F680, 2},
        {0x1F6C5, 2},
        {0x1F6C6, 1},
        {0x1F90B, 1},
        {0x1F90C, 2},
        {0x1F9FF, 2},
        {0x1FA70, 2},
        // East Asian wide and full-width forms, and what stays narrow beside them.
        {0x2E7F, 1},
        {0x2E80, 2},
        {0x3029, 2},
        {0x302A, 0}, // ideographic tone marks
        {0x302E, 2},
        {0x303E, 2},
        {0x303F, 1},
        {0x3041, 2},
        {0x4DBF, 2},
        {0x4DC0, 2},
        {0x4E00, 2},
        {0x9FFF, 2},
        {0xA4C6, 2},
        {0xA4D0, 1},
        {0xF900, 2},
        {0xFAFF, 2},
        {0xFE10, 2},
        {0xFE30, 2},
        {0xFF00, 1},
        {0xFF01, 2},
        {0xFF60, 2},
        {0xFF61, 1}, // half-width forms
        {0xFFE0, 2},
        {0xFFE6, 2},
        {0xFFE8, 1},
        {0x20000, 2},
        {0x2FFFD, 2},
        {0x2FFFE, 1},
        {0x30000, 2},
        {0x3FFFD, 2},
        {0x3FFFE, 1},
        // Private use, the last code point and codes that are no character.
        {0xE000, 1},
        {0x10FFFF, 1},
        {0x110000, 1},
        {kNotUtf8, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharCells(c.Ch), c.Cells) << "U+" << std::hex << static_cast<std::uint32_t>(c.Ch);
}

TEST(CharCells, TextTakesTheCellsOfItsCharactersAndOneForEachBadByte) {
    struct Case {
        std::string Text;
        int Cells;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9t\xC3\xA9", 3},                // été
        {"\xE6\x97\xA5\xE6\x9C\xAC", 4},         // two wide characters
        {"e\xCC\x81", 1},                        // e and a combining accent
        {"\xD0\xB0\xD2\x83", 1},                 // a Cyrillic letter and its titlo
        {"\xE2\x8C\x9A.DBF", 6},                 // a watch
        {"\\001x\xFF", 6},                       // an escaped byte, a stray byte
        {"\xE0\x80\xAF", 3},                     // an overlong "/": three bytes
        {"\xED\xA0\x80", 3},                     // a surrogate
        {"\xF4\x90\x80\x80", 4},                 // above U+10FFFF
        {"x\xE2\x82", 3},                        // cut short
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 4}, // two emoji
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextCells(c.Text), c.Cells) << testing::PrintToString(c.Text);
}

} // namespace
} // namespace merk
