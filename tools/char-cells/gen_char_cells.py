#!/usr/bin/env python3
"""Writes src/platform/char_cells.cpp, the cells each character takes on a terminal, from the
character database of the Python that runs it (its Unicode version goes into the file):

    python3 tools/char-cells/gen_char_cells.py > src/platform/char_cells.cpp
    clang-format -i src/platform/char_cells.cpp

Wide (2 cells): East Asian Width W or F, which includes every emoji shown as a picture by
default; the unassigned code points of the ideograph blocks and planes, which default to W;
and U+3248..U+324F and U+4DC0..U+4DFF, which the C library's wcwidth, the one curses draws
by, takes as wide. Zero width: the combining marks (Mn, Me), the format characters (Cf) but
the soft hyphen and the marks that stand before digits (shown, one cell), and the Hangul
vowels and final consonants that join the syllable before them. Everything else is 1. Ranges
are joined across gaps of unassigned code points only (not across noncharacters), so no
assigned character changes."""

import sys
import unicodedata

DEFAULT_WIDE = [(0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF), (0x20000, 0x2FFFD),
                (0x30000, 0x3FFFD)]
WIDE_AS_WCWIDTH = [(0x3248, 0x324F), (0x4DC0, 0x4DFF)]
PREPENDED_MARKS = {0x0600, 0x0601, 0x0602, 0x0603, 0x0604, 0x0605, 0x06DD, 0x070F, 0x0890,
                   0x0891, 0x08E2, 0x110BD, 0x110CD}
JOINING_JAMO = [(0x1160, 0x11FF), (0xD7B0, 0xD7FF)]


def category(cp):
    return unicodedata.category(chr(cp))


def noncharacter(cp):
    return 0xFDD0 <= cp <= 0xFDEF or (cp & 0xFFFE) == 0xFFFE


def within(ranges, cp):
    return any(a <= cp <= b for a, b in ranges)


def zero(cp):
    c = category(cp)
    if c in ('Mn', 'Me'):
        return True
    if c == 'Cf':
        return cp != 0x00AD and cp not in PREPENDED_MARKS
    return within(JOINING_JAMO, cp)


def wide(cp):
    if zero(cp):
        return False
    if within(WIDE_AS_WCWIDTH, cp):
        return True
    if category(cp) == 'Cn':  # the database gives unassigned code points no width of their own
        return within(DEFAULT_WIDE, cp)
    return unicodedata.east_asian_width(chr(cp)) in ('W', 'F')


def ranges(pred):
    out, start = [], None
    for cp in range(0x110001):
        hit = cp <= 0x10FFFF and not 0xD800 <= cp <= 0xDFFF and pred(cp)
        if hit and start is None:
            start = cp
        elif not hit and start is not None:
            out.append([start, cp - 1])
            start = None
    joined = [out[0]]
    for a, b in out[1:]:
        gap = range(joined[-1][1] + 1, a)
        if all(category(cp) == 'Cn' and not noncharacter(cp) for cp in gap):
            joined[-1][1] = b
        else:
            joined.append([a, b])
    return joined


def table(name, rs):
    lines = [f'constexpr std::array<TRange, {len(rs)}> {name}{{{{']
    lines += [f'    {{0x{a:04X}, 0x{b:04X}}},' for a, b in rs]
    lines.append('}};')
    return '\n'.join(lines)


def main():
    out = f'''// The cells a character takes on a terminal. Written by tools/char-cells/gen_char_cells.py
// from Unicode {unicodedata.unidata_version}: change the script and run it again, not the tables.
#include "platform/char_cells.h"

#include "platform/utf8.h"

#include <algorithm>
#include <array>

namespace merk {{

namespace {{

struct TRange {{
    char32_t First;
    char32_t Last;
}};

// Combining marks, format characters and the Hangul vowels and final consonants that join
// the syllable before them.
{table('kZeroWidth', ranges(zero))}

// East Asian wide and full-width characters, emoji shown as pictures by default.
{table('kWide', ranges(wide))}

// The look-up needs ranges in order, apart from each other.
template <std::size_t N> constexpr bool Ordered(const std::array<TRange, N>& ranges) {{
    for (std::size_t i = 0; i < N; ++i)
        if (ranges[i].First > ranges[i].Last || (i > 0 && ranges[i - 1].Last >= ranges[i].First))
            return false;
    return true;
}}
static_assert(Ordered(kZeroWidth) && Ordered(kWide));
static_assert(kZeroWidth.front().First >= 0x300 && kWide.front().First >= 0x300,
              "CharCells takes every character below U+0300 as one cell");

template <std::size_t N> bool In(const std::array<TRange, N>& ranges, char32_t ch) {{
    auto it = std::upper_bound(ranges.begin(), ranges.end(), ch,
                               [](char32_t c, const TRange& r) {{ return c < r.First; }});
    return it != ranges.begin() && ch <= (it - 1)->Last;
}}

}} // namespace

int CharCells(char32_t ch) {{
    if (ch < 0x300) return 1; // the common case: ASCII, Latin-1 and the Latin extensions
    if (In(kZeroWidth, ch)) return 0;
    return In(kWide, ch) ? 2 : 1;
}}

int TextCells(std::string_view utf8) {{
    int cells = 0;
    for (std::size_t at = 0; at < utf8.size();) {{
        const TUtf8Char c = Utf8CharAt(utf8, at);
        cells += c.Valid() ? CharCells(c.Code) : 1;
        at += c.Length;
    }}
    return cells;
}}

}} // namespace merk
'''
    sys.stdout.write(out)


if __name__ == '__main__':
    main()
