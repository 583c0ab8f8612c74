// The UTF-8 decoder: well-formed sequences of each length and every kind of malformed input.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace merk {
namespace {

TEST(Utf8, DecodesWellFormedSequencesAndTakesAnyOtherByteAlone) {
    struct Case {
        std::string Bytes;
        std::size_t Length;
        char32_t Code; // kNotUtf8: the first byte is a unit of its own
        bool Cut = false;
    };
    const Case cases[] = {
        // Each length at its least and greatest code, and the edges of the surrogates.
        {std::string(1, '\0'), 1, 0},
        {"A", 1, U'A'},
        {"\x7F", 1, 0x7F},
        {"\xC2\x80", 2, 0x80},
        {"\xC3\xA9", 2, U'é'},
        {"\xDF\xBF", 2, 0x7FF},
        {"\xE0\xA0\x80", 3, 0x800},
        {"\xE2\x82\xAC", 3, U'€'},
        {"\xED\x9F\xBF", 3, 0xD7FF},
        {"\xEE\x80\x80", 3, 0xE000},
        {"\xEF\xBF\xBF", 3, 0xFFFF},
        {"\xF0\x90\x80\x80", 4, 0x10000},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        // Only the unit at the start counts.
        {"\xC3\xA9xyz", 2, U'é'},
        // Overlong forms, of every length.
        {"\xC0\x80", 1, kNotUtf8},
        {"\xC1\xBF", 1, kNotUtf8},
        {"\xE0\x80\x80", 1, kNotUtf8},
        {"\xE0\x9F\xBF", 1, kNotUtf8},
        {"\xF0\x80\x80\x80", 1, kNotUtf8},
        {"\xF0\x8F\xBF\xBF", 1, kNotUtf8},
        // Surrogates.
        {"\xED\xA0\x80", 1, kNotUtf8},
        {"\xED\xBF\xBF", 1, kNotUtf8},
        // Codes above U+10FFFF, and the lead bytes of the old five- and six-byte forms.
        {"\xF4\x90\x80\x80", 1, kNotUtf8},
        {"\xF5\x80\x80\x80", 1, kNotUtf8},
        {"\xF7\xBF\xBF\xBF", 1, kNotUtf8},
        {"\xF8\x88\x80\x80\x80", 1, kNotUtf8},
        {"\xFC\x84\x80\x80\x80\x80", 1, kNotUtf8},
        {"\xFE", 1, kNotUtf8},
        {"\xFF", 1, kNotUtf8},
        // Stray continuation bytes.
        {"\x80", 1, kNotUtf8},
        {"\xBF\xBF", 1, kNotUtf8},
        // A sequence broken by a byte that cannot go on, at each position.
        {"\xC3(", 1, kNotUtf8},
        {"\xE2(\xAC", 1, kNotUtf8},
        {"\xE2\x82(", 1, kNotUtf8},
        {"\xF0\x9F\x98(", 1, kNotUtf8},
        {"\xC3\xC3\xA9", 1, kNotUtf8},
        // A sequence cut short by the end of the text: cut where it was well formed so far.
        {"\xC3", 1, kNotUtf8, true},
        {"\xE2\x82", 1, kNotUtf8, true},
        {"\xF0\x9F\x98", 1, kNotUtf8, true},
        {"\xF4\x8F", 1, kNotUtf8, true},
        {"\xE0\x80", 1, kNotUtf8}, // overlong already
        {"\xED\xA0", 1, kNotUtf8}, // a surrogate already
        {"\xF4\x90", 1, kNotUtf8}, // above U+10FFFF already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes));
        const TUtf8Char u = Utf8CharAt(c.Bytes, 0);
        EXPECT_EQ(u.Length, c.Length);
        EXPECT_EQ(static_cast<std::uint32_t>(u.Code), static_cast<std::uint32_t>(c.Code));
        EXPECT_EQ(u.Valid(), c.Code != kNotUtf8);
        EXPECT_EQ(u.Cut, c.Cut);
    }
}

TEST(Utf8, StepsThroughTextByUnits) {
    // Bytes that are no UTF-8 stand alone and the next character starts right after them.
    const std::string text = "a\xC3\xA9\xFF\xE2\x82\xAC\x80\xE2\x82\xF0\x9F\x98\x80\xC3";
    const std::vector<std::size_t> lengths = {1, 2, 1, 3, 1, 1, 1, 4, 1};
    std::vector<std::size_t> seen;
    for (std::size_t at = 0; at < text.size(); at += seen.back())
        seen.push_back(Utf8CharAt(text, at).Length);
    EXPECT_EQ(seen, lengths);
    EXPECT_FALSE(Utf8CharAt(text, 3).Valid()); // \xFF
    EXPECT_TRUE(Utf8CharAt(text, 4).Code == U'€');
    EXPECT_FALSE(Utf8CharAt(text, 5).Valid()); // inside the euro sign
    EXPECT_FALSE(Utf8CharAt(text, 8).Cut);     // cut, but not by the end of the text
    EXPECT_TRUE(Utf8CharAt(text, text.size() - 1).Cut);
}

// Every code point but the surrogates, encoded by the standard's rule, decodes to itself.
TEST(Utf8, DecodesEveryCodePoint) {
    const auto encode = [](char32_t cp) {
        std::string s;
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return s;
    };
    int wrong = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string s = encode(cp);
        const TUtf8Char u = Utf8CharAt(s, 0);
        if (u.Code != cp || u.Length != s.size() || u.Cut) {
            if (++wrong <= 5) ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(cp);
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace merk
