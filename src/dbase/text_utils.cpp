// Text utilities: case, trimming, alignment, slicing and the field-text conversions.
#include "dbase/text_utils.h"

#include "dbase/dates.h"
#include "platform/ascii.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace merk {

namespace {

// The powers of ten a double holds exactly.
constexpr std::array<double, 23> kExactPow10 = [] {
    std::array<double, 23> p{};
    double v = 1;
    for (double& e : p) {
        e = v;
        v *= 10;
    }
    return p;
}();

// Largest whole number below which every whole number is a double.
constexpr std::uint64_t kExactWhole = std::uint64_t{1} << 53;

constexpr std::array<std::uint64_t, 20> kPow10 = [] {
    std::array<std::uint64_t, 20> p{};
    std::uint64_t v = 1;
    for (std::uint64_t& e : p) {
        e = v;
        v *= 10; // wraps after the last entry, which is never used
    }
    return p;
}();

// Significant digits a number text keeps; digit places after them read as 0.
constexpr int kSignificantDigits = 11;
constexpr int kMaxDecimals = 11;
// Digits taken from the exact value: the significant ones and the one that rounds them.
constexpr int kLeadCount = kSignificantDigits + 1;

using TUInt128 = unsigned __int128;

int DecimalLength(std::uint64_t v) {
    int n = 1;
    while (n < 20 && v >= kPow10[n])
        ++n;
    return n;
}

int DecimalLength(TUInt128 v) {
    int n = 0;
    while (v > 0xFFFFFFFFFFFFFFFFULL) {
        v /= 10;
        ++n;
    }
    return n + DecimalLength(static_cast<std::uint64_t>(v));
}

// The leading digits of a positive value, cut (not rounded): Lead holds its first 12
// significant digits (10^11 <= Lead < 10^12) and Top is the power of ten of the first one.
struct TLeadDigits {
    std::uint64_t Lead = 0;
    int Top = 0;
};

// Appends `need` digits of the binary fraction `frac` / 2^`shift` (`frac` < 2^`shift`) to `lead`.
template <typename TWord>
void AppendFractionDigits(TWord frac, int shift, int need, std::uint64_t& lead) {
    const TWord mask = (TWord(1) << shift) - 1;
    for (; need > 0 && frac != 0; --need) {
        frac *= 10;
        lead = lead * 10 + static_cast<std::uint64_t>(frac >> shift);
        frac &= mask;
    }
    lead *= kPow10[need];
}

// First significant digit of `frac` / 2^`shift`, a fraction below 1: its value and its (negative)
// power of ten; `frac` is left holding the rest.
template <typename TWord> int SkipFractionZeros(TWord& frac, int shift, int& top) {
    const TWord mask = (TWord(1) << shift) - 1;
    top = 0;
    for (;;) {
        --top;
        frac *= 10;
        const int digit = static_cast<int>(frac >> shift);
        frac &= mask;
        if (digit != 0) return digit;
    }
}

TLeadDigits WholeLeadDigits(TUInt128 n) {
    const int len = DecimalLength(n);
    TLeadDigits out;
    out.Top = len - 1;
    if (len > kLeadCount) {
        TUInt128 div = 1;
        for (int i = kLeadCount; i < len; ++i)
            div *= 10;
        out.Lead = static_cast<std::uint64_t>(n / div);
    } else {
        out.Lead = static_cast<std::uint64_t>(n) * kPow10[kLeadCount - len];
    }
    return out;
}

// `x` is finite and at least 1e-13, so its binary fraction never has more than 96 places.
TLeadDigits LeadDigits(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int biasedExp = static_cast<int>(bits >> 52) & 0x7FF;
    std::uint64_t mant = bits & ((1ULL << 52) - 1);
    int exp = -1074;
    if (biasedExp != 0) {
        mant |= 1ULL << 52;
        exp = biasedExp - 1075;
    }
    const int zeros = std::countr_zero(mant);
    mant >>= zeros;
    exp += zeros;

    if (exp >= 0) {
        if (exp + std::bit_width(mant) <= 128) return WholeLeadDigits(TUInt128(mant) << exp);
        // Beyond 128 bits: the exact whole digits come from the standard conversion.
        std::array<char, 320> buf;
        const auto res =
            std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, 0);
        TLeadDigits out;
        out.Top = static_cast<int>(res.ptr - buf.data()) - 1;
        for (int i = 0; i < kLeadCount; ++i)
            out.Lead = out.Lead * 10 + (buf[i] - '0');
        return out;
    }

    const int shift = -exp;
    const std::uint64_t whole = shift < 64 ? mant >> shift : 0;
    TLeadDigits out;
    int need = 0;
    if (whole != 0) {
        const int len = DecimalLength(whole);
        out.Top = len - 1;
        if (len >= kLeadCount) {
            out.Lead = whole / kPow10[len - kLeadCount];
            return out;
        }
        out.Lead = whole;
        need = kLeadCount - len;
    }
    // The fraction is below 2^53 (it is part of the mantissa); times 10 it needs `shift` + 4 bits.
    if (shift <= 60) {
        std::uint64_t frac = mant & ((1ULL << shift) - 1);
        if (whole == 0) {
            out.Lead = static_cast<std::uint64_t>(SkipFractionZeros(frac, shift, out.Top));
            need = kLeadCount - 1;
        }
        AppendFractionDigits(frac, shift, need, out.Lead);
    } else {
        TUInt128 frac = mant;
        if (whole == 0) {
            out.Lead = static_cast<std::uint64_t>(SkipFractionZeros(frac, shift, out.Top));
            need = kLeadCount - 1;
        }
        AppendFractionDigits(frac, shift, need, out.Lead);
    }
    return out;
}

// The digits of `n` with a point before the last `d` of them and at least one digit before
// the point; a "-" in front when `negative`.
std::size_t FixedText(std::uint64_t n, int d, bool negative, char* out) {
    std::array<char, 24> text;
    char* const end = text.data() + text.size();
    char* p = end;
    for (int place = 0; n != 0 || place <= d; ++place) {
        if (place == d && d > 0) *--p = '.';
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    if (negative) *--p = '-';
    const auto len = static_cast<std::size_t>(end - p);
    std::memcpy(out, p, len);
    return len;
}

// NumToChars for a value whose two roundings are plain to see, with `t` = `x` * 10^`d` below
// 10^11 - 1: at most 11 significant digits then stand before the `d`-th place, so the
// rounding at the 11th significant digit is the rounding at that place itself, or moves `t`
// by at most 0.05 (0.005 for `t` below 10^9). When `t` lies farther than that, and the error
// of its product, from a half, both roundings give the whole number nearest to `t`. False
// when the value is not such.
bool PlainRoundingText(double r, double x, int d, char* out, std::size_t& len) {
    const double t = x * kExactPow10[static_cast<std::size_t>(d)];
    if (!(t < 99999999999.0)) return false;
    const double margin = t < 1e9 ? 0.006 : 0.06;
    const auto whole = static_cast<std::uint64_t>(t);
    const double fraction = t - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) <= margin) return false;
    len = FixedText(whole + (fraction > 0.5 ? 1 : 0), d, r < 0, out);
    return true;
}

std::string Aligned(const char* text, std::size_t len, std::int16_t w) {
    const std::size_t width = w > 0 ? static_cast<std::size_t>(w) : 0;
    if (len >= width) return std::string(text, len);
    std::string out(width, ' ');
    std::memcpy(out.data() + (width - len), text, len);
    return out;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// StrToReal of the common field texts: blanks, a sign, digits with a point among them and
// nothing after, at most 19 digits in all; or no digits at all. When the digits make a whole number
// below 2^53, it and the power of ten of the decimals are both exact doubles, so their quotient is
// the correctly rounded value, as the standard parser gives it. False for any other text.
// `number` tells a number from a text that only reads as 0: false when there are no digits
// and the text is more than blanks.
bool PlainDecimal(std::string_view s, double& value, bool& number) {
    const char* p = s.data();
    const char* const end = p + s.size();
    // Numeric fields are right-aligned: the blanks in front are skipped eight at a time.
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (const std::uint64_t other = word ^ 0x2020202020202020; other != 0) {
            p += (std::endian::native == std::endian::little ? std::countr_zero(other)
                                                             : std::countl_zero(other)) /
                 8;
            break;
        }
    }
    while (p < end && *p == ' ')
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
    std::uint64_t whole = 0;
    const char* const first = p;
    for (; p < end && digit(*p) < 10; ++p)
        whole = whole * 10 + digit(*p);
    std::size_t fraction = 0;
    std::size_t digits = static_cast<std::size_t>(p - first);
    if (p < end && *p == '.') {
        const char* const point = ++p;
        for (; p < end && digit(*p) < 10; ++p)
            whole = whole * 10 + digit(*p);
        fraction = static_cast<std::size_t>(p - point);
        digits += fraction;
    }
    // No digits at all (a blank field) is 0, whatever follows, as for StrToReal.
    if (digits == 0) {
        value = 0;
        number = s.find_first_not_of(' ') == std::string_view::npos;
        return true;
    }
    number = true;
    if (p != end || digits > 19 || whole > kExactWhole || fraction >= kExactPow10.size())
        return false;
    value = static_cast<double>(whole) / kExactPow10[fraction];
    if (negative) value = -value;
    return true;
}

std::size_t SkipBlanks(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return i;
}

} // namespace

std::string UpperStr(std::string_view s) {
    return AsciiUpper(s);
}

std::string AsciizToStr(const std::uint8_t* source, std::uint16_t maxLen) {
    return AsciizToStr(reinterpret_cast<const char*>(source), maxLen);
}

std::string AsciizToStr(const char* source, std::uint16_t maxLen) {
    const void* nul = std::memchr(source, 0, maxLen);
    const std::size_t len =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - source) : maxLen;
    return std::string(source, len);
}

std::string PadLeft(std::string_view s, std::int16_t w) {
    const std::size_t width = w > 0 ? static_cast<std::size_t>(w) : 0;
    if (s.size() >= width) return std::string(s.substr(s.size() - width));
    std::string out(width, ' ');
    std::memcpy(out.data() + (width - s.size()), s.data(), s.size());
    return out;
}

std::string PadRight(std::string_view s, std::uint16_t w) {
    if (s.size() >= w) return std::string(s.substr(0, w));
    std::string out(w, ' ');
    std::memcpy(out.data(), s.data(), s.size());
    return out;
}

std::string DateText(std::int32_t day) {
    return DayToDisplay(day);
}

std::string NumToStr(double r, std::int16_t w, std::int16_t d) {
    std::array<char, kMaxNumChars> buf;
    return Aligned(buf.data(), NumToChars(r, d, buf.data()), w);
}

std::size_t NumToChars(double r, std::int16_t d, char* out) {
    const auto copy = [out](std::string_view s) {
        std::memcpy(out, s.data(), s.size());
        return s.size();
    };
    if (std::isnan(r)) return copy("NAN");
    if (std::isinf(r)) return copy(r < 0 ? "-INF" : "INF");
    const int decimals = d < 0 ? 0 : (d > kMaxDecimals ? kMaxDecimals : d);
    const double x = std::fabs(r);
    std::size_t len = 0;
    if (PlainRoundingText(r, x, decimals, out, len)) return len;

    // The value times 10^`decimals` is `scaled` followed by `trailingZeros` zeros.
    std::uint64_t scaled = 0;
    int trailingZeros = 0;
    // Below 10^-12 every digit up to the last decimal place (10^-11) rounds to 0.
    if (x >= 1e-13) {
        const TLeadDigits digits = LeadDigits(x);
        // Half up at the 11th significant digit; `kept` then ends at 10^Last.
        const std::uint64_t kept = digits.Lead / 10 + (digits.Lead % 10 >= 5 ? 1 : 0);
        const int last = digits.Top - (kSignificantDigits - 1);
        if (last >= -decimals) {
            scaled = kept;
            trailingZeros = last + decimals;
        } else {
            // Half up at the `decimals`-th place after the point: `drop` digits of Kept go.
            const int drop = -decimals - last;
            if (drop <= kLeadCount) {
                const std::uint64_t firstDropped = kept / kPow10[drop - 1] % 10;
                scaled = kept / kPow10[drop] + (firstDropped >= 5 ? 1 : 0);
            }
        }
    }

    // Digits of Scaled and its zeros, at least Decimals + 1 of them, then the point.
    std::array<char, 20> scaledText;
    const auto res =
        std::to_chars(scaledText.data(), scaledText.data() + scaledText.size(), scaled);
    const int scaledLen = static_cast<int>(res.ptr - scaledText.data());
    const int digitCount = scaledLen + trailingZeros;
    const int leadingZeros = digitCount <= decimals ? decimals + 1 - digitCount : 0;

    // A double has at most 309 whole digits; with sign, point and 11 decimals kMaxNumChars is
    // enough.
    char* p = out;
    if (r < 0) *p++ = '-';
    const int total = leadingZeros + digitCount;
    const int pointAt = total - decimals; // digits before the point
    for (int i = 0; i < total; ++i) {
        if (i == pointAt && decimals > 0) *p++ = '.';
        const int j = i - leadingZeros;
        *p++ = j < 0 || j >= scaledLen ? '0' : scaledText[j];
    }
    return static_cast<std::size_t>(p - out);
}

std::string LogicalToStr(bool b) {
    return b ? "T" : "F";
}

std::string SliceStr(std::string_view s, std::int16_t index, std::int16_t count) {
    const std::size_t from = index < 1 ? 0 : static_cast<std::size_t>(index - 1);
    if (count <= 0 || from >= s.size()) return {};
    return std::string(s.substr(from, static_cast<std::size_t>(count)));
}

std::string TrimLeft(std::string_view s) {
    return std::string(TrimFront(s));
}

std::string TrimRight(std::string_view s) {
    return std::string(TrimBack(s));
}

std::int32_t StrToDay(std::string_view s) {
    const std::int32_t day = TextToDay(s);
    return day > 0 ? day : 0;
}

double StrToReal(std::string_view s) {
    double value = 0;
    ReadReal(s, value);
    return value;
}

std::string GroupedNumber(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}

bool ReadReal(std::string_view s, double& value) {
    value = 0;
    if (bool number = false; PlainDecimal(s, value, number)) return number;
    value = 0;
    std::size_t i = SkipBlanks(s);
    const std::size_t n = s.size();
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t numberStart = i;
    // Power of ten of the first non-zero digit, to tell an overflow from an underflow.
    long magnitude = 0;
    bool nonZero = false;
    std::size_t digits = 0;
    for (; i < n && IsDigit(s[i]); ++i, ++digits) {
        if (nonZero)
            ++magnitude;
        else if (s[i] != '0')
            nonZero = true;
    }
    if (i < n && s[i] == '.') {
        ++i;
        for (; i < n && IsDigit(s[i]); ++i, ++digits) {
            if (!nonZero) {
                --magnitude;
                if (s[i] != '0') nonZero = true;
            }
        }
    }
    if (digits == 0) return false;
    if (i < n && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        bool expNegative = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            expNegative = s[i] == '-';
            ++i;
        }
        long exp = 0;
        std::size_t expDigits = 0;
        for (; i < n && IsDigit(s[i]); ++i, ++expDigits)
            if (exp < 100000) exp = exp * 10 + (s[i] - '0');
        if (expDigits == 0) return false;
        magnitude += expNegative ? -exp : exp;
    }
    if (i != n) return false;

    // The sign is applied here: the standard parser takes no "+".
    const auto res = std::from_chars(s.data() + numberStart, s.data() + n, value);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small: the nearest double is a zero; too large: no value at all.
        value = magnitude < 0 && negative ? -0.0 : 0.0;
        return magnitude < 0;
    }
    if (res.ec != std::errc() || res.ptr != s.data() + n) {
        value = 0;
        return false;
    }
    if (negative) value = -value;
    return true;
}

bool ReadWholeLong(std::string_view s, std::int32_t& value) {
    value = 0;
    std::size_t i = SkipBlanks(s);
    const std::size_t n = s.size();
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    const bool hex = i < n && s[i] == '$';
    if (hex) ++i;
    if (i == n) return false;
    // Accumulated up to just past the signed 32-bit range, which is all a check needs.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        const int digit = hex ? HexValue(s[i]) : (IsDigit(s[i]) ? s[i] - '0' : -1);
        if (digit < 0) return false;
        if (magnitude <= kLimit) magnitude = magnitude * (hex ? 16 : 10) + digit;
    }
    if (magnitude > (negative ? kLimit : kLimit - 1)) return false;
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

bool ReadLong(std::string_view s, std::int32_t& value) {
    if (!ReadWholeLong(s, value)) return false;
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
    return true;
}

std::int32_t StrToLong(std::string_view s) {
    std::int32_t value = 0;
    ReadLong(s, value);
    return value;
}

bool StrToLogical(std::string_view s) {
    return s.size() == 1 && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

} // namespace merk
