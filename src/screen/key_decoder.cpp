// Table-driven decoding of keyboard and mouse input from a terminal.
#include "screen/key_decoder.h"

#include "platform/ascii.h"
#include "platform/utf8.h"
#include "screen/cp437.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace merk::ui {

namespace {

using TStatus = TDecoded::TStatus;

constexpr std::uint8_t kEscByte = 0x1B;

// The keys of a US keyboard that are not letters: their characters and scan code.
struct TKeyCap {
    const char* Chars;
    std::uint8_t Scan;
};
constexpr TKeyCap kKeyCaps[] = {
    {" ", 0x39},   {"1!", 0x02}, {"2@", 0x03}, {"3#", 0x04}, {"4$", 0x05},  {"5%", 0x06},
    {"6^", 0x07},  {"7&", 0x08}, {"8*", 0x09}, {"9(", 0x0A}, {"0)", 0x0B},  {"-_", 0x0C},
    {"=+", 0x0D},  {"[{", 0x1A}, {"]}", 0x1B}, {";:", 0x27}, {"'\"", 0x28}, {"`~", 0x29},
    {"\\|", 0x2B}, {",<", 0x33}, {".>", 0x34}, {"/?", 0x35},
};

// Scan codes of the printable ASCII characters, from 0x20 on.
std::array<std::uint8_t, 0x5F> MakeScanTable() {
    std::array<std::uint8_t, 0x5F> t{};
    for (const TKeyCap& cap : kKeyCaps)
        for (const char* p = cap.Chars; *p != '\0'; ++p)
            t[static_cast<std::size_t>(*p - 0x20)] = cap.Scan;
    for (char c = 'A'; c <= 'Z'; ++c) {
        auto scan = static_cast<std::uint8_t>(GetAltCode(c) >> 8);
        t[static_cast<std::size_t>(c - 0x20)] = scan;
        t[static_cast<std::size_t>(AsciiLower(c) - 0x20)] = scan;
    }
    return t;
}
const auto kScan = MakeScanTable();

// Modifier bits of an xterm-style parameter (value - 1).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// A navigation key with its PC codes plain, with Ctrl, with Alt and with Shift.
struct TNavKey {
    std::uint16_t Plain, Ctrl, Alt, Shift;
};
constexpr TNavKey kUp{kbUp, 0x8D00, 0x9800, kbUp};
constexpr TNavKey kDown{kbDown, 0x9100, 0xA000, kbDown};
constexpr TNavKey kRight{kbRight, kbCtrlRight, 0x9D00, kbRight};
constexpr TNavKey kLeft{kbLeft, kbCtrlLeft, 0x9B00, kbLeft};
constexpr TNavKey kHome{kbHome, kbCtrlHome, 0x9700, kbHome};
constexpr TNavKey kEnd{kbEnd, kbCtrlEnd, 0x9F00, kbEnd};
constexpr TNavKey kPgUp{kbPgUp, kbCtrlPgUp, 0x9900, kbPgUp};
constexpr TNavKey kPgDn{kbPgDn, kbCtrlPgDn, 0xA100, kbPgDn};
constexpr TNavKey kIns{kbIns, kbCtrlIns, 0xA200, kbShiftIns};
constexpr TNavKey kDel{kbDel, kbCtrlDel, 0xA300, kbShiftDel};

std::uint16_t WithMods(const TNavKey& k, int mods) {
    if ((mods & kAlt) != 0) return k.Alt;
    if ((mods & kCtrl) != 0) return k.Ctrl;
    if ((mods & kShift) != 0) return k.Shift;
    return k.Plain;
}

// Function key n (1-12) with modifiers.
std::uint16_t FunctionKey(int n, int mods) {
    int scan;
    if (n <= 10) {
        int base = (mods & kAlt) != 0     ? 0x68
                   : (mods & kCtrl) != 0  ? 0x5E
                   : (mods & kShift) != 0 ? 0x54
                                          : 0x3B;
        scan = base + n - 1;
    } else {
        int base = (mods & kAlt) != 0     ? 0x8B
                   : (mods & kCtrl) != 0  ? 0x89
                   : (mods & kShift) != 0 ? 0x87
                                          : 0x85;
        scan = base + n - 11;
    }
    return static_cast<std::uint16_t>(scan << 8);
}

TDecoded Key(std::size_t length, std::uint16_t code) {
    TDecoded d;
    d.Status = TStatus::Event;
    d.Length = length;
    d.Event.What = evKeyDown;
    d.Event.Key.KeyCode = code;
    return d;
}

TDecoded Skip(std::size_t length) {
    TDecoded d;
    d.Status = TStatus::Skip;
    d.Length = length;
    return d;
}

TDecoded Incomplete() {
    return TDecoded{};
}

// A byte of an ordinary key: control characters, ASCII, DEL.
TDecoded PlainByte(std::uint8_t b) {
    switch (b) {
    case 0x08:
    case 0x7F:
        return Key(1, kbBack);
    case 0x09:
        return Key(1, kbTab);
    case 0x0A:
        return Key(1, kbCtrlEnter);
    case 0x0D:
        return Key(1, kbEnter);
    case kEscByte:
        return Key(1, kbEsc);
    default:
        break;
    }
    if (b >= 0x01 && b <= 0x1A) {
        std::uint16_t alt = GetAltCode(static_cast<char>('A' + b - 1));
        return Key(1, static_cast<std::uint16_t>(alt | b));
    }
    if (b >= 0x20 && b < 0x7F)
        return Key(1, static_cast<std::uint16_t>((kScan[b - 0x20] << 8) | b));
    return Skip(1);
}

// Alt with a character, as terminals send it: Esc in front.
bool AltKey(std::uint8_t b, std::uint16_t& code) {
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
        code = GetAltCode(static_cast<char>(b));
        return true;
    }
    if (b >= '1' && b <= '9')
        code = static_cast<std::uint16_t>((0x78 + b - '1') << 8);
    else if (b == '0')
        code = 0x8100;
    else if (b == '-')
        code = 0x8200;
    else if (b == '=')
        code = 0x8300;
    else if (b == 0x7F || b == 0x08)
        code = 0x0E00;
    else if (b == ' ')
        code = kbAltSpace;
    else
        return false;
    return true;
}

TDecoded Mouse(std::size_t length, int button, bool release, int x, int y) {
    TDecoded d;
    d.Length = length;
    if (x < 1 || y < 1 || ((button & 64) != 0 && ((button & 2) != 0 || release))) {
        // Outside the screen, a sideways wheel, or the end of a wheel step.
        d.Status = TStatus::Skip;
        return d;
    }
    if ((button & 64) != 0) {
        d.Status = TStatus::Event;
        d.Event.What = evMouseWheel;
        d.Event.Mouse.Wheel = (button & 1) != 0 ? 1 : -1;
        d.Event.Mouse.Where = {x - 1, y - 1};
        return d;
    }
    d.Status = TStatus::Event;
    static constexpr std::uint8_t kMask[] = {mbLeftButton, mbMiddleButton, mbRightButton, 0};
    std::uint8_t which = kMask[button & 3];
    bool motion = (button & 32) != 0;
    d.Event.What = motion ? evMouseMove : release || which == 0 ? evMouseUp : evMouseDown;
    d.Event.Mouse.Buttons = which;
    d.Event.Mouse.Where = {x - 1, y - 1};
    return d;
}

// Parameters of a control sequence: "ESC [ <private> p1 ; p2 ... <final>".
struct TCsi {
    char Private = 0;
    std::array<int, 4> P{};
    int Count = 0;
    char Final = 0;
    std::size_t Length = 0;
};

enum class TParse { Done, Incomplete, Bad };

TParse ParseCsi(std::string_view s, TCsi& csi) {
    std::size_t i = 2;
    if (i < s.size() && (s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?'))
        csi.Private = s[i++];
    bool inNumber = false;
    for (; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= '0' && c <= '9') {
            if (!inNumber && csi.Count < static_cast<int>(csi.P.size()))
                ++csi.Count, inNumber = true;
            int& p = csi.P[static_cast<std::size_t>(std::max(csi.Count - 1, 0))];
            if (p < 100000) p = p * 10 + (c - '0');
        } else if (c == ';') {
            if (!inNumber && csi.Count < static_cast<int>(csi.P.size())) ++csi.Count;
            inNumber = false;
        } else if (c >= 0x40 && c <= 0x7E) {
            csi.Final = static_cast<char>(c);
            csi.Length = i + 1;
            return TParse::Done;
        } else if (c < 0x20 || c > 0x3F) {
            return TParse::Bad;
        }
        if (i > 40) return TParse::Bad;
    }
    return TParse::Incomplete;
}

int Mods(const TCsi& csi, int index) {
    return csi.Count > index && csi.P[static_cast<std::size_t>(index)] > 1
               ? csi.P[static_cast<std::size_t>(index)] - 1
               : 0;
}

TDecoded DecodeCsi(const TCsi& csi) {
    std::size_t n = csi.Length;
    if (csi.Private == '<') {
        if (csi.Final != 'M' && csi.Final != 'm') return Skip(n);
        return Mouse(n, csi.P[0], csi.Final == 'm', csi.P[1], csi.P[2]);
    }
    if (csi.Private != 0) return Skip(n);
    int mods = Mods(csi, 1);
    switch (csi.Final) {
    case 'A':
        return Key(n, WithMods(kUp, mods));
    case 'B':
        return Key(n, WithMods(kDown, mods));
    case 'C':
        return Key(n, WithMods(kRight, mods));
    case 'D':
        return Key(n, WithMods(kLeft, mods));
    case 'H':
        return Key(n, WithMods(kHome, mods));
    case 'F':
        return Key(n, WithMods(kEnd, mods));
    case 'P':
        return Key(n, FunctionKey(1, mods));
    case 'Q':
        return Key(n, FunctionKey(2, mods));
    case 'R':
        return Key(n, FunctionKey(3, mods));
    case 'S':
        return Key(n, FunctionKey(4, mods));
    case 'Z':
        return Key(n, kbShiftTab);
    case '~':
        break;
    default:
        return Skip(n);
    }
    switch (csi.P[0]) {
    case 1:
    case 7:
        return Key(n, WithMods(kHome, mods));
    case 2:
        return Key(n, WithMods(kIns, mods));
    case 3:
        return Key(n, WithMods(kDel, mods));
    case 4:
    case 8:
        return Key(n, WithMods(kEnd, mods));
    case 5:
        return Key(n, WithMods(kPgUp, mods));
    case 6:
        return Key(n, WithMods(kPgDn, mods));
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return Key(n, FunctionKey(csi.P[0] - 10, mods));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return Key(n, FunctionKey(csi.P[0] - 11, mods));
    case 23:
    case 24:
        return Key(n, FunctionKey(csi.P[0] - 12, mods));
    default:
        return Skip(n);
    }
}

// "ESC O x": cursor and function keys in the terminal's application mode.
TDecoded DecodeSs3(char c) {
    switch (c) {
    case 'A':
        return Key(3, kbUp);
    case 'B':
        return Key(3, kbDown);
    case 'C':
        return Key(3, kbRight);
    case 'D':
        return Key(3, kbLeft);
    case 'H':
        return Key(3, kbHome);
    case 'F':
        return Key(3, kbEnd);
    case 'P':
        return Key(3, kbF1);
    case 'Q':
        return Key(3, kbF2);
    case 'R':
        return Key(3, kbF3);
    case 'S':
        return Key(3, kbF4);
    case 'M':
        return Key(3, kbEnter);
    case 'a':
        return Key(3, kUp.Ctrl);
    case 'b':
        return Key(3, kDown.Ctrl);
    case 'c':
        return Key(3, kbCtrlRight);
    case 'd':
        return Key(3, kbCtrlLeft);
    default:
        return Skip(3);
    }
}

TDecoded DecodeUtf8(std::string_view s, bool timedOut);

TDecoded DecodeEscape(std::string_view s, bool timedOut) {
    // What a lone Esc means once the time for a sequence has run out.
    TDecoded lone = Key(1, kbEsc);
    if (s.size() < 2) return timedOut ? lone : Incomplete();
    auto second = static_cast<std::uint8_t>(s[1]);
    if (second == '[') {
        if (s.size() >= 3 && s[2] == '[') { // the Linux console's F1-F5: ESC [ [ A..E
            if (s.size() < 4) return timedOut ? lone : Incomplete();
            char c = s[3];
            return c >= 'A' && c <= 'E' ? Key(4, FunctionKey(c - 'A' + 1, 0)) : Skip(4);
        }
        // Esc and "[" with nothing after them in time: Alt-[, which has no code of its own.
        if (s.size() == 2 && timedOut) return Skip(2);
        TCsi csi;
        switch (ParseCsi(s, csi)) {
        case TParse::Incomplete:
            return timedOut ? lone : Incomplete();
        case TParse::Bad:
            return lone;
        case TParse::Done:
            break;
        }
        if (csi.Final == 'M' && csi.Private == 0 && csi.Count == 0) { // X10 mouse: 3 raw bytes
            if (s.size() < 6) return timedOut ? lone : Incomplete();
            int b = static_cast<std::uint8_t>(s[3]) - 32;
            return Mouse(6, b, (b & 3) == 3, static_cast<std::uint8_t>(s[4]) - 32,
                         static_cast<std::uint8_t>(s[5]) - 32);
        }
        return DecodeCsi(csi);
    }
    if (second == 'O') {
        if (s.size() >= 3) return DecodeSs3(s[2]);
        if (!timedOut) return Incomplete();
    }
    std::uint16_t code = 0;
    if (AltKey(second, code)) return Key(2, code);
    // Esc twice is two presses of Esc; any other key after Esc is Alt with a key that has no
    // PC code of its own, and nothing, rather than an Esc that would cancel a dialog.
    if (second == kEscByte) return lone;
    if (second < 0x80) return Skip(2);
    TDecoded utf8 = DecodeUtf8(s.substr(1), timedOut);
    if (utf8.Status == TStatus::Incomplete) return utf8;
    return Skip(1 + utf8.Length);
}

// A UTF-8 character typed by the user: the character in `Text`, and its code page 437 byte
// in the key code (kbCharOnly when the code page lacks it).
TDecoded DecodeUtf8(std::string_view s, bool timedOut) {
    const TUtf8Char c = Utf8CharAt(s, 0);
    // A character cut short may still be coming; a byte that is no UTF-8 is passed over.
    if (c.Cut) return timedOut ? Skip(1) : Incomplete();
    if (!c.Valid()) return Skip(1);
    const char32_t cp = c.Code;
    const std::size_t len = c.Length;
    if (cp < 0xA0) return Skip(len); // a C1 control is no key
    std::uint8_t byte = 0;
    const bool inCodePage = UnicodeToCp437(cp, byte) && byte >= 0x80;
    TDecoded d = Key(len, inCodePage ? std::uint16_t{byte} : std::uint16_t{kbCharOnly});
    d.Event.Key.Text = cp;
    return d;
}

} // namespace

TDecoded DecodeInput(std::string_view input, int elapsedMs, int escDelayMs) {
    if (input.empty()) return Incomplete();
    bool timedOut = elapsedMs >= escDelayMs;
    auto first = static_cast<std::uint8_t>(input[0]);
    if (first == kEscByte) return DecodeEscape(input, timedOut);
    if (first >= 0x80) return DecodeUtf8(input, timedOut);
    return PlainByte(first);
}

} // namespace merk::ui
