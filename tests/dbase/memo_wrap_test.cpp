// The wrap rule of memo text, case by case, and the same result for text fed in pieces.
#include "dbase/memo_wrap.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace merk {

// GoogleTest finds this printer through the namespace of TMemoLine, so it stands in merk and not
// in the unnamed namespace below, where that lookup would miss it. The tag is cast to int because
// a std::uint8_t would print as a character.
void PrintTo(const TMemoLine& line, std::ostream* os) {
    *os << "'" << line.Text << "' (" << int(line.Tag) << ")";
}

namespace {

constexpr std::uint8_t H = kHardLineEnd;
constexpr std::uint8_t S = kSoftLineEnd;

// Rows are filled by position: the name goes to the base part, then width, text and expected
// lines. A new field belongs at the end, or every row shifts.
struct TWrapCase : merk::test::TNamedCase {
    std::uint16_t Width;
    std::string Text;
    std::vector<TMemoLine> Lines;
};

// A literal is split after \x1A where a hex digit follows, since the escape would otherwise
// swallow it, and text holding a zero byte is given its length. A line can be one longer than the
// width: at width 3 the blank in "abc d" overflows but still ends its own line, "abc ". With the
// width capped at 254, such a line reaches 255 characters.
const TWrapCase kWrapCases[] = {
    {"sentence", 10, "The quick brown fox\r\n\x1A", {{S, "The quick "}, {H, "brown fox"}}},
    {"word cut at width", 5, "abcdefgh\x1A", {{S, "abcde"}, {H, "fgh"}}},
    {"hyphen breaks", 8, "well-known fact\x1A", {{S, "well-"}, {S, "known "}, {H, "fact"}}},
    {"overflowing blank ends line", 3, "abc d\x1A", {{S, "abc "}, {H, "d"}}},
    {"soft return joins with blank", 70, "abc\x8D\ndef\r\n\x1A", {{H, "abc def"}}},
    {"empty paragraph", 70, "a\r\n\r\nb\x1A", {{H, "a"}, {H, ""}, {H, "b"}}},
    {"end mark first",
     10,
     "\x1A"
     "abc",
     {}},
    {"exactly width then line end", 5, "abcde\r\n\x1A", {{H, "abcde"}}},
    {"long word cut every width", 3, "abcdefgh\x1A", {{S, "abc"}, {S, "def"}, {H, "gh"}}},
    {"word of twice the width", 3, "abcdef\x1A", {{S, "abc"}, {H, "def"}}},
    {"text after end mark ignored",
     10,
     "ab\x1A"
     "cd\r\n",
     {{H, "ab"}}},
    {"no blank added after blank", 70, "abc \x8D\ndef\x1A", {{H, "abc def"}}},
    {"no blank added after hyphen", 70, "abc-\x8D\ndef\x1A", {{H, "abc-def"}}},
    {"no blank added at line start", 70, "\x8D\nabc\r\n\x8D\ndef\x1A", {{H, "abc"}, {H, "def"}}},
    {"blank of soft return overflows", 3, "abc\x8D\nde\x1A", {{S, "abc "}, {H, "de"}}},
    {"blanks kept", 6, "  ab  cd  \x1A", {{S, "  ab  "}, {H, "cd  "}}},
    {"leading blank is a break", 4, " abcd\x1A", {{S, " "}, {H, "abcd"}}},
    {"line feed alone ignored", 10, "a\nb\n\x1A", {{H, "ab"}}},
    {"carriage return alone ends line", 10, "a\rb\x1A", {{H, "a"}, {H, "b"}}},
    {"other control bytes are text",
     10,
     std::string("a\tb\0c\x1A", 6),
     {{H, std::string("a\tb\0c", 5)}}},
    {"no end mark", 10, "abc\r\ndef", {{H, "abc"}, {H, "def"}}},
    {"width 0 acts as 1", 0, "ab\x1A", {{S, "a"}, {H, "b"}}},
    {"width above 254 acts as 254",
     1000,
     std::string(300, 'x') + "\x1A",
     {{S, std::string(254, 'x')}, {H, std::string(46, 'x')}}},
    {"width 254 with overflowing blank",
     254,
     std::string(254, 'x') + " y\x1A",
     {{S, std::string(254, 'x') + " "}, {H, "y"}}},
};

class MemoWrapTable : public ::testing::TestWithParam<TWrapCase> {};

TEST_P(MemoWrapTable, GivesTheLines) {
    const TWrapCase& c = GetParam();
    EXPECT_EQ(WrapMemoText(c.Text, c.Width), c.Lines);
}

// Memo text arrives block by block: any cut must give the same lines.
TEST_P(MemoWrapTable, SameLinesWhenFedInPieces) {
    const TWrapCase& c = GetParam();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.Text.data());
    // Both ends are included, so one of the two pieces is empty at cut 0 and at the full length.
    for (std::size_t cut = 0; cut <= c.Text.size(); ++cut) {
        struct : TMemoLineSink {
            void AddLine(std::uint8_t tag, std::string_view text) override {
                // The view owns nothing, so the text is copied before the call returns.
                Lines.push_back({tag, std::string(text)});
            }
            std::vector<TMemoLine> Lines;
        } sink;
        TMemoWrap wrap(sink);
        wrap.Begin(c.Width);
        const std::size_t first = wrap.Feed(bytes, cut);
        // Once the end mark is taken, the rest must stay unfed, and the first count may be below
        // the cut: "ab\x1A" followed by "cd\r\n" and cut at 5 takes only 3 bytes.
        if (!wrap.AtEnd()) {
            EXPECT_EQ(first, cut);
            wrap.Feed(bytes + cut, c.Text.size() - cut);
        }
        // Text without an end mark leaves its last line open, since Feed can't know that no more
        // bytes follow; in "abc\r\ndef" the "def" is complete only here.
        wrap.Finish();
        EXPECT_EQ(sink.Lines, c.Lines) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoWrapTable, ::testing::ValuesIn(kWrapCases));

TEST(MemoWrap, FeedStopsAfterEndMark) {
    struct : TMemoLineSink {
        void AddLine(std::uint8_t, std::string_view) override {}
    } sink;
    TMemoWrap wrap(sink);
    wrap.Begin(70);
    const std::string text = "ab\x1A"
                             "cd";
    // The count includes the end mark itself: two letters and the mark, with "cd" left untaken.
    EXPECT_EQ(wrap.Feed(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 3u);
    EXPECT_TRUE(wrap.AtEnd());
}

// The rule taken literally, one byte at a time, against which the run-wise Feed is checked.
std::vector<TMemoLine> WrapByteByByte(const std::string& text, std::size_t width) {
    std::vector<TMemoLine> lines;
    std::string line;
    for (const unsigned char c : text) {
        // An empty line is dropped at the end mark, so "a\r\n\x1A" gives one line, while a
        // carriage return below adds its line even when empty.
        if (c == kMemoEndMark) {
            if (!line.empty()) lines.push_back({H, line});
            return lines;
        }
        // The added blank goes through the width check like any other byte, so it can overflow:
        // "abc" at width 3 becomes "abc " and ends as a soft line.
        if (c == kMemoSoftReturn) {
            if (!line.empty() && line.back() != ' ' && line.back() != '-') line += ' ';
        } else if (c == kMemoCarriageReturn) {
            lines.push_back({H, line});
            line.clear();
        } else if (c != kMemoLineFeed) {
            line += char(c);
        }
        // A line of exactly the width stays open until the next byte, which lets a carriage return
        // still end it as a hard line.
        if (line.size() > width) {
            std::size_t p = width;
            // The search runs back from the overflowing byte, and k counts the break character in,
            // so a blank or hyphen stays on the line it ends. At width 8, "well-know" is cut at 5
            // and "know" begins the next line. Without a break the cut falls at the width.
            for (std::size_t k = line.size(); k >= 1; --k) {
                if (line[k - 1] == ' ' || line[k - 1] == '-') {
                    p = k;
                    break;
                }
            }
            lines.push_back({S, line.substr(0, p)});
            // One cut is enough because p is at least 1, leaving no more than the width. This
            // needs a width of 1 or more; the limits of 1 and 254 are not applied here, so callers
            // stay within them.
            line.erase(0, p);
        }
    }
    if (!line.empty()) lines.push_back({H, line});
    return lines;
}

TEST(MemoWrap, AgreesWithTheRuleTakenByteByByte) {
    // Repeated characters raise their odds: 10 of the 14 places hold a break, a line end or a soft
    // return.
    const std::string alphabet = "abcd  --\r\n\r\n\x8D\x8D";
    // The fixed seed repeats the same texts on each run, so a failing round can be reproduced.
    std::mt19937 random(3);
    for (int round = 0; round < 3000; ++round) {
        const std::uint16_t width = std::uint16_t(1 + random() % 12);
        std::string text;
        const std::size_t length = random() % 60;
        for (std::size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        if (random() % 4 == 0) text += '\x1A';
        ASSERT_EQ(WrapMemoText(text, width), WrapByteByByte(text, width))
            << "width " << width << ", text '" << text << "'";
    }
}

// Long texts of real-looking words, other control-like bytes and accented letters, fed in
// pieces of any size: lines assembled from the text itself and in the line buffer alike.
TEST(MemoWrap, AgreesWithTheRuleTakenByteByByteOnLongTextsInPieces) {
    // The word of 70 letters forces cuts without a break at smaller widths. The last word needs
    // its explicit length because it begins with a zero byte.
    const std::vector<std::string> words = {"a",
                                            "the",
                                            "memory",
                                            "brand-name",
                                            "x",
                                            std::string(70, 'w'),
                                            "  ",
                                            "-",
                                            "\x81"
                                            "ber",
                                            "Gr\x94\xE1"
                                            "e",
                                            "\x8E\x9A\x09",
                                            std::string("\0\x1F\x0B", 3)};
    const std::vector<std::string> ends = {" ",  " ",  " ",    "\r\n", "\x8D\n",
                                           "\n", "\r", "\x8D", "-"};
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        const std::uint16_t width = std::uint16_t(1 + random() % 90);
        std::string text;
        // The bound is drawn anew before each word, so the text stops at the first draw not above
        // its size, and most end well short of 700.
        while (text.size() < random() % 700)
            text += words[random() % words.size()] + ends[random() % ends.size()];
        if (random() % 3 == 0) text += '\x1A';
        struct : TMemoLineSink {
            void AddLine(std::uint8_t tag, std::string_view line) override {
                Lines.push_back({tag, std::string(line)});
            }
            std::vector<TMemoLine> Lines;
        } sink;
        TMemoWrap wrap(sink);
        wrap.Begin(width);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        for (std::size_t at = 0; at < text.size() && !wrap.AtEnd();) {
            // A piece has at least one byte, so the loop moves on, and at most what is left of the
            // text.
            const std::size_t piece = std::min<std::size_t>(text.size() - at, 1 + random() % 200);
            at += wrap.Feed(bytes + at, piece);
        }
        wrap.Finish();
        ASSERT_EQ(sink.Lines, WrapByteByByte(text, width))
            << "width " << width << ", text '" << text << "'";
    }
}

} // namespace
} // namespace merk
