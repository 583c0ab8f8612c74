// Code page 437 to Unicode and back, for the terminal edge only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace merk::ui {

// The glyph of a code page 437 byte, including the symbols of 0x01-0x1F and 0x7F
// (0x00 and 0xFF show as blanks).
char32_t Cp437ToUnicode(std::uint8_t ch);

// The code page 437 byte showing `ch`; false when the code page has no such character.
bool UnicodeToCp437(char32_t ch, std::uint8_t& out);

// Appends the UTF-8 bytes of `cp`.
void AppendUtf8(std::string& out, char32_t cp);

// Code page 437 text as UTF-8, for lines written to a terminal or a stream.
std::string Cp437ToUtf8(std::string_view text);

} // namespace merk::ui
