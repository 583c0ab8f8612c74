// Tests of the day-number arithmetic, the stored date form and the display pictures.
#include "dbase/dates.h"

#include <gtest/gtest.h>

#include <ctime>

namespace merk {
namespace {

// Every test starts from the start values, with the century fixed where it matters.
class DatesTest : public ::testing::Test {
  protected:
    void SetUp() override { DateInit(); }
    void TearDown() override { DateInit(); }
};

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
    const Case Cases[] = {
        {2, 29, 1900, false},  {2, 29, 4000, false},  {2, 29, 2000, true},  {2, 28, 1900, true},
        {1, 15, 0, false},     {2, 1, 0, false},      {3, 15, 0, true},     {3, 1, 0, true},
        {4, 31, 1998, false},  {4, 30, 1998, true},   {6, 31, 1998, false}, {9, 31, 1998, false},
        {11, 31, 1998, false}, {12, 31, 1998, true},  {1, 0, 1998, false},  {0, 1, 1998, false},
        {13, 1, 1998, false},  {12, 31, 65535, true}, {1, 32, 1998, false},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ValidDate(C.M, C.D, C.Y), C.Valid) << C.M << "/" << C.D << "/" << C.Y;
}

TEST_F(DatesTest, DateToDayGivesJulianDayNumbers) {
    EXPECT_EQ(DateToDay(1, 1, 2000), 2451545);
    EXPECT_EQ(DateToDay(12, 31, 1999), 2451544);
    EXPECT_EQ(DateToDay(3, 1, 0), 1721120);
    EXPECT_EQ(DateToDay(1, 1, 1), 1721426);
    EXPECT_EQ(DateToDay(12, 31, 9999), 5373482);
    EXPECT_EQ(DateToDay(10, 15, 1582), 2299161);
    EXPECT_EQ(DateToDay(12, 31, 65535), MaxDayNumber);
}

TEST_F(DatesTest, DateToDayRefusesDaysOutsideTheRange) {
    EXPECT_EQ(DateToDay(2, 28, 0), -1);
    EXPECT_EQ(DateToDay(1, 1, 0), -1);
    EXPECT_EQ(DateToDay(1, 1, 65535) + 364, MaxDayNumber);
    EXPECT_EQ(DateToDay(12, 32, 65535), -1);
}

TEST_F(DatesTest, DayToDateGivesZerosOutsideTheRange) {
    const TDateParts Leap = DayToDate(2451604);
    EXPECT_EQ(Leap.Month, 2);
    EXPECT_EQ(Leap.Day, 29);
    EXPECT_EQ(Leap.Year, 2000);
    for (std::int32_t Day : {0, -1, MinDayNumber - 1, MaxDayNumber + 1}) {
        const TDateParts P = DayToDate(Day);
        EXPECT_EQ(P.Month, 0) << Day;
        EXPECT_EQ(P.Day, 0) << Day;
        EXPECT_EQ(P.Year, 0) << Day;
    }
}

// Walks every valid day: each is the calendar successor of the one before (month lengths and
// leap years as ValidDate has them) and converts back to itself.
TEST_F(DatesTest, DayNumbersAndDatesAreInverseOverTheWholeRange) {
    TDateParts Prev = DayToDate(MinDayNumber);
    ASSERT_EQ(Prev.Month, 3);
    ASSERT_EQ(Prev.Day, 1);
    ASSERT_EQ(Prev.Year, 0);
    for (std::int32_t Day = MinDayNumber + 1; Day <= MaxDayNumber; ++Day) {
        const TDateParts P = DayToDate(Day);
        TDateParts Next = Prev;
        ++Next.Day;
        if (!ValidDate(Next.Month, Next.Day, Next.Year)) {
            Next.Day = 1;
            if (++Next.Month > 12) {
                Next.Month = 1;
                ++Next.Year;
            }
        }
        if (P.Month != Next.Month || P.Day != Next.Day || P.Year != Next.Year ||
            DateToDay(P.Month, P.Day, P.Year) != Day) {
            FAIL() << "day " << Day << " gives " << P.Month << "/" << P.Day << "/" << P.Year;
        }
        Prev = P;
    }
    EXPECT_EQ(Prev.Month, 12);
    EXPECT_EQ(Prev.Day, 31);
    EXPECT_EQ(Prev.Year, 65535);
}

TEST_F(DatesTest, CurrentCenturyComesFromTheSystemDateOnce) {
    const std::time_t Now = std::time(nullptr);
    const int Year = std::localtime(&Now)->tm_year + 1900;
    const std::string Expected = std::to_string(Year / 100);
    EXPECT_EQ(CurrentCentury(), Expected);
    CenturyPrefix = "19";
    EXPECT_EQ(CurrentCentury(), "19");
}

TEST_F(DatesTest, DbfTextIsYearMonthDayWithZeros) {
    EXPECT_EQ(DayToDbfText(2451545), "20000101");
    EXPECT_EQ(DayToDbfText(DateToDay(3, 1, 0)), "00000301");
    EXPECT_EQ(DayToDbfText(DateToDay(7, 4, 776)), "07760704");
    EXPECT_EQ(DayToDbfText(-1), "        ");
    EXPECT_EQ(DayToDbfText(0), "00000000");
    EXPECT_EQ(DayToDbfText(MinDayNumber - 1), "00000000");
    EXPECT_EQ(DayToDbfText(MaxDayNumber + 1), "00000000");
    EXPECT_EQ(DayToDbfText(DateToDay(5, 9, 12345)), "12340509");
}

TEST_F(DatesTest, DisplayTextsInEveryPicture) {
    const std::int32_t Day = DateToDay(1, 5, 1998);
    struct Case {
        std::uint8_t Format;
        const char* Short;
        const char* Long;
        const char* BareShort;
        const char* BareLong;
    };
    const Case Cases[] = {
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
    for (const Case& C : Cases) {
        DateFormat = C.Format;
        Century = false;
        EXPECT_EQ(DayToDisplay(Day), C.Short) << int(C.Format);
        EXPECT_EQ(DayToDisplay(-1), C.BareShort) << int(C.Format);
        EXPECT_EQ(DayToDisplay(0), C.BareShort) << int(C.Format);
        Century = true;
        EXPECT_EQ(DayToDisplay(Day), C.Long) << int(C.Format);
        EXPECT_EQ(DayToDisplay(-1), C.BareLong) << int(C.Format);
    }
}

TEST_F(DatesTest, FormatsWithoutAPictureActAsTheFirst) {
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
    const Case Cases[] = {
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
    for (const Case& C : Cases)
        EXPECT_EQ(TextToDay(C.Text), C.Day) << '"' << C.Text << '"';
}

TEST_F(DatesTest, TextToDayFollowsThePictureOrder) {
    CenturyPrefix = "19";
    DateFormat = 4;
    EXPECT_EQ(TextToDay("31.12.98"), DateToDay(12, 31, 1998));
    EXPECT_EQ(TextToDay("12/31/98"), -1);
    // Separators are not compared with the picture.
    EXPECT_EQ(TextToDay("31x12-1998"), DateToDay(12, 31, 1998));
    EXPECT_EQ(TextToDay("19981231"), DateToDay(12, 31, 1998));
    DateFormat = 1;
    EXPECT_EQ(TextToDay("98.12.31"), DateToDay(12, 31, 1998));
    EXPECT_EQ(TextToDay("1998.12.31"), DateToDay(12, 31, 1998));
    EXPECT_EQ(TextToDay("776/07/04"), DateToDay(7, 4, 776));
    EXPECT_EQ(TextToDay(".12.31"), -1);
    EXPECT_EQ(TextToDay("1998.12."), -1);
}

} // namespace
} // namespace merk
