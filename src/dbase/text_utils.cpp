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
constexpr std::array<double, 23> ExactPow10 = [] {
    std::array<double, 23> P{};
    double V = 1;
    for (double& E : P) {
        E = V;
        V *= 10;
    }
    return P;
}();

// Largest whole number below which every whole number is a double.
constexpr std::uint64_t ExactWhole = std::uint64_t{1} << 53;

constexpr std::array<std::uint64_t, 20> Pow10 = [] {
    std::array<std::uint64_t, 20> P{};
    std::uint64_t V = 1;
    for (std::uint64_t& E : P) {
        E = V;
        V *= 10; // wraps after the last entry, which is never used
    }
    return P;
}();

// Significant digits a number text keeps; digit places after them read as 0.
constexpr int SignificantDigits = 11;
constexpr int MaxDecimals = 11;
// Digits taken from the exact value: the significant ones and the one that rounds them.
constexpr int LeadCount = SignificantDigits + 1;

using TUInt128 = unsigned __int128;

int DecimalLength(std::uint64_t V) {
    int N = 1;
    while (N < 20 && V >= Pow10[N])
        ++N;
    return N;
}

int DecimalLength(TUInt128 V) {
    int N = 0;
    while (V > 0xFFFFFFFFFFFFFFFFULL) {
        V /= 10;
        ++N;
    }
    return N + DecimalLength(static_cast<std::uint64_t>(V));
}

// The leading digits of a positive value, cut (not rounded): Lead holds its first 12
// significant digits (10^11 <= Lead < 10^12) and Top is the power of ten of the first one.
struct TLeadDigits {
    std::uint64_t Lead = 0;
    int Top = 0;
};

// Appends Need digits of the binary fraction Frac / 2^Shift (Frac < 2^Shift) to Lead.
template <typename TWord>
void AppendFractionDigits(TWord Frac, int Shift, int Need, std::uint64_t& Lead) {
    const TWord Mask = (TWord(1) << Shift) - 1;
    for (; Need > 0 && Frac != 0; --Need) {
        Frac *= 10;
        Lead = Lead * 10 + static_cast<std::uint64_t>(Frac >> Shift);
        Frac &= Mask;
    }
    Lead *= Pow10[Need];
}

// First significant digit of Frac / 2^Shift, a fraction below 1: its value and its (negative)
// power of ten; Frac is left holding the rest.
template <typename TWord> int SkipFractionZeros(TWord& Frac, int Shift, int& Top) {
    const TWord Mask = (TWord(1) << Shift) - 1;
    Top = 0;
    for (;;) {
        --Top;
        Frac *= 10;
        const int Digit = static_cast<int>(Frac >> Shift);
        Frac &= Mask;
        if (Digit != 0) return Digit;
    }
}

TLeadDigits WholeLeadDigits(TUInt128 N) {
    const int Len = DecimalLength(N);
    TLeadDigits Out;
    Out.Top = Len - 1;
    if (Len > LeadCount) {
        TUInt128 Div = 1;
        for (int I = LeadCount; I < Len; ++I)
            Div *= 10;
        Out.Lead = static_cast<std::uint64_t>(N / Div);
    } else {
        Out.Lead = static_cast<std::uint64_t>(N) * Pow10[LeadCount - Len];
    }
    return Out;
}

// X is finite and at least 1e-13, so its binary fraction never has more than 96 places.
TLeadDigits LeadDigits(double X) {
    const auto Bits = std::bit_cast<std::uint64_t>(X);
    const int BiasedExp = static_cast<int>(Bits >> 52) & 0x7FF;
    std::uint64_t Mant = Bits & ((1ULL << 52) - 1);
    int Exp = -1074;
    if (BiasedExp != 0) {
        Mant |= 1ULL << 52;
        Exp = BiasedExp - 1075;
    }
    const int Zeros = std::countr_zero(Mant);
    Mant >>= Zeros;
    Exp += Zeros;

    if (Exp >= 0) {
        if (Exp + std::bit_width(Mant) <= 128) return WholeLeadDigits(TUInt128(Mant) << Exp);
        // Beyond 128 bits: the exact whole digits come from the standard conversion.
        std::array<char, 320> Buf;
        const auto Res =
            std::to_chars(Buf.data(), Buf.data() + Buf.size(), X, std::chars_format::fixed, 0);
        TLeadDigits Out;
        Out.Top = static_cast<int>(Res.ptr - Buf.data()) - 1;
        for (int I = 0; I < LeadCount; ++I)
            Out.Lead = Out.Lead * 10 + (Buf[I] - '0');
        return Out;
    }

    const int Shift = -Exp;
    const std::uint64_t Whole = Shift < 64 ? Mant >> Shift : 0;
    TLeadDigits Out;
    int Need = 0;
    if (Whole != 0) {
        const int Len = DecimalLength(Whole);
        Out.Top = Len - 1;
        if (Len >= LeadCount) {
            Out.Lead = Whole / Pow10[Len - LeadCount];
            return Out;
        }
        Out.Lead = Whole;
        Need = LeadCount - Len;
    }
    // The fraction is below 2^53 (it is part of the mantissa); times 10 it needs Shift + 4 bits.
    if (Shift <= 60) {
        std::uint64_t Frac = Mant & ((1ULL << Shift) - 1);
        if (Whole == 0) {
            Out.Lead = static_cast<std::uint64_t>(SkipFractionZeros(Frac, Shift, Out.Top));
            Need = LeadCount - 1;
        }
        AppendFractionDigits(Frac, Shift, Need, Out.Lead);
    } else {
        TUInt128 Frac = Mant;
        if (Whole == 0) {
            Out.Lead = static_cast<std::uint64_t>(SkipFractionZeros(Frac, Shift, Out.Top));
            Need = LeadCount - 1;
        }
        AppendFractionDigits(Frac, Shift, Need, Out.Lead);
    }
    return Out;
}

// The digits of N with a point before the last D of them and at least one digit before
// the point; a "-" in front when Negative.
std::size_t FixedText(std::uint64_t N, int D, bool Negative, char* Out) {
    std::array<char, 24> Text;
    char* const End = Text.data() + Text.size();
    char* P = End;
    for (int Place = 0; N != 0 || Place <= D; ++Place) {
        if (Place == D && D > 0) *--P = '.';
        *--P = static_cast<char>('0' + N % 10);
        N /= 10;
    }
    if (Negative) *--P = '-';
    const auto Len = static_cast<std::size_t>(End - P);
    std::memcpy(Out, P, Len);
    return Len;
}

// NumToChars for a value whose two roundings are plain to see, with T = X * 10^D below
// 10^11 - 1: at most 11 significant digits then stand before the D-th place, so the
// rounding at the 11th significant digit is the rounding at that place itself, or moves T
// by at most 0.05 (0.005 for T below 10^9). When T lies farther than that, and the error
// of its product, from a half, both roundings give the whole number nearest to T. False
// when the value is not such.
bool PlainRoundingText(double R, double X, int D, char* Out, std::size_t& Len) {
    const double T = X * ExactPow10[static_cast<std::size_t>(D)];
    if (!(T < 99999999999.0)) return false;
    const double Margin = T < 1e9 ? 0.006 : 0.06;
    const auto Whole = static_cast<std::uint64_t>(T);
    const double Fraction = T - static_cast<double>(Whole);
    if (std::fabs(Fraction - 0.5) <= Margin) return false;
    Len = FixedText(Whole + (Fraction > 0.5 ? 1 : 0), D, R < 0, Out);
    return true;
}

std::string Aligned(const char* Text, std::size_t Len, std::int16_t W) {
    const std::size_t Width = W > 0 ? static_cast<std::size_t>(W) : 0;
    if (Len >= Width) return std::string(Text, Len);
    std::string Out(Width, ' ');
    std::memcpy(Out.data() + (Width - Len), Text, Len);
    return Out;
}

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

int HexValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// StrToReal of the common field texts: blanks, a sign, digits with a point among them and
// nothing after, at most 19 digits in all; or no digits at all. When the digits make a whole number below 2^53,
// it and the power of ten of the decimals are both exact doubles, so their quotient is the
// correctly rounded value, as the standard parser gives it. False for any other text.
bool PlainDecimal(std::string_view S, double& Value) {
    const char* P = S.data();
    const char* const End = P + S.size();
    // Numeric fields are right-aligned: the blanks in front are skipped eight at a time.
    for (; End - P >= 8; P += 8) {
        std::uint64_t Word;
        std::memcpy(&Word, P, 8);
        if (const std::uint64_t Other = Word ^ 0x2020202020202020; Other != 0) {
            P += (std::endian::native == std::endian::little ? std::countr_zero(Other)
                                                             : std::countl_zero(Other)) /
                 8;
            break;
        }
    }
    while (P < End && *P == ' ')
        ++P;
    bool Negative = false;
    if (P < End && (*P == '+' || *P == '-')) {
        Negative = *P == '-';
        ++P;
    }
    const auto Digit = [](char C) { return static_cast<unsigned>(C - '0'); };
    std::uint64_t Whole = 0;
    const char* const First = P;
    for (; P < End && Digit(*P) < 10; ++P)
        Whole = Whole * 10 + Digit(*P);
    std::size_t Fraction = 0;
    std::size_t Digits = static_cast<std::size_t>(P - First);
    if (P < End && *P == '.') {
        const char* const Point = ++P;
        for (; P < End && Digit(*P) < 10; ++P)
            Whole = Whole * 10 + Digit(*P);
        Fraction = static_cast<std::size_t>(P - Point);
        Digits += Fraction;
    }
    // No digits at all (a blank field) is 0, whatever follows, as for StrToReal.
    if (Digits == 0) {
        Value = 0;
        return true;
    }
    if (P != End || Digits > 19 || Whole > ExactWhole || Fraction >= ExactPow10.size())
        return false;
    Value = static_cast<double>(Whole) / ExactPow10[Fraction];
    if (Negative) Value = -Value;
    return true;
}

std::size_t SkipBlanks(std::string_view S) {
    std::size_t I = 0;
    while (I < S.size() && S[I] == ' ')
        ++I;
    return I;
}

} // namespace

std::string UpperStr(std::string_view S) {
    return AsciiUpper(S);
}

std::string AsciizToStr(const std::uint8_t* Source, std::uint16_t MaxLen) {
    return AsciizToStr(reinterpret_cast<const char*>(Source), MaxLen);
}

std::string AsciizToStr(const char* Source, std::uint16_t MaxLen) {
    const void* Nul = std::memchr(Source, 0, MaxLen);
    const std::size_t Len =
        Nul ? static_cast<std::size_t>(static_cast<const char*>(Nul) - Source) : MaxLen;
    return std::string(Source, Len);
}

std::string PadLeft(std::string_view S, std::int16_t W) {
    const std::size_t Width = W > 0 ? static_cast<std::size_t>(W) : 0;
    if (S.size() >= Width) return std::string(S.substr(S.size() - Width));
    std::string Out(Width, ' ');
    std::memcpy(Out.data() + (Width - S.size()), S.data(), S.size());
    return Out;
}

std::string PadRight(std::string_view S, std::uint16_t W) {
    if (S.size() >= W) return std::string(S.substr(0, W));
    std::string Out(W, ' ');
    std::memcpy(Out.data(), S.data(), S.size());
    return Out;
}

std::string DateText(std::int32_t Day) {
    return DayToDisplay(Day);
}

std::string NumToStr(double R, std::int16_t W, std::int16_t D) {
    std::array<char, MaxNumChars> Buf;
    return Aligned(Buf.data(), NumToChars(R, D, Buf.data()), W);
}

std::size_t NumToChars(double R, std::int16_t D, char* Out) {
    const auto Copy = [Out](std::string_view S) {
        std::memcpy(Out, S.data(), S.size());
        return S.size();
    };
    if (std::isnan(R)) return Copy("NAN");
    if (std::isinf(R)) return Copy(R < 0 ? "-INF" : "INF");
    const int Decimals = D < 0 ? 0 : (D > MaxDecimals ? MaxDecimals : D);
    const double X = std::fabs(R);
    std::size_t Len = 0;
    if (PlainRoundingText(R, X, Decimals, Out, Len)) return Len;

    // The value times 10^Decimals is Scaled followed by TrailingZeros zeros.
    std::uint64_t Scaled = 0;
    int TrailingZeros = 0;
    // Below 10^-12 every digit up to the last decimal place (10^-11) rounds to 0.
    if (X >= 1e-13) {
        const TLeadDigits Digits = LeadDigits(X);
        // Half up at the 11th significant digit; Kept then ends at 10^Last.
        const std::uint64_t Kept = Digits.Lead / 10 + (Digits.Lead % 10 >= 5 ? 1 : 0);
        const int Last = Digits.Top - (SignificantDigits - 1);
        if (Last >= -Decimals) {
            Scaled = Kept;
            TrailingZeros = Last + Decimals;
        } else {
            // Half up at the Decimals-th place after the point: Drop digits of Kept go.
            const int Drop = -Decimals - Last;
            if (Drop <= LeadCount) {
                const std::uint64_t FirstDropped = Kept / Pow10[Drop - 1] % 10;
                Scaled = Kept / Pow10[Drop] + (FirstDropped >= 5 ? 1 : 0);
            }
        }
    }

    // Digits of Scaled and its zeros, at least Decimals + 1 of them, then the point.
    std::array<char, 20> ScaledText;
    const auto Res =
        std::to_chars(ScaledText.data(), ScaledText.data() + ScaledText.size(), Scaled);
    const int ScaledLen = static_cast<int>(Res.ptr - ScaledText.data());
    const int DigitCount = ScaledLen + TrailingZeros;
    const int LeadingZeros = DigitCount <= Decimals ? Decimals + 1 - DigitCount : 0;

    // A double has at most 309 whole digits; with sign, point and 11 decimals MaxNumChars is
    // enough.
    char* P = Out;
    if (R < 0) *P++ = '-';
    const int Total = LeadingZeros + DigitCount;
    const int PointAt = Total - Decimals; // digits before the point
    for (int I = 0; I < Total; ++I) {
        if (I == PointAt && Decimals > 0) *P++ = '.';
        const int J = I - LeadingZeros;
        *P++ = J < 0 || J >= ScaledLen ? '0' : ScaledText[J];
    }
    return static_cast<std::size_t>(P - Out);
}

std::string LogicalToStr(bool B) {
    return B ? "T" : "F";
}

std::string SliceStr(std::string_view S, std::int16_t Index, std::int16_t Count) {
    const std::size_t From = Index < 1 ? 0 : static_cast<std::size_t>(Index - 1);
    if (Count <= 0 || From >= S.size()) return {};
    return std::string(S.substr(From, static_cast<std::size_t>(Count)));
}

std::string TrimLeft(std::string_view S) {
    return std::string(TrimFront(S));
}

std::string TrimRight(std::string_view S) {
    return std::string(TrimBack(S));
}

std::int32_t StrToDay(std::string_view S) {
    const std::int32_t Day = TextToDay(S);
    return Day > 0 ? Day : 0;
}

double StrToReal(std::string_view S) {
    if (double Value = 0; PlainDecimal(S, Value)) return Value;
    std::size_t I = SkipBlanks(S);
    const std::size_t N = S.size();
    bool Negative = false;
    if (I < N && (S[I] == '+' || S[I] == '-')) {
        Negative = S[I] == '-';
        ++I;
    }
    const std::size_t NumberStart = I;
    // Power of ten of the first non-zero digit, to tell an overflow from an underflow.
    long Magnitude = 0;
    bool NonZero = false;
    std::size_t Digits = 0;
    for (; I < N && IsDigit(S[I]); ++I, ++Digits) {
        if (NonZero)
            ++Magnitude;
        else if (S[I] != '0')
            NonZero = true;
    }
    if (I < N && S[I] == '.') {
        ++I;
        for (; I < N && IsDigit(S[I]); ++I, ++Digits) {
            if (!NonZero) {
                --Magnitude;
                if (S[I] != '0') NonZero = true;
            }
        }
    }
    if (Digits == 0) return 0;
    if (I < N && (S[I] == 'E' || S[I] == 'e')) {
        ++I;
        bool ExpNegative = false;
        if (I < N && (S[I] == '+' || S[I] == '-')) {
            ExpNegative = S[I] == '-';
            ++I;
        }
        long Exp = 0;
        std::size_t ExpDigits = 0;
        for (; I < N && IsDigit(S[I]); ++I, ++ExpDigits)
            if (Exp < 100000) Exp = Exp * 10 + (S[I] - '0');
        if (ExpDigits == 0) return 0;
        Magnitude += ExpNegative ? -Exp : Exp;
    }
    if (I != N) return 0;

    // The sign is applied here: the standard parser takes no "+".
    double Value = 0;
    const auto Res = std::from_chars(S.data() + NumberStart, S.data() + N, Value);
    if (Res.ec == std::errc::result_out_of_range) {
        // Too small: the nearest double is a zero; too large: no value at all.
        return Magnitude < 0 && Negative ? -0.0 : 0.0;
    }
    if (Res.ec != std::errc() || Res.ptr != S.data() + N) return 0;
    return Negative ? -Value : Value;
}

bool ReadWholeLong(std::string_view S, std::int32_t& Value) {
    Value = 0;
    std::size_t I = SkipBlanks(S);
    const std::size_t N = S.size();
    bool Negative = false;
    if (I < N && (S[I] == '+' || S[I] == '-')) {
        Negative = S[I] == '-';
        ++I;
    }
    const bool Hex = I < N && S[I] == '$';
    if (Hex) ++I;
    if (I == N) return false;
    // Accumulated up to just past the signed 32-bit range, which is all a check needs.
    constexpr std::int64_t Limit = std::int64_t{1} << 31;
    std::int64_t Magnitude = 0;
    for (; I < N; ++I) {
        const int Digit = Hex ? HexValue(S[I]) : (IsDigit(S[I]) ? S[I] - '0' : -1);
        if (Digit < 0) return false;
        if (Magnitude <= Limit) Magnitude = Magnitude * (Hex ? 16 : 10) + Digit;
    }
    if (Magnitude > (Negative ? Limit : Limit - 1)) return false;
    Value = static_cast<std::int32_t>(Negative ? -Magnitude : Magnitude);
    return true;
}

bool ReadLong(std::string_view S, std::int32_t& Value) {
    if (!ReadWholeLong(S, Value)) return false;
    Value = static_cast<std::int16_t>(static_cast<std::uint16_t>(Value & 0xFFFF));
    return true;
}

std::int32_t StrToLong(std::string_view S) {
    std::int32_t Value = 0;
    ReadLong(S, Value);
    return Value;
}

bool StrToLogical(std::string_view S) {
    return S.size() == 1 && (S[0] == 'T' || S[0] == 't' || S[0] == 'Y' || S[0] == 'y');
}

} // namespace merk
