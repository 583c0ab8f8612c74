// Day-number arithmetic, the stored date form and the display date pictures.
#include "dbase/dates.h"

#include "dbase/text_utils.h"

#include <array>
#include <ctime>

namespace merk {

std::uint8_t DateFormat = 0;
bool Century = false;
std::string CenturyPrefix;

namespace {

constexpr std::int32_t DayOffset = 1721119;
constexpr std::int32_t DaysIn4000Years = 1460969;
constexpr std::int32_t DaysIn400Years = 146097;
constexpr std::int32_t DaysIn4Years = 1461;
constexpr std::int32_t DaysMarchToJuly = 153;

enum class TDateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

struct TPicture {
    TDateOrder Order;
    const char* Template; // ten characters of blanks and separators
};

constexpr std::array<TPicture, 11> Pictures = {{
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
    return Pictures[DateFormat < Pictures.size() ? DateFormat : 0];
}

// Writes the last two decimal digits of V at Out, with a leading zero.
void PutTwoDigits(char* Out, unsigned V) {
    Out[0] = static_cast<char>('0' + V / 10 % 10);
    Out[1] = static_cast<char>('0' + V % 10);
}

void PutFourDigits(char* Out, unsigned V) {
    PutTwoDigits(Out, V / 100);
    PutTwoDigits(Out + 2, V);
}

// A part of a date text, read by the rule of StrToLong. A part that is no number is refused,
// and so is a negative one: no date has a negative part.
bool ReadDatePart(std::string_view Part, std::uint16_t& Value) {
    std::int32_t N = 0;
    if (!ReadLong(Part, N) || N < 0) return false;
    Value = static_cast<std::uint16_t>(N);
    return true;
}

// Characters From to To of S, counted from 1; those beyond its end are absent.
std::string_view Chars(std::string_view S, std::size_t From, std::size_t To) {
    if (From > S.size()) return {};
    return S.substr(From - 1, To - From + 1);
}

} // namespace

void DateInit() {
    DateFormat = 0;
    Century = false;
    CenturyPrefix.clear();
}

bool IsLeapYear(std::uint16_t Year) {
    return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0) && Year % 4000 != 0;
}

bool ValidDate(std::uint16_t Month, std::uint16_t Day, std::uint16_t Year) {
    if (Day < 1 || Month < 1 || Month > 12) return false;
    if (Year == 0 && Month <= 2) return false;
    static constexpr std::array<std::uint16_t, 12> Lengths = {31, 28, 31, 30, 31, 30,
                                                              31, 31, 30, 31, 30, 31};
    std::uint16_t Length = Lengths[Month - 1];
    if (Month == 2 && IsLeapYear(Year)) Length = 29;
    return Day <= Length;
}

std::int32_t DateToDay(std::uint16_t Month, std::uint16_t Day, std::uint16_t Year) {
    std::int32_t M;
    std::int32_t Y;
    if (Month > 2) {
        M = Month - 3;
        Y = Year;
    } else {
        M = Month + 9;
        Y = Year - 1;
    }
    const std::int32_t Q = Y / 4000;
    Y %= 4000;
    const std::int32_t R = Day + (M * DaysMarchToJuly + 2) / 5 + ((Y % 100) * DaysIn4Years) / 4 +
                           ((Y / 100) * DaysIn400Years) / 4 + Q * DaysIn4000Years + DayOffset;
    if (R < MinDayNumber || R > MaxDayNumber) return -1;
    return R;
}

TDateParts DayToDate(std::int32_t Day) {
    if (Day < MinDayNumber || Day > MaxDayNumber) return {};
    std::int32_t J = Day - DayOffset;
    std::int32_t Y = ((J - 1) / DaysIn4000Years) * 4000;
    J = ((J - 1) % DaysIn4000Years) + 1;
    J = 4 * J - 1;
    const std::int32_t T = ((J % DaysIn400Years) / 4) * 4 + 3;
    Y += (J / DaysIn400Years) * 100 + T / DaysIn4Years;
    std::int32_t D = ((T % DaysIn4Years) + 4) / 4;
    D = 5 * D - 3;
    std::int32_t M = D / DaysMarchToJuly;
    D = ((D % DaysMarchToJuly) + 5) / 5;
    if (M < 10) {
        M += 3;
    } else {
        M -= 9;
        ++Y;
    }
    return {static_cast<std::uint16_t>(M), static_cast<std::uint16_t>(D),
            static_cast<std::uint16_t>(Y)};
}

const std::string& CurrentCentury() {
    if (CenturyPrefix.empty()) {
        const std::time_t Now = std::time(nullptr);
        const std::tm* Local = std::localtime(&Now);
        const int Year = Local ? Local->tm_year + 1900 : 2000;
        const int Q = Year / 100;
        CenturyPrefix = Q < 10 ? std::string(1, ' ') + static_cast<char>('0' + Q)
                               : std::string{static_cast<char>('0' + Q / 10 % 10),
                                             static_cast<char>('0' + Q % 10)};
    }
    return CenturyPrefix;
}

std::string DayToDbfText(std::int32_t Day) {
    if (Day < 0) return std::string(8, ' ');
    const TDateParts P = DayToDate(Day);
    // A five-digit year keeps its first four digits.
    unsigned Year = P.Year;
    if (Year > 9999) Year /= 10;
    std::string Out(8, '0');
    PutFourDigits(Out.data(), Year);
    PutTwoDigits(Out.data() + 4, P.Month);
    PutTwoDigits(Out.data() + 6, P.Day);
    return Out;
}

std::string DayToDisplay(std::int32_t Day) {
    const TPicture& Pic = CurrentPicture();
    const bool YearFirst = Pic.Order == TDateOrder::YearMonthDay;
    // Two-digit year-first pictures drop the first two characters of the template.
    std::string Out = Century     ? std::string(Pic.Template, 10)
                      : YearFirst ? std::string(Pic.Template + 2, 8)
                                  : std::string(Pic.Template, 8);
    if (Day < 0) return Out;
    const TDateParts P = DayToDate(Day);
    if (P.Month == 0) return Out;
    char* C = Out.data();
    const auto PutYear = [&](char* At) {
        if (Century)
            PutFourDigits(At, P.Year);
        else
            PutTwoDigits(At, P.Year);
    };
    switch (Pic.Order) {
    case TDateOrder::MonthDayYear:
        PutTwoDigits(C, P.Month);
        PutTwoDigits(C + 3, P.Day);
        PutYear(C + 6);
        break;
    case TDateOrder::DayMonthYear:
        PutTwoDigits(C, P.Day);
        PutTwoDigits(C + 3, P.Month);
        PutYear(C + 6);
        break;
    case TDateOrder::YearMonthDay: {
        const std::size_t Shift = Century ? 2 : 0;
        PutYear(C);
        PutTwoDigits(C + 3 + Shift, P.Month);
        PutTwoDigits(C + 6 + Shift, P.Day);
        break;
    }
    }
    return Out;
}

std::int32_t TextToDay(std::string_view S) {
    S = S.substr(0, 10);
    std::size_t Below = 0; // position from 1 of the first character below "0", or 0
    for (std::size_t I = 0; I < S.size(); ++I) {
        if (static_cast<unsigned char>(S[I]) < '0') {
            Below = I + 1;
            break;
        }
    }
    std::string_view YearText;
    std::string_view MonthText;
    std::string_view DayText;
    if (Below == 0) {
        YearText = Chars(S, 1, 4);
        MonthText = Chars(S, 5, 6);
        DayText = Chars(S, 7, 8);
    } else {
        switch (CurrentPicture().Order) {
        case TDateOrder::MonthDayYear:
            MonthText = Chars(S, 1, 2);
            DayText = Chars(S, 4, 5);
            YearText = Chars(S, 7, 10);
            break;
        case TDateOrder::DayMonthYear:
            DayText = Chars(S, 1, 2);
            MonthText = Chars(S, 4, 5);
            YearText = Chars(S, 7, 10);
            break;
        case TDateOrder::YearMonthDay:
            YearText = Chars(S, 1, Below - 1);
            MonthText = Chars(S, Below + 1, Below + 2);
            DayText = Chars(S, Below + 4, Below + 5);
            break;
        }
    }
    char FullYear[4];
    if (Below != 0 && YearText.size() == 2) {
        const std::string& Prefix = CurrentCentury();
        std::size_t N = 0;
        for (std::size_t K = 0; K < Prefix.size() && K < 2; ++K)
            FullYear[N++] = Prefix[K];
        FullYear[N++] = YearText[0];
        FullYear[N++] = YearText[1];
        YearText = std::string_view(FullYear, N);
    }
    std::uint16_t Month = 0;
    std::uint16_t Day = 0;
    std::uint16_t Year = 0;
    if (!ReadDatePart(MonthText, Month) || !ReadDatePart(DayText, Day) ||
        !ReadDatePart(YearText, Year))
        return -1;
    if (!ValidDate(Month, Day, Year)) return -1;
    return DateToDay(Month, Day, Year);
}

} // namespace merk
