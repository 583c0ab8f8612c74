// Day-number arithmetic, the stored date form and the display date pictures.
#include "dbase/dates.h"

#include "dbase/text_utils.h"

#include <array>
#include <ctime>

namespace merk {

// Converts between calendar dates, day numbers, the eight-character stored form and the display
// pictures. The arithmetic counts years from 1 March, which puts the leap day last and keeps the
// month lengths regular. Text goes through TextToDay, which splits it, checks it with ValidDate
// and only then calls DateToDay; the way back goes through DayToDate. DateFormat, Century and
// CenturyPrefix are shared state that steers display and reading, so changing them alters how the
// same text or day is treated. A negative day number stands for no date.
std::uint8_t DateFormat = 0;
bool Century = false;
std::string CenturyPrefix;

namespace {

constexpr std::int32_t kDayOffset = 1721119;
// Ten times 146097 less one day, because IsLeapYear denies the leap day to years divisible by
// 4000.
constexpr std::int32_t kDaysIn4000Years = 1460969;
constexpr std::int32_t kDaysIn400Years = 146097;
constexpr std::int32_t kDaysIn4Years = 1461;
constexpr std::int32_t kDaysMarchToJuly = 153;

enum class TDateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

struct TPicture {
    TDateOrder Order;
    const char* Template; // ten characters of blanks and separators
};

constexpr std::array<TPicture, 11> kPictures = {{
    {TDateOrder::MonthDayYear, "  /  /    "},
    {TDateOrder::YearMonthDay, "    .  .  "},
    {TDateOrder::DayMonthYear, "  /  /    "},
    {TDateOrder::DayMonthYear, "  /  /    "},
    {TDateOrder::DayMonthYear, "  .  .    "},
    {TDateOrder::DayMonthYear, "  -  -    "},
    {TDateOrder::YearMonthDay, "    /  /  "},
    {TDateOrder::MonthDayYear, "  -  -    "},
    {TDateOrder::MonthDayYear, "  /  /    "},
    {TDateOrder::DayMonthYear, "  /  /    "},
    {TDateOrder::YearMonthDay, "    /  /  "},
}};

// A format code without a picture of its own is shown and read as code 0.
const TPicture& CurrentPicture() {
    return kPictures[DateFormat < kPictures.size() ? DateFormat : 0];
}

// Writes the last two decimal digits of `v` at `out`, with a leading zero.
void PutTwoDigits(char* out, unsigned v) {
    out[0] = static_cast<char>('0' + v / 10 % 10);
    out[1] = static_cast<char>('0' + v % 10);
}

// Keeps the last four digits: 12345 would come out as "2345", which is why DayToDbfText shortens
// such a year beforehand.
void PutFourDigits(char* out, unsigned v) {
    PutTwoDigits(out, v / 100);
    PutTwoDigits(out + 2, v);
}

// A part of a date text, read by the rule of StrToLong. A part that is no number is refused,
// and so is a negative one: no date has a negative part.
bool ReadDatePart(std::string_view part, std::uint16_t& value) {
    std::int32_t n = 0;
    if (!ReadLong(part, n) || n < 0) return false;
    value = static_cast<std::uint16_t>(n);
    return true;
}

// Characters `from` to `to` of `s`, counted from 1; those beyond its end are absent.
std::string_view Chars(std::string_view s, std::size_t from, std::size_t to) {
    if (from > s.size()) return {};
    return s.substr(from - 1, to - from + 1);
}

} // namespace

void DateInit() {
    DateFormat = 0;
    Century = false;
    // Emptying the prefix makes CurrentCentury work it out again from the clock at its next use.
    CenturyPrefix.clear();
}

bool IsLeapYear(std::uint16_t year) {
    // So 2000 is a leap year, but 1900 and 4000 are not. DateToDay and DayToDate build in the same
    // rule and must change together with it.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) && year % 4000 != 0;
}

bool ValidDate(std::uint16_t month, std::uint16_t day, std::uint16_t year) {
    if (day < 1 || month < 1 || month > 12) return false;
    // The day count starts at 1 March of year 0; January and February of that year lie before it.
    if (year == 0 && month <= 2) return false;
    static constexpr std::array<std::uint16_t, 12> kLengths = {31, 28, 31, 30, 31, 30,
                                                               31, 31, 30, 31, 30, 31};
    std::uint16_t length = kLengths[month - 1];
    if (month == 2 && IsLeapYear(year)) length = 29;
    return day <= length;
}

// Does not check month or day: 30 February 2001 would give the number of 2 March. Callers must use
// ValidDate first. A result outside the supported range gives -1.
std::int32_t DateToDay(std::uint16_t month, std::uint16_t day, std::uint16_t year) {
    std::int32_t m;
    std::int32_t y;
    if (month > 2) {
        m = month - 3;
        y = year;
    } else {
        m = month + 9;
        y = year - 1;
    }
    const std::int32_t q = y / 4000;
    y %= 4000;
    // (m * 153 + 2) / 5 is the number of days before month m, counted from March as 0: 31 for
    // April, 61 for May. For 1 March 2000 the sum is 1 + 0 + 0 + 730485 + 0 + 1721119 = 2451605.
    const std::int32_t r = day + (m * kDaysMarchToJuly + 2) / 5 + ((y % 100) * kDaysIn4Years) / 4 +
                           ((y / 100) * kDaysIn400Years) / 4 + q * kDaysIn4000Years + kDayOffset;
    if (r < kMinDayNumber || r > kMaxDayNumber) return -1;
    return r;
}

// Undoes DateToDay step by step. A day outside the range gives empty parts, which DayToDisplay
// recognises by month 0.
TDateParts DayToDate(std::int32_t day) {
    if (day < kMinDayNumber || day > kMaxDayNumber) return {};
    std::int32_t j = day - kDayOffset;
    std::int32_t y = ((j - 1) / kDaysIn4000Years) * 4000;
    j = ((j - 1) % kDaysIn4000Years) + 1;
    // Counting in quarter days keeps the average century of 146097 / 4 days and the average year
    // of 1461 / 4 days in whole numbers. Day 2451605 gives j = 2921943, which is 20 centuries with
    // remainder 3, hence year 2000, month 0 and day 1: 1 March.
    j = 4 * j - 1;
    const std::int32_t t = ((j % kDaysIn400Years) / 4) * 4 + 3;
    y += (j / kDaysIn400Years) * 100 + t / kDaysIn4Years;
    std::int32_t d = ((t % kDaysIn4Years) + 4) / 4;
    d = 5 * d - 3;
    std::int32_t m = d / kDaysMarchToJuly;
    d = ((d % kDaysMarchToJuly) + 5) / 5;
    // Months 10 and 11 of the March-based count are January and February, which belong to the next
    // calendar year.
    if (m < 10) {
        m += 3;
    } else {
        m -= 9;
        ++y;
    }
    return {static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(d),
            static_cast<std::uint16_t>(y)};
}

// Worked out once and then kept, so a prefix that is already set wins over the clock. The year
// 2024 gives "20"; if local time is unavailable, 2000 is assumed.
const std::string& CurrentCentury() {
    if (CenturyPrefix.empty()) {
        const std::time_t now = std::time(nullptr);
        const std::tm* local = std::localtime(&now);
        const int year = local ? local->tm_year + 1900 : 2000;
        const int q = year / 100;
        CenturyPrefix = q < 10 ? std::string(1, ' ') + static_cast<char>('0' + q)
                               : std::string{static_cast<char>('0' + q / 10 % 10),
                                             static_cast<char>('0' + q % 10)};
    }
    return CenturyPrefix;
}

std::string DayToDbfText(std::int32_t day) {
    // No date is stored as blanks. A non-negative day outside the range has empty parts and
    // becomes "00000000" instead.
    if (day < 0) return std::string(8, ' ');
    const TDateParts p = DayToDate(day);
    // A five-digit year keeps its first four digits.
    unsigned year = p.Year;
    if (year > 9999) year /= 10;
    std::string out(8, '0');
    PutFourDigits(out.data(), year);
    PutTwoDigits(out.data() + 4, p.Month);
    PutTwoDigits(out.data() + 6, p.Day);
    return out;
}

std::string DayToDisplay(std::int32_t day) {
    const TPicture& pic = CurrentPicture();
    const bool yearFirst = pic.Order == TDateOrder::YearMonthDay;
    // Two-digit year-first pictures drop the first two characters of the template.
    std::string out = Century     ? std::string(pic.Template, 10)
                      : yearFirst ? std::string(pic.Template + 2, 8)
                                  : std::string(pic.Template, 8);
    // The digits are written over the template's blanks, so without a date the bare picture
    // remains.
    if (day < 0) return out;
    const TDateParts p = DayToDate(day);
    if (p.Month == 0) return out;
    char* c = out.data();
    const auto putYear = [&](char* at) {
        if (Century)
            PutFourDigits(at, p.Year);
        else
            PutTwoDigits(at, p.Year);
    };
    switch (pic.Order) {
    case TDateOrder::MonthDayYear:
        PutTwoDigits(c, p.Month);
        PutTwoDigits(c + 3, p.Day);
        putYear(c + 6);
        break;
    case TDateOrder::DayMonthYear:
        PutTwoDigits(c, p.Day);
        PutTwoDigits(c + 3, p.Month);
        putYear(c + 6);
        break;
    case TDateOrder::YearMonthDay: {
        // A four-digit year moves the later fields two places: with code 1, day 2451605 shows as
        // "2000.03.01", or as "00.03.01" without the century.
        const std::size_t shift = Century ? 2 : 0;
        putYear(c);
        PutTwoDigits(c + 3 + shift, p.Month);
        PutTwoDigits(c + 6 + shift, p.Day);
        break;
    }
    }
    return out;
}

std::int32_t TextToDay(std::string_view s) {
    s = s.substr(0, 10);
    std::size_t below = 0; // position from 1 of the first character below "0", or 0
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Blank, "-", "." and "/" all sort below "0", so any of them marks a text with separators.
        // The cast keeps bytes above 127 from counting as negative.
        if (static_cast<unsigned char>(s[i]) < '0') {
            below = i + 1;
            break;
        }
    }
    std::string_view yearText;
    std::string_view monthText;
    std::string_view dayText;
    // Without a separator the text is read as the stored form, year, month, day, whatever
    // DateFormat says.
    if (below == 0) {
        yearText = Chars(s, 1, 4);
        monthText = Chars(s, 5, 6);
        dayText = Chars(s, 7, 8);
    } else {
        // The order comes from DateFormat, not from the text: "03/04/99" is 4 March under code 0
        // and 3 April under code 2.
        switch (CurrentPicture().Order) {
        case TDateOrder::MonthDayYear:
            monthText = Chars(s, 1, 2);
            dayText = Chars(s, 4, 5);
            yearText = Chars(s, 7, 10);
            break;
        case TDateOrder::DayMonthYear:
            dayText = Chars(s, 1, 2);
            monthText = Chars(s, 4, 5);
            yearText = Chars(s, 7, 10);
            break;
        case TDateOrder::YearMonthDay:
            // Only here does the separator's position matter, as the year may have two or four
            // digits: in "1999.03.04" `below` is 5, so the month starts at 6 and the day at 9.
            yearText = Chars(s, 1, below - 1);
            monthText = Chars(s, below + 1, below + 2);
            dayText = Chars(s, below + 4, below + 5);
            break;
        }
    }
    // Declared outside the block because yearText may point into it until the year is read.
    char fullYear[4];
    // Only a two-digit year in a text with separators gets the century: "99" with prefix "20" is
    // read as 2099.
    if (below != 0 && yearText.size() == 2) {
        const std::string& prefix = CurrentCentury();
        std::size_t n = 0;
        for (std::size_t k = 0; k < prefix.size() && k < 2; ++k)
            fullYear[n++] = prefix[k];
        fullYear[n++] = yearText[0];
        fullYear[n++] = yearText[1];
        yearText = std::string_view(fullYear, n);
    }
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    std::uint16_t year = 0;
    if (!ReadDatePart(monthText, month) || !ReadDatePart(dayText, day) ||
        !ReadDatePart(yearText, year))
        return -1;
    if (!ValidDate(month, day, year)) return -1;
    return DateToDay(month, day, year);
}

} // namespace merk
