// Tests of the text utilities and the field-text conversions.
#include "dbase/text_utils.h"

#include "dbase/dates.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace merk {
namespace {

// The last three characters sit just outside the letter ranges: `{` follows `z`, the backquote
// precedes `a`, and `@` precedes `A`, so a range test that is off by one would change one of them.
// The bytes from 0x80 up must come back as they were.
TEST(TextUtilsTest, UpperStrChangesOnlyAsciiLetters) {
    EXPECT_EQ(UpperStr("artikel-nr.5"), "ARTIKEL-NR.5");
    EXPECT_EQ(UpperStr("\x84\x94\x81z{`@"), "\x84\x94\x81Z{`@");
    EXPECT_EQ(UpperStr(""), "");
}

TEST(TextUtilsTest, AsciizToStrStopsAtTheFirstNul) {
    // The X behind the NUL must not show up in the result: the text ends at the first NUL even
    // when the length of 11 covers more bytes.
    const std::uint8_t price[11] = {'P', 'R', 'I', 'C', 'E', 0, 'X', 0, 0, 0, 0};
    EXPECT_EQ(AsciizToStr(price, 11), "PRICE");
    // With no NUL among the first 11 characters the length ends the text, so L, M and N are
    // dropped.
    EXPECT_EQ(AsciizToStr("ABCDEFGHIJKLMN", 11), "ABCDEFGHIJK");
    EXPECT_EQ(AsciizToStr("ABC", 0), "");
}

TEST(TextUtilsTest, PadLeftAlignsRightAndKeepsTheLastCharacters) {
    EXPECT_EQ(PadLeft("12.50", 8), "   12.50");
    // Twelve characters into a width of 10 lose the first two, A and B. A number that is too long
    // would thus lose its leading digits, not its last ones.
    EXPECT_EQ(PadLeft("ABCDEFGHIJKL", 10), "CDEFGHIJKL");
    EXPECT_EQ(PadLeft("ABC", 3), "ABC");
    EXPECT_EQ(PadLeft("ABC", 0), "");
    EXPECT_EQ(PadLeft("ABC", -5), "");
    EXPECT_EQ(PadLeft("", 2), "  ");
}

TEST(TextUtilsTest, PadRightAlignsLeftAndKeepsTheFirstCharacters) {
    EXPECT_EQ(PadRight("ABC", 5), "ABC  ");
    // The cut is at the opposite end from PadLeft: here the first characters survive.
    EXPECT_EQ(PadRight("ABCDEFG", 3), "ABC");
    EXPECT_EQ(PadRight("ABC", 0), "");
    EXPECT_EQ(PadRight("", 255), std::string(255, ' '));
}

TEST(TextUtilsTest, SliceStrClampsIndexAndCount) {
    // Positions count from 1. An index below 1 is taken as 1 without shortening the count, so both
    // 0 and -3 still give two characters.
    EXPECT_EQ(SliceStr("ABCDEF", 0, 2), "AB");
    EXPECT_EQ(SliceStr("ABCDEF", -3, 2), "AB");
    EXPECT_EQ(SliceStr("ABCDEF", 5, 10), "EF");
    EXPECT_EQ(SliceStr("ABCDEF", 7, 1), "");
    EXPECT_EQ(SliceStr("ABCDEF", 2, -1), "");
    EXPECT_EQ(SliceStr("ABCDEF", 2, 3), "BCD");
    // Index plus count is 65534 here, more than a signed 16-bit integer holds, so an end position
    // computed in that width would wrap.
    EXPECT_EQ(SliceStr("ABCDEF", 32767, 32767), "");
}

TEST(TextUtilsTest, TrimsRemoveOnlyBlanks) {
    EXPECT_EQ(TrimLeft("  AB C  "), "AB C  ");
    EXPECT_EQ(TrimRight("  AB C  "), "  AB C");
    EXPECT_EQ(TrimLeft("    "), "");
    EXPECT_EQ(TrimRight("    "), "");
    // Blank means the space character alone; a tab stays, and so does a NUL. The explicit lengths
    // in the last check keep the embedded NUL from ending the literal early.
    EXPECT_EQ(TrimLeft("\t"), "\t");
    EXPECT_EQ(TrimRight("\t"), "\t");
    EXPECT_EQ(TrimRight(std::string("A\0 ", 3)), std::string("A\0", 2));
}

TEST(TextUtilsTest, LogicalTexts) {
    EXPECT_EQ(LogicalToStr(true), "T");
    EXPECT_EQ(LogicalToStr(false), "F");
    for (const char* s : {"T", "t", "Y", "y"})
        EXPECT_TRUE(StrToLogical(s)) << s;
    // The whole text must be exactly one of the four letters. Nothing is trimmed, so " T" and "T "
    // are false, and "TRUE" is not accepted for its first letter.
    for (const char* s : {"F", "N", "n", "?", " ", "", "TRUE", " T", "T "})
        EXPECT_FALSE(StrToLogical(s)) << '"' << s << '"';
}

TEST(TextUtilsTest, DatesThroughTheTextUtilities) {
    DateInit();
    // 2451545 is the Julian day number of 1 January 2000. Blank, empty and impossible dates, such
    // as month 13 with day 99, share the result 0.
    EXPECT_EQ(StrToDay("20000101"), 2451545);
    EXPECT_EQ(StrToDay("        "), 0);
    EXPECT_EQ(StrToDay("19991399"), 0);
    EXPECT_EQ(StrToDay(""), 0);
    EXPECT_EQ(DateText(DateToDay(12, 31, 1998)), "12/31/98");
    // A day number that is no date still gives a text of the usual eight characters, with blanks
    // in place of the digits.
    EXPECT_EQ(DateText(-1), "  /  /  ");
}

// One call of NumToStr and its expected result; the first three fields are passed in this order.
struct TNumCase {
    double R;
    std::int16_t W;
    std::int16_t D;
    const char* Text;
};

TEST(NumToStrTest, FormatsFixedPointWithWidth) {
    // The width is a minimum: a longer number is shown in full, as 1234567 in width 5. Halves
    // round away from zero, so -0.5 gives "-1". A negative value keeps its minus sign even when it
    // rounds to zero, as -0.001 does, but negative zero has none.
    const TNumCase cases[] = {
        {3.14159, 6, 2, "  3.14"},
        {12.5, 1, 0, "13"},
        {-7, 5, 2, "-7.00"},
        {1234567, 5, 0, "1234567"},
        {0, 5, 2, " 0.00"},
        {-0.001, 1, 2, "-0.00"},
        {0.5, 1, 0, "1"},
        {-0.5, 1, 0, "-1"},
        {1234.5, 3, 1, "1234.5"},
        {9.96, 1, 1, "10.0"},
        {-9.96, 8, 1, "   -10.0"},
        {0.004, 0, 2, "0.00"},
        {-0.0, 0, 2, "0.00"},
        {12.99, 10, 2, "     12.99"},
        {100, 0, 3, "100.000"},
        {0.1, 0, 11, "0.10000000000"},
        {1.0 / 3, 0, 11, "0.33333333333"},
        {2.0 / 3, 0, 11, "0.66666666667"},
        {1.5, 0, 15, "1.50000000000"}, // more than 11 decimals count as 11
        {1.5, 0, -2, "2"},             // and fewer than none as none
        {123, -4, 0, "123"},
    };
    for (const TNumCase& c : cases)
        EXPECT_EQ(NumToStr(c.R, c.W, c.D), c.Text) << c.R << " " << c.W << " " << c.D;
}

// The binary value is rounded half up at its 11th significant digit first and at the last
// decimal place after that; later digit places show as 0.
TEST(NumToStrTest, RoundsAtElevenSignificantDigitsThenAtTheDecimals) {
    // The order of the two roundings decides these results. 2.675 is stored slightly too low, yet
    // at 11 digits it becomes 2.6750000000 and then rounds up to 2.68. 1234567890.125 becomes
    // 1234567890.1 in the first step, so the second decimal shows 0.
    const TNumCase cases[] = {
        {2.675, 0, 2, "2.68"}, // 2.67499999999999982...
        {1.005, 0, 2, "1.01"}, // 1.00499999999999989...
        {0.125, 0, 2, "0.13"},
        {1234567890.125, 0, 2, "1234567890.10"},
        {0.15, 0, 1, "0.2"}, // 0.149999999999999994...
        {5e-12, 0, 11, "0.00000000001"},
        {4.9e-12, 0, 11, "0.00000000000"},
        {1e-12, 0, 11, "0.00000000000"},
        {123456789012345.0, 0, 2, "123456789010000.00"},
        {99999999999.5, 0, 0, "100000000000"},
        {99999999999.4, 0, 0, "99999999999"},
        {12345678901.46, 0, 1, "12345678901.0"},
        {0.000123456789016, 0, 11, "0.00012345679"},
        {1e22, 0, 0, "10000000000000000000000"},
        {1e23, 0, 0, "100000000000000000000000"}, // 99999999999999991611392
        {-1e23, 0, 1, "-100000000000000000000000.0"},
        {std::ldexp(1.0, 100), 0, 0, "1267650600200000000000000000000"},
        {std::ldexp(1.0, 127) * 1.5, 0, 0, "255211775190000000000000000000000000000"},
        {1e40, 0, 0, "10000000000000000000000000000000000000000"},
        {std::numeric_limits<double>::denorm_min(), 0, 11, "0.00000000000"},
        {-std::numeric_limits<double>::denorm_min(), 0, 0, "-0"},
    };
    for (const TNumCase& c : cases)
        EXPECT_EQ(NumToStr(c.R, c.W, c.D), c.Text) << c.R << " " << c.W << " " << c.D;
}

TEST(NumToStrTest, ShowsEveryWholeDigitOfTheLargestDouble) {
    const std::string text = NumToStr(std::numeric_limits<double>::max(), 0, 2);
    // The largest double has 309 whole digits. Its first twelve are 179769313486, so the eleventh
    // rounds up to 9 and the remaining 298 places show as 0.
    EXPECT_EQ(text, "17976931349" + std::string(298, '0') + ".00");
    // One digit 1, 308 zeros and the sign make 310 characters, which leaves 10 blanks in a width
    // of 320.
    EXPECT_EQ(NumToStr(-1e308, 320, 0), std::string(10, ' ') + "-1" + std::string(308, '0'));
}

TEST(NumToStrTest, NonFiniteValuesHaveAWord) {
    // The words are padded to the width like numbers, while the number of decimals has no effect
    // on them.
    EXPECT_EQ(NumToStr(std::numeric_limits<double>::infinity(), 5, 2), "  INF");
    EXPECT_EQ(NumToStr(-std::numeric_limits<double>::infinity(), 0, 2), "-INF");
    EXPECT_EQ(NumToStr(std::numeric_limits<double>::quiet_NaN(), 4, 2), " NAN");
}

// Independent reference: the exact decimal expansion of the double, rounded on its digits.
std::string ReferenceNumToStr(double r, int d) {
    // The longest text comes from the smallest denormal: 1126 places by the formula below, one
    // extra, and "0." in front make 1129 characters, so every finite double fits.
    static std::array<char, 1500> buf;
    const double x = std::fabs(r);
    // Enough decimals for the exact value: as many as the binary fraction has places.
    int exp = 0;
    // The lowest set bit of the mantissa tells how many binary places the fraction has, and each
    // needs one decimal place. For 0.125, exp is -2 and the mantissa has 52 trailing zeros, so
    // places is 53 + 2 - 52 = 3. Setting bit 52 limits the zero count to 52. For denormals the
    // formula gives more places than needed, which only adds zeros.
    std::frexp(x, &exp);
    const auto mant = std::bit_cast<std::uint64_t>(x) | (std::uint64_t{1} << 52);
    const int places = x == 0 ? 0 : std::max(0, 53 - exp - std::countr_zero(mant));
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, places + 1);
    // The extra place requested above means that even a whole number is written with a point,
    // which both searches for '.' rely on.
    std::string whole(buf.data(), std::strchr(buf.data(), '.'));
    // The point is taken out so that a carry can run from the decimals into the whole part. The 24
    // zeros at the end keep the cut positions and the final substr inside the string for the up to
    // 11 decimals used here.
    std::string digits =
        whole + std::string(std::strchr(buf.data(), '.') + 1, res.ptr) + std::string(24, '0');
    const std::size_t pointAt = whole.size(); // digits before the point
    // Adds one at digit index `keep` and zeroes everything after it; may grow `digits` by one in
    // front.
    std::size_t point = pointAt;
    const auto roundAt = [&](std::size_t keep) {
        // The first dropped digit has to be read before the loop below overwrites it with 0.
        const bool up = keep < digits.size() && digits[keep] >= '5';
        for (std::size_t i = keep; i < digits.size(); ++i)
            digits[i] = '0';
        if (!up) return;
        std::size_t i = keep;
        // The carry runs left through the nines. With digits 996 and keep 2, the 6 rounds up, both
        // nines turn to 0 and a 1 goes in front, giving 1000.
        while (i > 0) {
            if (digits[i - 1] != '9') {
                ++digits[i - 1];
                return;
            }
            digits[--i] = '0';
        }
        // The new digit in front moves every later digit by one, so the position of the point has
        // to move with it.
        digits.insert(digits.begin(), '1');
        ++point;
    };
    // Zero has no significant digit, so the first rounding is skipped for it.
    const std::size_t first = digits.find_first_not_of('0');
    if (first != std::string::npos) roundAt(first + 11);
    // This uses point, not pointAt, because the first rounding may have added a digit.
    // 99999999999.5 turns into 100000000000 there, and its point moves from 11 to 12.
    roundAt(point + static_cast<std::size_t>(d));
    std::string intPart = digits.substr(0, point);
    // At least one digit is kept, so a value below 1 reads "0" before the point.
    intPart.erase(0, std::min(intPart.find_first_not_of('0'), intPart.size() - 1));
    // The sign comes from the value before rounding: -0.001 gives "-0.00", while -0.0 is not below
    // zero and gets no minus.
    std::string out = (r < 0 ? "-" : "") + intPart;
    if (d > 0) out += "." + digits.substr(point, static_cast<std::size_t>(d));
    return out;
}

TEST(NumToStrTest, AgreesWithTheExactDecimalExpansion) {
    // The fixed seed makes a failure repeatable with the same build.
    std::mt19937_64 rng(20240611);
    std::uniform_int_distribution<int> decimals(0, 11);
    std::uniform_int_distribution<std::int64_t> cents(-100000000000, 100000000000);
    std::uniform_real_distribution<double> exponent(-14, 40);
    for (int i = 0; i < 10000; ++i) {
        const int d = decimals(rng);
        double values[3] = {
            static_cast<double>(cents(rng)) / 100.0, // prices as a table holds them
            std::pow(10.0, exponent(rng)) * (i % 2 ? 1 : -1),
            std::bit_cast<double>(rng()),
        };
        for (double r : values) {
            // Random bit patterns include infinities and NaNs, which have no decimal expansion for
            // the reference to round.
            if (!std::isfinite(r)) continue;
            // Width 0 asks for no padding, which the reference does not produce.
            ASSERT_EQ(NumToStr(r, 0, static_cast<std::int16_t>(d)), ReferenceNumToStr(r, d))
                << std::hexfloat << r << " with " << d << " decimals";
        }
    }
}

// Values whose last decimal place lies near a half of a unit, below 10^11 units: where the
// two roundings are closest to giving another last digit.
TEST(NumToStrTest, AgreesWithTheExactDecimalExpansionNearHalves) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> decimals(0, 11);
    std::uniform_int_distribution<int> offset(-2000, 2000);
    for (int i = 0; i < 20000; ++i) {
        const int d = decimals(rng);
        const int whole = std::uniform_int_distribution<int>(0, 11)(rng);
        // The shift leaves 53 random bits, which ldexp scales to a fraction in [0, 1). Multiplied
        // and floored, this gives a whole number of units below 10^whole.
        const double units =
            std::floor(std::ldexp(static_cast<double>(rng() >> 11), -53) * std::pow(10.0, whole));
        // The offset moves the value at most 0.02 units from the half. With 1234 units, offset 0
        // and two decimals, t is 1234.5 and the tested value is 12.345.
        const double t = units + 0.5 + offset(rng) * 1e-5;
        const double r = (i % 2 ? 1 : -1) * t / std::pow(10.0, d);
        // Also as a converter computes a price: cost times markup plus cost.
        const double cost = static_cast<double>(rng() % 1000000) / 100.0;
        // A cost of 12.50 with a markup of 0.35 gives 16.875, a half at two decimals reached by
        // arithmetic instead of by construction.
        const double markup = static_cast<double>(rng() % 1000) / 100.0;
        for (double v : {r, cost * markup + cost}) {
            ASSERT_EQ(NumToStr(v, 0, static_cast<std::int16_t>(d)), ReferenceNumToStr(v, d))
                << std::hexfloat << v << " with " << d << " decimals";
        }
    }
}

TEST(StrToRealTest, ReadsOneWholeNumber) {
    struct Case {
        const char* Text;
        double Value;
        bool Number; // ReadReal: a number, not a text read as 0
    };
    // Leading blanks are accepted, trailing ones are not. An empty or blank text counts as the
    // number 0, whereas a lone sign, a lone point or an exponent without digits is no number. The
    // range applies to the final value: 0.0001e310 is accepted because it equals 1e306.
    const Case cases[] = {
        {"  -12.5E2", -1250, true},
        {"   12.50", 12.5, true},
        {"12.50 ", 0, false},
        {"1,5", 0, false},
        {"", 0, true},
        {"   ", 0, true},
        {"5.", 5, true},
        {".5", 0.5, true},
        {"-.5", -0.5, true},
        {"+7", 7, true},
        {"+-7", 0, false},
        {"-", 0, false},
        {".", 0, false},
        {"-.", 0, false},
        {"e5", 0, false},
        {"5e", 0, false},
        {"5e+", 0, false},
        {"1e+3", 1000, true},
        {"1E-3", 0.001, true},
        {"1.2.3", 0, false},
        {"12a", 0, false},
        {"inf", 0, false},
        {"nan", 0, false},
        {"0x10", 0, false},
        {"\t5", 0, false},
        {"0012.000", 12, true},
        {"0.0001e310", 1e306, true},
        {"0e999999999999", 0, true},
        {"1.7976931348623157e308", std::numeric_limits<double>::max(), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToReal(c.Text), c.Value) << '"' << c.Text << '"';
        // Starting from -1 shows that ReadReal also stores 0 when it reports no number.
        double value = -1;
        EXPECT_EQ(ReadReal(c.Text, value), c.Number) << '"' << c.Text << '"';
        EXPECT_EQ(value, c.Value) << '"' << c.Text << '"';
    }
}

// Field texts of every digit count up to 20, with and without a point, blanks and a sign:
// the nearest double, as the standard parser reads them.
TEST(StrToRealTest, DecimalTextsReadAsTheStandardParserReadsThem) {
    std::mt19937_64 rng(5);
    for (int i = 0; i < 200000; ++i) {
        // Up to 20 digits goes beyond both the 53 bits of a double and the range of a 64-bit
        // integer.
        const int digits = 1 + static_cast<int>(rng() % 20);
        std::string number;
        for (int d = 0; d < digits; ++d)
            number += static_cast<char>('0' + rng() % 10);
        // The point may land before the first digit or after the last one, and one text in four or
        // so has none.
        if (rng() % 4 != 0) number.insert(rng() % (number.size() + 1), ".");
        const bool negative = rng() % 3 == 0;
        const std::string text = std::string(rng() % 6, ' ') + (negative ? "-" : "") + number;
        double expected = 0;
        std::from_chars(number.data(), number.data() + number.size(), expected);
        if (negative) expected = -expected;
        // Comparing bits instead of values tells -0.0 from 0.0, so a text such as "-00" must keep
        // its sign.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(StrToReal(text)),
                  std::bit_cast<std::uint64_t>(expected))
            << '"' << text << '"';
    }
}

TEST(StrToRealTest, TooLargeIsZeroAndTooSmallKeepsItsNearestDouble) {
    EXPECT_EQ(StrToReal("1e400"), 0);
    EXPECT_EQ(StrToReal("-1e400"), 0);
    // This is just above the largest double and would round to infinity, so it is treated as too
    // large and gives 0.
    EXPECT_EQ(StrToReal("1.7976931348623159e308"), 0);
    EXPECT_EQ(StrToReal("1e99999999999999999999"), 0);
    EXPECT_EQ(StrToReal("4.9e-324"), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(StrToReal("-4.9e-324"), -std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(StrToReal("2.2250738585072014e-308"), std::numeric_limits<double>::min());
    EXPECT_EQ(StrToReal("1e-310"), 1e-310);
    EXPECT_EQ(StrToReal("1e-400"), 0);
    EXPECT_EQ(StrToReal("0.0000000001e-99999999999999999999"), 0);
    EXPECT_TRUE(std::signbit(StrToReal("-1e-400")));
    double value = 0;
    // Both texts read as 0, but too large is reported as no number and too small as a valid one.
    EXPECT_FALSE(ReadReal("1e400", value));
    EXPECT_TRUE(ReadReal("1e-400", value));
}

TEST(TextUtilsTest, GroupedNumbersHaveCommasEveryThreeDigits) {
    EXPECT_EQ(GroupedNumber(0), "0");
    EXPECT_EQ(GroupedNumber(999), "999");
    EXPECT_EQ(GroupedNumber(8733), "8,733");
    EXPECT_EQ(GroupedNumber(4294967295u), "4,294,967,295");
}

TEST(StrToLongTest, ReadsSixteenBitsOfAThirtyTwoBitNumber) {
    struct Case {
        const char* Text;
        std::int32_t Value;
    };
    // The text must fit a signed 32-bit number; its low 16 bits are then read as a signed value.
    // 70000 gives 70000 - 65536 = 4464, 40000 gives -25536, and 2147483647 ends in sixteen set
    // bits and gives -1. 2147483648 is out of range and gives 0, as does $FFFFFFFF.
    const Case cases[] = {
        {"   512", 512},
        {"512 ", 0},
        {"$1F", 31},
        {"$ff", 255},
        {"-$1F", -31},
        {"$FFFF", -1},
        {"$FFFFFFFF", 0},
        {"$7FFFFFFF", -1},
        {"-0", 0},
        {"+12", 12},
        {"32767", 32767},
        {"-32768", -32768},
        {"70000", 4464},
        {"40000", -25536},
        {"2147483647", -1},
        {"2147483648", 0},
        {"-2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
        {"", 0},
        {"+", 0},
        {"$", 0},
        {"$G", 0},
        {"1 2", 0},
        {"1.0", 0},
        {"\t5", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToLong(c.Text), c.Value) << '"' << c.Text << '"';
}

TEST(StrToLongTest, ReadLongTellsZeroFromNoNumber) {
    // The start value 7 makes it visible that a result is stored.
    std::int32_t value = 7;
    EXPECT_TRUE(ReadLong(" 0", value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(ReadLong("x", value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(ReadLong("2147483648", value));
    // 65536 is a valid number whose low 16 bits are all zero, so the result is true with value 0;
    // only the return value tells this from a failed read.
    EXPECT_TRUE(ReadLong("65536", value));
    EXPECT_EQ(value, 0);
}

} // namespace
} // namespace merk
