// Dates of the table library: day numbers, the stored YYYYMMDD form and the display pictures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace merk {

// Settings of the date layer. Nothing in the program changes DateFormat or Century after the
// start, so display dates read month/day/two-digit year (12/31/98).
extern std::uint8_t DateFormat;   // date picture of display texts, 0 to 10 (above: as 0); start 0
extern bool Century;              // true: four-digit years in display texts; start false
extern std::string CenturyPrefix; // current century as two characters; empty until first use

// Smallest and largest valid day numbers: 1 March of year 0 and 31 December 65535.
inline constexpr std::int32_t kMinDayNumber = 1721120;
inline constexpr std::int32_t kMaxDayNumber = 25657575;

// A calendar date; all three are 0 for a day number out of range.
struct TDateParts {
    std::uint16_t Month = 0;
    std::uint16_t Day = 0;
    std::uint16_t Year = 0;
};

// Sets the settings to their start values (DateFormat 0, Century false, CenturyPrefix empty).
void DateInit();

// Gregorian leap year, except that every year divisible by 4000 is a common year.
bool IsLeapYear(std::uint16_t year);

// True for a real calendar date; January and February of year 0 are not valid.
bool ValidDate(std::uint16_t month, std::uint16_t day, std::uint16_t year);

// Day number of a date (1 January 2000 is 2451545), or -1 when outside the valid range.
std::int32_t DateToDay(std::uint16_t month, std::uint16_t day, std::uint16_t year);

// Date of a day number; month, day and year all 0 when outside the valid range.
TDateParts DayToDate(std::int32_t day);

// Two characters of the current century ("20"), from the system date read once per run.
const std::string& CurrentCentury();

// Stored form YYYYMMDD; eight blanks for a negative day, eight zeros for one out of range.
std::string DayToDbfText(std::int32_t day);

// Display text in the picture of DateFormat, 8 characters (10 with Century); the bare picture
// ("  /  /  ") for a negative or out-of-range day.
std::string DayToDisplay(std::int32_t day);

// Day number of a stored YYYYMMDD text or of a display text in the picture order of
// DateFormat (two-digit years take CurrentCentury); -1 when the text is no valid date.
std::int32_t TextToDay(std::string_view s);

} // namespace merk
