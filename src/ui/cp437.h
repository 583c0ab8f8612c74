// Code page 437 to Unicode and back, for the terminal edge only.
#pragma once

#include <cstdint>

namespace merk::ui {

// The glyph of a code page 437 byte, including the symbols of 0x01-0x1F and 0x7F
// (0x00 and 0xFF show as blanks).
char32_t Cp437ToUnicode(std::uint8_t ch);

// The code page 437 byte showing `ch`; false when the code page has no such character.
bool UnicodeToCp437(char32_t ch, std::uint8_t& out);

} // namespace merk::ui
