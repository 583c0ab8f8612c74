// The code page 437 glyph table.
#include "screen/cp437.h"

#include "platform/glyph_stand_in.h"

#include <gtest/gtest.h>

#include <set>

namespace merk::ui {
namespace {

// Checks the glyph table in three independent steps that share no state. Fixed samples pin chosen
// bytes to their glyphs, a sweep over bytes 1 to 255 then proves the mapping reversible, and a
// last sweep feeds the same glyphs to the ASCII and line-drawing fallbacks.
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
    for (const Case& c : cases)
        EXPECT_EQ(Cp437ToUnicode(c.Byte), c.Glyph) << int(c.Byte);
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndMapsBack) {
    std::set<char32_t> seen;
    // Byte 0 is left out because it shows as a space, as 0x20 does, so it would fail the
    // uniqueness check. The counter is an int since a std::uint8_t would wrap before reaching 256.
    for (int b = 1; b < 256; ++b) {
        char32_t g = Cp437ToUnicode(static_cast<std::uint8_t>(b));
        EXPECT_TRUE(seen.insert(g).second) << "byte " << b;
        EXPECT_GE(g, U' ') << "byte " << b << " has no visible glyph";
        std::uint8_t back = 0;
        ASSERT_TRUE(UnicodeToCp437(g, back)) << "byte " << b;
        EXPECT_EQ(back, b);
    }
    std::uint8_t out = 0;
    // Glyphs without a byte must be refused, even next to mapped ones: U+2500 is byte 0xC4, but
    // U+2500 + 0x7F = U+257F has none.
    EXPECT_FALSE(UnicodeToCp437(U'€', out));
    EXPECT_FALSE(UnicodeToCp437(U'\u2500' + 0x7F, out));
}

// Where the locale is not UTF-8: every glyph has an ASCII look-alike (only "¿" is a question
// mark), and the frames, shades and arrows have their letters of the line-drawing set.
TEST(Cp437, EveryGlyphHasAnAsciiLookAlike) {
    for (int b = 1; b < 256; ++b) {
        const char32_t g = Cp437ToUnicode(static_cast<std::uint8_t>(b));
        const char ascii = AsciiLookAlike(g);
        EXPECT_GE(ascii, ' ') << "byte " << b;
        EXPECT_LT(ascii, 0x7F) << "byte " << b;
        if (g != U'¿' && g != U'?') {
            EXPECT_NE(ascii, '?') << "byte " << b;
        }
        // Holds for bytes 0x20 to 0x7E; the lower bytes and 0x7F show symbols from beyond ASCII,
        // such as U+2302 for 0x7F.
        if (g < 0x80) {
            EXPECT_EQ(ascii, static_cast<char>(g));
        }
    }
    struct Case {
        char32_t Glyph;
        char Ascii;
        // 0 where the glyph has no line-drawing letter and only the ASCII form is left.
        char LineDrawing;
    };
    // The euro sign, which the code page lacks, shows the "?" fallback.
    const Case cases[] = {
        {U'≡', '=', 0},   {U'■', '#', 0},   {U'←', '<', ','}, {U'→', '>', '+'}, {U'↑', '^', '-'},
        {U'↓', 'v', '.'}, {U'░', '#', 'a'}, {U'·', '.', '~'}, {U'╔', '+', 'l'}, {U'═', '-', 'q'},
        {U'║', '|', 'x'}, {U'┘', '+', 'j'}, {U'▲', '^', '-'}, {U'▼', 'v', '.'}, {U'é', 'e', 0},
        {U'…', '~', 0},   {U'€', '?', 0},   {U'A', 'A', 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AsciiLookAlike(c.Glyph), c.Ascii) << static_cast<std::uint32_t>(c.Glyph);
        EXPECT_EQ(LineDrawingLetter(c.Glyph), c.LineDrawing) << static_cast<std::uint32_t>(c.Glyph);
    }
}

} // namespace
} // namespace merk::ui
