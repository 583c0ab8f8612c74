// Text utilities of the table library: case, trimming, alignment, slicing and the conversions
// between field texts and numbers, logical values and dates. None reports an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace merk {

// Letters a to z in upper case; every other byte unchanged.
std::string UpperStr(std::string_view s);

// The `maxLen` bytes at `source` up to, not including, the first NUL byte.
std::string AsciizToStr(const std::uint8_t* source, std::uint16_t maxLen);
std::string AsciizToStr(const char* source, std::uint16_t maxLen);

// Right-aligned to width `w`: blanks in front, or the last `w` characters when `s` is longer.
std::string PadLeft(std::string_view s, std::int16_t w);

// Left-aligned to width `w`: blanks behind, or the first `w` characters when `s` is longer.
std::string PadRight(std::string_view s, std::uint16_t w);

// Display text of a day number in the current date picture (DayToDisplay).
std::string DateText(std::int32_t day);

// Fixed-point text of `r` with `d` decimals (at most 11), rounded half up on 11 significant
// digits, a "-" for any `r` below zero, blanks in front up to width `w`; never cut.
std::string NumToStr(double r, std::int16_t w, std::int16_t d);

// Extension: the text of NumToStr without blanks in front, written to Out, which has room for
// kMaxNumChars characters; returns its length. For callers that format a number per record.
constexpr std::size_t kMaxNumChars = 340;
std::size_t NumToChars(double r, std::int16_t d, char* out);

// "T" or "F".
std::string LogicalToStr(bool b);

// Characters `index` to `index` + `count` - 1 of `s`, counted from 1 (`index` below 1 counts as 1).
std::string SliceStr(std::string_view s, std::int16_t index, std::int16_t count);

// `s` without leading blanks (0x20 only).
std::string TrimLeft(std::string_view s);

// `s` without trailing blanks (0x20 only).
std::string TrimRight(std::string_view s);

// TextToDay of `s`, with 0 for any text that is no valid date.
std::int32_t StrToDay(std::string_view s);

// Real value of `s` after leading blanks ([+-]digits[.digits][E[+-]digits]); 0 for anything
// else and for a value too large for a double; a value too small keeps its nearest double.
double StrToReal(std::string_view s);

// StrToReal that also tells whether `s` was a number: false for a text StrToReal reads as 0
// only because it is none (or one too large for a double). A text of blanks alone is the
// number 0. `value` is StrToReal's either way.
bool ReadReal(std::string_view s, double& value);

// `n` in digits grouped by thousands with commas ("8,733").
std::string GroupedNumber(std::uint64_t n);

// Whole number of `s` after leading blanks ([+-]digits or [+-]$hexdigits), 0 for anything else
// or a value outside signed 32 bits; the low 16 bits are returned as a signed number.
std::int32_t StrToLong(std::string_view s);

// StrToLong that also tells whether `s` was a number that fits (false, with `value` 0, if not).
bool ReadLong(std::string_view s, std::int32_t& value);

// ReadLong without the 16-bit wrap: the whole signed 32-bit value (memo block numbers).
bool ReadWholeLong(std::string_view s, std::int32_t& value);

// True only for the one-character texts "T", "t", "Y" and "y".
bool StrToLogical(std::string_view s);

} // namespace merk
