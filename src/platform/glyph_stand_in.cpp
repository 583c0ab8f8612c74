// Look-alikes of the code page 437 glyphs: the line-drawing set's letters and ASCII.
#include "platform/glyph_stand_in.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <langinfo.h>

namespace merk {

namespace {

struct TStandIn {
    char32_t Ch;
    char Ascii;
    char LineDrawing; // 0: the set has no such glyph
};

// Every glyph of code page 437 beyond ASCII, and the ellipsis the system puts into a cut
// path. Double frames have no letters of their own in the line-drawing set: they become the
// single ones.
constexpr std::array kStandIns = std::to_array<TStandIn>({
    {U'☺', 'o', 0},   {U'☻', 'o', 0},   {U'♥', '*', 0},   {U'♦', '*', '`'}, {U'♣', '*', 0},
    {U'♠', '*', 0},   {U'•', 'o', '~'}, {U'◘', '#', 0},   {U'○', 'o', 0},   {U'◙', '#', 0},
    {U'♂', 'o', 0},   {U'♀', 'o', 0},   {U'♪', 'd', 0},   {U'♫', 'd', 0},   {U'☼', '*', 0},
    {U'►', '>', '+'}, {U'◄', '<', ','}, {U'↕', '|', 0},   {U'‼', '!', 0},   {U'¶', 'P', 0},
    {U'§', 'S', 0},   {U'▬', '-', 0},   {U'↨', '|', 0},   {U'↑', '^', '-'}, {U'↓', 'v', '.'},
    {U'→', '>', '+'}, {U'←', '<', ','}, {U'∟', 'L', 0},   {U'↔', '-', 0},   {U'▲', '^', '-'},
    {U'▼', 'v', '.'}, {U'⌂', '^', 0},   {U'Ç', 'C', 0},   {U'ü', 'u', 0},   {U'é', 'e', 0},
    {U'â', 'a', 0},   {U'ä', 'a', 0},   {U'à', 'a', 0},   {U'å', 'a', 0},   {U'ç', 'c', 0},
    {U'ê', 'e', 0},   {U'ë', 'e', 0},   {U'è', 'e', 0},   {U'ï', 'i', 0},   {U'î', 'i', 0},
    {U'ì', 'i', 0},   {U'Ä', 'A', 0},   {U'Å', 'A', 0},   {U'É', 'E', 0},   {U'æ', 'a', 0},
    {U'Æ', 'A', 0},   {U'ô', 'o', 0},   {U'ö', 'o', 0},   {U'ò', 'o', 0},   {U'û', 'u', 0},
    {U'ù', 'u', 0},   {U'ÿ', 'y', 0},   {U'Ö', 'O', 0},   {U'Ü', 'U', 0},   {U'¢', 'c', 0},
    {U'£', 'L', '}'}, {U'¥', 'Y', 0},   {U'₧', 'P', 0},   {U'ƒ', 'f', 0},   {U'á', 'a', 0},
    {U'í', 'i', 0},   {U'ó', 'o', 0},   {U'ú', 'u', 0},   {U'ñ', 'n', 0},   {U'Ñ', 'N', 0},
    {U'ª', 'a', 0},   {U'º', 'o', 0},   {U'¿', '?', 0},   {U'⌐', '-', 0},   {U'¬', '-', 0},
    {U'½', '%', 0},   {U'¼', '%', 0},   {U'¡', '!', 0},   {U'«', '<', 0},   {U'»', '>', 0},
    {U'░', '#', 'a'}, {U'▒', '#', 'a'}, {U'▓', '#', 'a'}, {U'│', '|', 'x'}, {U'┤', '+', 'u'},
    {U'╡', '+', 'u'}, {U'╢', '+', 'u'}, {U'╖', '+', 'k'}, {U'╕', '+', 'k'}, {U'╣', '+', 'u'},
    {U'║', '|', 'x'}, {U'╗', '+', 'k'}, {U'╝', '+', 'j'}, {U'╜', '+', 'j'}, {U'╛', '+', 'j'},
    {U'┐', '+', 'k'}, {U'└', '+', 'm'}, {U'┴', '+', 'v'}, {U'┬', '+', 'w'}, {U'├', '+', 't'},
    {U'─', '-', 'q'}, {U'┼', '+', 'n'}, {U'╞', '+', 't'}, {U'╟', '+', 't'}, {U'╚', '+', 'm'},
    {U'╔', '+', 'l'}, {U'╩', '+', 'v'}, {U'╦', '+', 'w'}, {U'╠', '+', 't'}, {U'═', '-', 'q'},
    {U'╬', '+', 'n'}, {U'╧', '+', 'v'}, {U'╨', '+', 'v'}, {U'╤', '+', 'w'}, {U'╥', '+', 'w'},
    {U'╙', '+', 'm'}, {U'╘', '+', 'm'}, {U'╒', '+', 'l'}, {U'╓', '+', 'l'}, {U'╫', '+', 'n'},
    {U'╪', '+', 'n'}, {U'┘', '+', 'j'}, {U'┌', '+', 'l'}, {U'█', '#', '0'}, {U'▄', '#', 0},
    {U'▌', '#', 0},   {U'▐', '#', 0},   {U'▀', '#', 0},   {U'α', 'a', 0},   {U'ß', 'B', 0},
    {U'Γ', 'G', 0},   {U'π', 'n', '{'}, {U'Σ', 'E', 0},   {U'σ', 'o', 0},   {U'µ', 'u', 0},
    {U'τ', 't', 0},   {U'Φ', 'O', 0},   {U'Θ', 'O', 0},   {U'Ω', 'O', 0},   {U'δ', 'd', 0},
    {U'∞', '8', 0},   {U'φ', 'o', 0},   {U'ε', 'e', 0},   {U'∩', 'n', 0},   {U'≡', '=', 0},
    {U'±', '+', 'g'}, {U'≥', '>', 'z'}, {U'≤', '<', 'y'}, {U'⌠', '(', 0},   {U'⌡', ')', 0},
    {U'÷', '/', 0},   {U'≈', '~', 0},   {U'°', 'o', 'f'}, {U'∙', '.', '~'}, {U'·', '.', '~'},
    {U'√', 'v', 0},   {U'ⁿ', 'n', 0},   {U'²', '2', 0},   {U'■', '#', 0},   {U'\u00A0', ' ', 0},
    {U'…', '~', 0},
});

// Sorts a copy, so a new entry may go anywhere in kStandIns. Each Ch must occur once: std::sort
// keeps no order among equals, so which of two duplicates is found would be left open.
constexpr auto SortedStandIns() {
    auto sorted = kStandIns;
    std::sort(sorted.begin(), sorted.end(),
              [](const TStandIn& a, const TStandIn& b) { return a.Ch < b.Ch; });
    return sorted;
}

constexpr auto kSorted = SortedStandIns();

const TStandIn* Find(char32_t ch) {
    // The comparison must order by Ch as the sort does. The search stops at the first entry not
    // below `ch`, which may be a neighbour: U+00A4 has no entry and lands on '¥' (U+00A5), so
    // equality is tested afterwards.
    auto it = std::lower_bound(kSorted.begin(), kSorted.end(), ch,
                               [](const TStandIn& s, char32_t c) { return s.Ch < c; });
    // The end is ruled out before the entry is read: anything above '♫' (U+266B), the highest
    // entry, lands there.
    return it != kSorted.end() && it->Ch == ch ? &*it : nullptr;
}

} // namespace

bool LocaleIsUtf8() {
    // Answers for the locale in force in the process: until setlocale is called that is the C
    // locale, whatever the environment says.
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

char LineDrawingLetter(char32_t ch) {
    const TStandIn* s = Find(ch);
    // A glyph without a letter and a character without an entry both give 0.
    return s != nullptr ? s->LineDrawing : 0;
}

char AsciiLookAlike(char32_t ch) {
    // The table holds no ASCII, so without this line 'A' would come out as '?'. Control characters
    // pass unchanged too.
    if (ch < 0x80) return static_cast<char>(ch);
    const TStandIn* s = Find(ch);
    return s != nullptr ? s->Ascii : '?';
}

} // namespace merk
