// Static text.
#include "ui/static_text.h"

#include <array>

namespace merk::ui {

namespace {

// Draws a text row by row, wrapping it anew on each draw. One position moves through the string
// across the rows, and the centring flag lasts until a line break; rows left after the text are
// blank.
constexpr std::array<std::uint8_t, 1> kStaticTextPalette = {6};
constexpr char kCentre = 3;

bool IsBreak(char c) {
    return c == '\n' || c == '\r';
}

} // namespace

TStaticText::TStaticText(const TRect& bounds, std::string_view text) : TView(bounds), Text(text) {}

TPalette TStaticText::GetPalette() const {
    return kStaticTextPalette;
}

std::string TStaticText::GetText() const {
    return Text;
}

void TStaticText::Draw() {
    std::uint8_t color = static_cast<std::uint8_t>(GetColor(1));
    std::string s = GetText();
    const int l = static_cast<int>(s.size());
    const int width = Size.X;
    int p = 0;
    bool centre = false;
    for (int y = 0; y < Size.Y; ++y) {
        TDrawBuffer b;
        b.MoveChar(0, ' ', color, width);
        if (p < l && width > 0) {
            if (s[p] == kCentre) {
                centre = true;
                ++p;
            }
            const int start = p;
            int lastBreak = p;
            // Takes whole words while the line has room.
            do {
                // Remembers the end of the last word that fitted, in case the next one does not.
                lastBreak = p;
                while (p < l && s[p] == ' ')
                    ++p;
                while (p < l && s[p] != ' ' && !IsBreak(s[p]))
                    ++p;
            } while (p < l && p < start + width && !IsBreak(s[p]));
            // At width 10, "hello brave world" stops at 11 and falls back to 5, giving "hello".
            // Without an earlier word end, the word is cut at the width.
            if (p > start + width) p = lastBreak > start ? lastBreak : start + width;
            int n = p - start;
            int x = centre ? (width - n) / 2 : 0;
            b.MoveBuf(x, std::string_view(s).substr(static_cast<std::size_t>(start)), color, n);
            // Drops the spaces at the wrap, so they do not indent the next row.
            while (p < l && s[p] == ' ')
                ++p;
            if (p < l && IsBreak(s[p])) {
                centre = false;
                p += (s[p] == '\r' && p + 1 < l && s[p + 1] == '\n') ? 2 : 1;
            }
        }
        WriteLine(0, y, width, 1, b);
    }
}

} // namespace merk::ui
