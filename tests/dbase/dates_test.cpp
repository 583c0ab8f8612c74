// Tests of the day-number arithmetic, the stored date form and the display pictures.
#include "dbase/dates.h"

#include <gtest/gtest.h>

#include <ctime>

namespace merk {
namespace {

// Every test starts from the start values, with the century fixed where it matters.
class DatesTest : public ::testing::Test {
  protected:
    // Tests below change the shared settings DateFormat, Century and CenturyPrefix, so they are
    // reset before and after each test, and tests elsewhere in the same program do not inherit
    // them.
    void SetUp() override { DateInit(); }
    void TearDown() override { DateInit(); }
};

// The Gregorian rule with two exceptions: multiples of 4000 and the year 0 are common years. 4400
// is a multiple of 400 but not of 4000, so it is leap, while 4000 and 8000 are not.
TEST_F(DatesTest, LeapYearsFollowTheFourThousandYearRule) {
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(1996));
    EXPECT_FALSE(IsLeapYear(0));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(4000));
    EXPECT_FALSE(IsLeapYear(8000));
    EXPECT_TRUE(IsLeapYear(4400));
    EXPECT_FALSE(IsLeapYear(1999));
}

TEST_F(DatesTest, ValidDateChecksMonthLengthsAndYearZero) {
    struct Case {
        std::uint16_t M, D, Y;
        bool Valid;
    };
    // The calendar starts on March 1 of year 0, so January and February of that year are refused
    // though their day and month are in range. 65535 is the largest year a 16-bit number holds.
    const Case cases[] = {
        {2, 29, 1900, false},  {2, 29, 4000, false},  {2, 29, 2000, true},  {2, 28, 1900, true},
        {1, 15, 0, false},     {2, 1, 0, false},      {3, 15, 0, true},     {3, 1, 0, true},
        {4, 31, 1998, false},  {4, 30, 1998, true},   {6, 31, 1998, false}, {9, 31, 1998, false},
        {11, 31, 1998, false}, {12, 31, 1998, true},  {1, 0, 1998, false},  {0, 1, 1998, false},
        {13, 1, 1998, false},  {12, 31, 65535, true}, {1, 32, 1998, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidDate(c.M, c.D, c.Y), c.Valid) << c.M << "/" << c.D << "/" << c.Y;
}

// The Gregorian calendar is carried back before 1582 and the 4000-year rule carried forward.
// 12/31/9999 is therefore 5373482, two less than the usual Julian day number 5373484, since 4000
// and 8000 have no February 29.
TEST_F(DatesTest, DateToDayGivesJulianDayNumbers) {
    EXPECT_EQ(DateToDay(1, 1, 2000), 2451545);
    EXPECT_EQ(DateToDay(12, 31, 1999), 2451544);
    // March 1 of year 0 is the first day of the range. The 306 days from March to December lead to
    // January 1 of year 1: 1721120 + 306 = 1721426.
    EXPECT_EQ(DateToDay(3, 1, 0), 1721120);
    EXPECT_EQ(DateToDay(1, 1, 1), 1721426);
    EXPECT_EQ(DateToDay(12, 31, 9999), 5373482);
    EXPECT_EQ(DateToDay(10, 15, 1582), 2299161);
    EXPECT_EQ(DateToDay(12, 31, 65535), kMaxDayNumber);
}

TEST_F(DatesTest, DateToDayRefusesDaysOutsideTheRange) {
    // The day just before the first valid one already gives -1; the result is not clamped to the
    // range.
    EXPECT_EQ(DateToDay(2, 28, 0), -1);
    EXPECT_EQ(DateToDay(1, 1, 0), -1);
    // 65535 is a common year, so its last day is 364 days after its first. The next line asks for
    // one day more, which leaves the range.
    EXPECT_EQ(DateToDay(1, 1, 65535) + 364, kMaxDayNumber);
    EXPECT_EQ(DateToDay(12, 32, 65535), -1);
}

TEST_F(DatesTest, DayToDateGivesZerosOutsideTheRange) {
    // 2451545 is January 1, 2000; 59 days later, past 31 days of January and 28 of February, lies
    // the leap day.
    const TDateParts leap = DayToDate(2451604);
    EXPECT_EQ(leap.Month, 2);
    EXPECT_EQ(leap.Day, 29);
    EXPECT_EQ(leap.Year, 2000);
    // Besides 0 and -1, which other code uses for "no date", this tries the nearest number beyond
    // each end of the range.
    for (std::int32_t day : {0, -1, kMinDayNumber - 1, kMaxDayNumber + 1}) {
        const TDateParts p = DayToDate(day);
        EXPECT_EQ(p.Month, 0) << day;
        EXPECT_EQ(p.Day, 0) << day;
        EXPECT_EQ(p.Year, 0) << day;
    }
}

// Walks every valid day: each is the calendar successor of the one before (month lengths and
// leap years as ValidDate has them) and converts back to itself.
TEST_F(DatesTest, DayNumbersAndDatesAreInverseOverTheWholeRange) {
    TDateParts prev = DayToDate(kMinDayNumber);
    ASSERT_EQ(prev.Month, 3);
    ASSERT_EQ(prev.Day, 1);
    ASSERT_EQ(prev.Year, 0);
    // The walk takes almost 24 million steps, so the body makes one plain comparison a day and
    // stops at the first wrong one instead of running an EXPECT for each value.
    for (std::int32_t day = kMinDayNumber + 1; day <= kMaxDayNumber; ++day) {
        const TDateParts p = DayToDate(day);
        // The expected date is built from the previous one without day numbers: add a day, and if
        // ValidDate refuses it, go to the first of the next month. After 2/28/1900 the 29th is
        // refused, so 3/1 is expected; after 2/28/2000 it is accepted.
        TDateParts next = prev;
        ++next.Day;
        if (!ValidDate(next.Month, next.Day, next.Year)) {
            next.Day = 1;
            if (++next.Month > 12) {
                next.Month = 1;
                ++next.Year;
            }
        }
        if (p.Month != next.Month || p.Day != next.Day || p.Year != next.Year ||
            DateToDay(p.Month, p.Day, p.Year) != day) {
            FAIL() << "day " << day << " gives " << p.Month << "/" << p.Day << "/" << p.Year;
        }
        prev = p;
    }
    // Ending on the last day of year 65535 ties kMaxDayNumber to the calendar; the loop alone
    // would accept a range that stopped too early.
    EXPECT_EQ(prev.Month, 12);
    EXPECT_EQ(prev.Day, 31);
    EXPECT_EQ(prev.Year, 65535);
}

TEST_F(DatesTest, CurrentCenturyComesFromTheSystemDateOnce) {
    const std::time_t now = std::time(nullptr);
    const int year = std::localtime(&now)->tm_year + 1900;
    // The prefix is the year without its last two digits, so 1998 gives "19".
    const std::string expected = std::to_string(year / 100);
    EXPECT_EQ(CurrentCentury(), expected);
    // Once a prefix is set, it is returned as it stands and the clock no longer matters. Other
    // tests rely on this to make two-digit years predictable.
    CenturyPrefix = "19";
    EXPECT_EQ(CurrentCentury(), "19");
}

TEST_F(DatesTest, DbfTextIsYearMonthDayWithZeros) {
    EXPECT_EQ(DayToDbfText(2451545), "20000101");
    EXPECT_EQ(DayToDbfText(DateToDay(3, 1, 0)), "00000301");
    EXPECT_EQ(DayToDbfText(DateToDay(7, 4, 776)), "07760704");
    // -1 is stored as a blank date, but 0 and other numbers outside the range are stored as eight
    // zeros.
    EXPECT_EQ(DayToDbfText(-1), "        ");
    EXPECT_EQ(DayToDbfText(0), "00000000");
    EXPECT_EQ(DayToDbfText(kMinDayNumber - 1), "00000000");
    EXPECT_EQ(DayToDbfText(kMaxDayNumber + 1), "00000000");
    // The stored form has room for four year digits. A longer year keeps its first four, so 12345
    // becomes "1234" and month and day stay in place.
    EXPECT_EQ(DayToDbfText(DateToDay(5, 9, 12345)), "12340509");
}

TEST_F(DatesTest, DisplayTextsInEveryPicture) {
    // Month 1 and day 5 differ, so a swapped order shows, and both have one digit, so a missing
    // leading zero shows too.
    const std::int32_t day = DateToDay(1, 5, 1998);
    struct Case {
        std::uint8_t Format;
        const char* Short;
        const char* Long;
        const char* BareShort;
        const char* BareLong;
    };
    const Case cases[] = {
        {0, "01/05/98", "01/05/1998", "  /  /  ", "  /  /    "},
        {1, "98.01.05", "1998.01.05", "  .  .  ", "    .  .  "},
        {2, "05/01/98", "05/01/1998", "  /  /  ", "  /  /    "},
        {3, "05/01/98", "05/01/1998", "  /  /  ", "  /  /    "},
        {4, "05.01.98", "05.01.1998", "  .  .  ", "  .  .    "},
        {5, "05-01-98", "05-01-1998", "  -  -  ", "  -  -    "},
        {6, "98/01/05", "1998/01/05", "  /  /  ", "    /  /  "},
        {7, "01-05-98", "01-05-1998", "  -  -  ", "  -  -    "},
        {8, "01/05/98", "01/05/1998", "  /  /  ", "  /  /    "},
        {9, "05/01/98", "05/01/1998", "  /  /  ", "  /  /    "},
        {10, "98/01/05", "1998/01/05", "  /  /  ", "    /  /  "},
    };
    // The settings are read at each call, so changing Century between calls switches the year from
    // two digits to four. Without a date, the separators stay and the digits become blanks, which
    // keeps the text's width.
    for (const Case& c : cases) {
        DateFormat = c.Format;
        Century = false;
        EXPECT_EQ(DayToDisplay(day), c.Short) << int(c.Format);
        EXPECT_EQ(DayToDisplay(-1), c.BareShort) << int(c.Format);
        EXPECT_EQ(DayToDisplay(0), c.BareShort) << int(c.Format);
        Century = true;
        EXPECT_EQ(DayToDisplay(day), c.Long) << int(c.Format);
        EXPECT_EQ(DayToDisplay(-1), c.BareLong) << int(c.Format);
    }
}

TEST_F(DatesTest, FormatsWithoutAPictureActAsTheFirst) {
    // With the prefix fixed, "98" reads as 1998 whatever year the test runs in.
    CenturyPrefix = "19";
    DateFormat = 11;
    EXPECT_EQ(DayToDisplay(DateToDay(12, 31, 1998)), "12/31/98");
    EXPECT_EQ(TextToDay("12/31/98"), DateToDay(12, 31, 1998));
}

TEST_F(DatesTest, DisplayFillsSmallYearsWithZeros) {
    EXPECT_EQ(DayToDisplay(2451545), "01/01/00");
    Century = true;
    EXPECT_EQ(DayToDisplay(DateToDay(3, 1, 5)), "03/01/0005");
    DateFormat = 6;
    EXPECT_EQ(DayToDisplay(2451545), "2000/01/01");
    DateFormat = 4;
    Century = false;
    EXPECT_EQ(DayToDisplay(2451545), "01.01.00");
}

TEST_F(DatesTest, TextToDayReadsStoredAndDisplayForms) {
    CenturyPrefix = "20";
    struct Case {
        const char* Text;
        std::int32_t Day;
    };
    // A two-digit year gets the prefix "20", so "98" means 2098, while the three characters " 98"
    // are taken as the year 98. Blanks may replace leading zeros, but the parts must keep their
    // width: " 1/ 5/98" is read and "1/5/98" is not. Text after a full date is ignored.
    const Case cases[] = {
        {"19981231", DateToDay(12, 31, 1998)},
        {"20000101", 2451545},
        {"12/31/98", DateToDay(12, 31, 2098)},
        {"12/31/1998", DateToDay(12, 31, 1998)},
        {"12/31/1998 and more", DateToDay(12, 31, 1998)},
        {" 1/ 5/98", DateToDay(1, 5, 2098)},
        {"1/5/98", -1},
        {"        ", -1},
        {"", -1},
        {"13/01/98", -1},
        {"02/29/00", DateToDay(2, 29, 2000)},
        {"02/29/1900", -1},
        {"1998123", DateToDay(12, 3, 1998)}, // a short stored form has a short day
        {"199812", -1},                      // and none at all here
        {"1998AB31", -1},
        {"01/05/-001", -1}, // no date has a negative part
        {"01/05/ 98", DateToDay(1, 5, 98)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextToDay(c.Text), c.Day) << '"' << c.Text << '"';
}

TEST_F(DatesTest, TextToDayFollowsThePictureOrder) {
    CenturyPrefix = "19";
    DateFormat = 4;
    EXPECT_EQ(TextToDay("31.12.98"), DateToDay(12, 31, 1998));
    // Picture 4 puts the day first, so this asks for day 12 of month 31.
    EXPECT_EQ(TextToDay("12/31/98"), -1);
    // Separators are not compared with the picture.
    EXPECT_EQ(TextToDay("31x12-1998"), DateToDay(12, 31, 1998));
    // Eight digits without separators are read as the stored form, whichever picture is set.
    EXPECT_EQ(TextToDay("19981231"), DateToDay(12, 31, 1998));
    DateFormat = 1;
    EXPECT_EQ(TextToDay("98.12.31"), DateToDay(12, 31, 1998));
    EXPECT_EQ(TextToDay("1998.12.31"), DateToDay(12, 31, 1998));
    // Only two-digit years are completed with the century: 776 stays 776 and does not become 1976
    // or 1776.
    EXPECT_EQ(TextToDay("776/07/04"), DateToDay(7, 4, 776));
    EXPECT_EQ(TextToDay(".12.31"), -1);
    EXPECT_EQ(TextToDay("1998.12."), -1);
}

} // namespace
} // namespace merk
