// Names in UTF-8 as the screen shows them: characters, widths, bytes that are no UTF-8.
#include "screen/name_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace merk::ui {
namespace {

TEST(NameCells, CharactersWidthsAndBadBytes) {
    struct Case {
        std::string Name;
        std::u32string Shown; // the character of each unit
        int Width;
    };
    const Case cases[] = {
        {"plain.dbf", U"plain.dbf", 9},
        {"Ünïcödé_dïr", U"Ünïcödé_dïr", 11},
        {"日本語.DBF", U"日本語.DBF", 10},
        {"\xF0\x9F\x98\x80", U"\U0001F600", 2},
        // A byte that is no UTF-8, a cut character, an overlong form, a surrogate: "?" each.
        {"b\xFF"
         "d",
         U"b?d", 3},
        {"x\xC3", U"x?", 2},
        {"\xC0\xAF", U"??", 2},
        {"\xED\xA0\x80", U"???", 3},
        // Control characters show as "?"; a combining mark belongs to its letter.
        {"a\tb", U"a?b", 3},
        {"e\xCC\x81x", U"ex", 2},
        // The widths are the platform's table (platform/char_cells.h), as on the command line:
        // a Devanagari vowel sign joins its consonant, a rocket and a watch are wide.
        {"\xE0\xA4\x95\xE0\xA5\x81", U"\u0915", 1},
        {"\xF0\x9F\x9A\x80\xE2\x8C\x9A", U"\U0001F680\u231A", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::u32string shown;
        std::size_t bytes = 0;
        for (const TNameUnit& u : NameUnits(c.Name)) {
            shown += u.Ch;
            EXPECT_EQ(u.Begin, bytes); // the units cover the name's bytes, in order
            bytes += u.Length;
        }
        EXPECT_EQ(bytes, c.Name.size());
        EXPECT_TRUE(shown == c.Shown);
        EXPECT_EQ(NameWidth(c.Name), c.Width);
    }
}

} // namespace
} // namespace merk::ui
