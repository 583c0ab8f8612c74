// Stand-ins for the glyphs of the system's own texts where the locale cannot show them.
#pragma once

namespace merk {

// True when the character set of the locale (LC_CTYPE) is UTF-8.
bool LocaleIsUtf8();

// The letter of the VT100 line-drawing set (terminfo's acsc) that draws `ch`, a glyph of
// code page 437 as Unicode: frames, the shades, arrows and the few symbols the set has; 0
// for any other character. Whether a terminal has that letter is the terminal's business.
char LineDrawingLetter(char32_t ch);

// An ASCII character that looks like `ch`: `ch` itself when it is ASCII, for every other
// glyph of code page 437 a look-alike ("≡" "=", "■" "#", "←" "<", "░" "#", "é" "e", frames
// "+", "-", "|"), and "?" for a character that is none of these. Only the glyph "¿" has the
// question mark as its look-alike.
char AsciiLookAlike(char32_t ch);

} // namespace merk
