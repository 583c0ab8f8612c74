// The code page 437 glyph table.
#include "screen/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace merk::ui {
namespace {

TEST(Cp437, KnownGlyphs) {
    struct Case {
        std::uint8_t Byte;
        char32_t Glyph;
    };
    const Case cases[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x03, U'♥'}, {0x07, U'•'}, {0x10, U'►'},      {0x11, U'◄'},
        {0x18, U'↑'}, {0x1F, U'▼'}, {0x20, U' '}, {'A', U'A'},  {0x7E, U'~'},      {0x7F, U'⌂'},
        {0x80, U'Ç'}, {0x84, U'ä'}, {0x9B, U'¢'}, {0x9E, U'₧'}, {0xB0, U'░'},      {0xB3, U'│'},
        {0xC4, U'─'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xDB, U'█'}, {0xE1, U'ß'},      {0xE6, U'µ'},
        {0xF0, U'≡'}, {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    // The byte is printed as an int because a stream would show a std::uint8_t as a character.
    for (const Case& c : cases)
        EXPECT_EQ(Cp437ToUnicode(c.Byte), c.Glyph) << int(c.Byte);
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndMapsBack) {
    std::set<char32_t> seen;
    // Starts at 1 because byte 0 shows the same blank as 0x20 and would fail as a duplicate. The
    // way back from a space must therefore give 0x20, not 0.
    for (int b = 1; b < 256; ++b) {
        char32_t g = Cp437ToUnicode(static_cast<std::uint8_t>(b));
        EXPECT_TRUE(seen.insert(g).second) << "byte " << b;
        // Glyphs below U+0020 would be control codes, so bytes 1 to 31 must give their pictures
        // instead.
        EXPECT_GE(g, U' ') << "byte " << b << " has no visible glyph";
        std::uint8_t back = 0;
        ASSERT_TRUE(UnicodeToCp437(g, back)) << "byte " << b;
        EXPECT_EQ(back, b);
    }
    std::uint8_t out = 0;
    EXPECT_FALSE(UnicodeToCp437(U'€', out));
    // U+257F is the end of the box-drawing block, which code page 437 holds only in part.
    EXPECT_FALSE(UnicodeToCp437(U'\u2500' + 0x7F, out));
}

} // namespace
} // namespace merk::ui
