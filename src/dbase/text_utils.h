// Text utilities of the table library: case, trimming, alignment, slicing and the conversions
// between field texts and numbers, logical values and dates. None reports an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace merk {

// Letters a to z in upper case; every other byte unchanged.
std::string UpperStr(std::string_view S);

// The MaxLen bytes at Source up to, not including, the first NUL byte.
std::string AsciizToStr(const std::uint8_t* Source, std::uint16_t MaxLen);
std::string AsciizToStr(const char* Source, std::uint16_t MaxLen);

// Right-aligned to width W: blanks in front, or the last W characters when S is longer.
std::string PadLeft(std::string_view S, std::int16_t W);

// Left-aligned to width W: blanks behind, or the first W characters when S is longer.
std::string PadRight(std::string_view S, std::uint16_t W);

// Display text of a day number in the current date picture (DayToDisplay).
std::string DateText(std::int32_t Day);

// Fixed-point text of R with D decimals (at most 11), rounded half up on 11 significant
// digits, a "-" for any R below zero, blanks in front up to width W; never cut.
std::string NumToStr(double R, std::int16_t W, std::int16_t D);

// Extension: the text of NumToStr without blanks in front, written to Out, which has room for
// MaxNumChars characters; returns its length. For callers that format a number per record.
constexpr std::size_t MaxNumChars = 340;
std::size_t NumToChars(double R, std::int16_t D, char* Out);

// "T" or "F".
std::string LogicalToStr(bool B);

// Characters Index to Index + Count - 1 of S, counted from 1 (Index below 1 counts as 1).
std::string SliceStr(std::string_view S, std::int16_t Index, std::int16_t Count);

// S without leading blanks (0x20 only).
std::string TrimLeft(std::string_view S);

// S without trailing blanks (0x20 only).
std::string TrimRight(std::string_view S);

// TextToDay of S, with 0 for any text that is no valid date.
std::int32_t StrToDay(std::string_view S);

// Real value of S after leading blanks ([+-]digits[.digits][E[+-]digits]); 0 for anything
// else and for a value too large for a double; a value too small keeps its nearest double.
double StrToReal(std::string_view S);

// Whole number of S after leading blanks ([+-]digits or [+-]$hexdigits), 0 for anything else
// or a value outside signed 32 bits; the low 16 bits are returned as a signed number.
std::int32_t StrToLong(std::string_view S);

// StrToLong that also tells whether S was a number that fits (false, with Value 0, if not).
bool ReadLong(std::string_view S, std::int32_t& Value);

// ReadLong without the 16-bit wrap: the whole signed 32-bit value (memo block numbers).
bool ReadWholeLong(std::string_view S, std::int32_t& Value);

// True only for the one-character texts "T", "t", "Y" and "y".
bool StrToLogical(std::string_view S);

} // namespace merk
