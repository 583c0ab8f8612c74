// The UTF-8 decoder.
#include "platform/utf8.h"

#include <cstdint>

namespace merk {

TUtf8Char Utf8CharAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[at + k]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return {1, lead};
    // The length by the lead byte, and the range of the second byte that keeps out overlong
    // forms (E0, F0), surrogates (ED) and codes above U+10FFFF (F4); C0, C1 and F5..FF lead
    // nothing but those.
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {};
    }
    char32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= text.size()) return {1, kNotUtf8, true};
        const std::uint8_t c = byte(k);
        if (k == 1 ? c < low || c > high : (c & 0xC0) != 0x80) return {};
        code = (code << 6) | (c & 0x3F);
    }
    return {length, code};
}

} // namespace merk
