// Alt-letter key codes.
#include "ui/event.h"

#include <cstring>
#include <initializer_list>

namespace merk::ui {

namespace {
// Letters in the order of their scan codes, row by row of the PC keyboard.
constexpr const char* kRowQ = "QWERTYUIOP"; // 0x10..0x19
constexpr const char* kRowA = "ASDFGHJKL";  // 0x1E..0x26
constexpr const char* kRowZ = "ZXCVBNM";    // 0x2C..0x32
} // namespace

std::uint16_t GetAltCode(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return 0;
    struct Row {
        const char* Keys;
        std::uint16_t First;
    };
    for (Row r : {Row{kRowQ, 0x10}, Row{kRowA, 0x1E}, Row{kRowZ, 0x2C}}) {
        if (const char* p = std::strchr(r.Keys, letter))
            return static_cast<std::uint16_t>((r.First + (p - r.Keys)) << 8);
    }
    return 0;
}

char GetAltChar(std::uint16_t keyCode) {
    if ((keyCode & 0xFF) != 0) return 0;
    // Alt-Space: the hot key of the menu named by character 0xF0 ("≡").
    if (keyCode == kbAltSpace) return '\xF0';
    for (char c = 'A'; c <= 'Z'; ++c)
        if (GetAltCode(c) == keyCode) return c;
    return 0;
}

} // namespace merk::ui
