// Key and mouse decoding, from byte strings and the time since their first byte.
#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <utility>

namespace merk::ui {
namespace {

using TStatus = TDecoded::TStatus;

std::string Printable(std::string_view s) {
    std::ostringstream out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F)
            out << c;
        else
            out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << int(c);
    }
    return out.str();
}

struct KeyCase {
    std::string Bytes;
    int ElapsedMs;
    TStatus Status;
    std::size_t Length;
    std::uint16_t Code;
};

TEST(KeyDecoder, KeysFromByteStrings) {
    const KeyCase cases[] = {
        // Plain keys and control characters.
        {"a", 0, TStatus::Event, 1, 0x1E61},
        {"Z", 0, TStatus::Event, 1, 0x2C5A},
        {" ", 0, TStatus::Event, 1, kbSpace},
        {"1", 0, TStatus::Event, 1, 0x0231},
        {"\r", 0, TStatus::Event, 1, kbEnter},
        {"\n", 0, TStatus::Event, 1, kbCtrlEnter},
        {"\t", 0, TStatus::Event, 1, kbTab},
        {"\x7f", 0, TStatus::Event, 1, kbBack},
        {"\x08", 0, TStatus::Event, 1, kbBack},
        {"\x01", 0, TStatus::Event, 1, 0x1E01},
        {"\x19", 0, TStatus::Event, 1, 0x1519},
        {"ab", 0, TStatus::Event, 1, 0x1E61},
        // Esc alone waits for the rest of a possible sequence, then counts alone.
        {"\x1b", 0, TStatus::Incomplete, 0, 0},
        {"\x1b", 99, TStatus::Incomplete, 0, 0},
        {"\x1b", 100, TStatus::Event, 1, kbEsc},
        {"\x1b\x1b", 0, TStatus::Event, 1, kbEsc},
        // Alt: Esc and a character together.
        {"\x1bx", 0, TStatus::Event, 2, kbAltX},
        {"\x1bX", 0, TStatus::Event, 2, kbAltX},
        {"\x1b"
         "1",
         0, TStatus::Event, 2, 0x7800},
        {"\x1b"
         "0",
         0, TStatus::Event, 2, 0x8100},
        {"\x1b ", 0, TStatus::Event, 2, kbAltSpace},
        // Alt with a key the PC gives no code: nothing at all, never an Esc.
        {"\x1b.", 0, TStatus::Skip, 2, 0},
        {"\x1b,", 0, TStatus::Skip, 2, 0},
        {"\x1b\r", 0, TStatus::Skip, 2, 0},
        {"\x1b\t", 0, TStatus::Skip, 2, 0},
        {"\x1b\xc3\xa4", 0, TStatus::Skip, 3, 0},
        {"\x1b\xc3", 0, TStatus::Incomplete, 0, 0},
        // "ESC O" starts a sequence, but alone after the wait it is Alt-O.
        {"\x1bO", 0, TStatus::Incomplete, 0, 0},
        {"\x1bO", 100, TStatus::Event, 2, kbAltO},
        {"\x1bOP", 0, TStatus::Event, 3, kbF1},
        {"\x1bOS", 0, TStatus::Event, 3, kbF4},
        {"\x1bOA", 0, TStatus::Event, 3, kbUp},
        {"\x1bOM", 0, TStatus::Event, 3, kbEnter},
        // Control sequences, with modifiers.
        {"\x1b[A", 0, TStatus::Event, 3, kbUp},
        {"\x1b[B", 0, TStatus::Event, 3, kbDown},
        {"\x1b[C", 0, TStatus::Event, 3, kbRight},
        {"\x1b[D", 0, TStatus::Event, 3, kbLeft},
        {"\x1b[H", 0, TStatus::Event, 3, kbHome},
        {"\x1b[F", 0, TStatus::Event, 3, kbEnd},
        {"\x1b[1;5D", 0, TStatus::Event, 6, kbCtrlLeft},
        {"\x1b[1;5C", 0, TStatus::Event, 6, kbCtrlRight},
        {"\x1b[1;5H", 0, TStatus::Event, 6, kbCtrlHome},
        {"\x1b[1;2A", 0, TStatus::Event, 6, kbUp},
        {"\x1b[Z", 0, TStatus::Event, 3, kbShiftTab},
        {"\x1b[2~", 0, TStatus::Event, 4, kbIns},
        {"\x1b[3~", 0, TStatus::Event, 4, kbDel},
        {"\x1b[3;5~", 0, TStatus::Event, 6, kbCtrlDel},
        {"\x1b[2;2~", 0, TStatus::Event, 6, kbShiftIns},
        {"\x1b[1~", 0, TStatus::Event, 4, kbHome},
        {"\x1b[4~", 0, TStatus::Event, 4, kbEnd},
        {"\x1b[5~", 0, TStatus::Event, 4, kbPgUp},
        {"\x1b[6~", 0, TStatus::Event, 4, kbPgDn},
        {"\x1b[5;5~", 0, TStatus::Event, 6, kbCtrlPgUp},
        {"\x1b[6;5~", 0, TStatus::Event, 6, kbCtrlPgDn},
        {"\x1b[15~", 0, TStatus::Event, 5, kbF5},
        {"\x1b[21~", 0, TStatus::Event, 5, kbF10},
        {"\x1b[23~", 0, TStatus::Event, 5, 0x8500},
        {"\x1b[24~", 0, TStatus::Event, 5, 0x8600},
        {"\x1b[11~", 0, TStatus::Event, 5, kbF1},
        {"\x1b[1;3R", 0, TStatus::Event, 6, kbAltF3},
        {"\x1b[1;2P", 0, TStatus::Event, 6, kbShiftF1},
        {"\x1b[1;5P", 0, TStatus::Event, 6, kbCtrlF1},
        {"\x1b[1;3P", 0, TStatus::Event, 6, kbAltF1},
        {"\x1b[21;3~", 0, TStatus::Event, 7, 0x7100},
        {"\x1b[[A", 0, TStatus::Event, 4, kbF1},
        {"\x1b[[E", 0, TStatus::Event, 4, kbF5},
        {"\x1b[A\x1b[B", 0, TStatus::Event, 3, kbUp},
        // Cut-off sequences wait, then Esc counts alone and the rest follows as typed.
        {"\x1b[", 0, TStatus::Incomplete, 0, 0},
        {"\x1b[1;", 50, TStatus::Incomplete, 0, 0},
        {"\x1b[1;", 100, TStatus::Event, 1, kbEsc},
        {"\x1b[[", 0, TStatus::Incomplete, 0, 0},
        // Unknown sequences are dropped whole.
        {"\x1b[99~", 0, TStatus::Skip, 5, 0},
        {"\x1b[?1;2c", 0, TStatus::Skip, 7, 0},
        {"\x1b[1;5X", 0, TStatus::Skip, 6, 0},
        // Typed UTF-8 gets its code page 437 byte, if the code page has it (the character
        // itself is in Key.Text, see below).
        {"\xc3\xa4", 0, TStatus::Event, 2, 0x0084},
        {"\xc3\x9f", 0, TStatus::Event, 2, 0x00E1},
        {"\xe2\x82\xac", 0, TStatus::Event, 3, kbCharOnly},
        {"\xc2\x85", 0, TStatus::Skip, 2, 0},
        // Esc and "[" with nothing after them: Alt-[, no Esc that would close a dialog.
        {"\x1b[", 100, TStatus::Skip, 2, 0},
        {"\xc3", 0, TStatus::Incomplete, 0, 0},
        {"\xc3", 100, TStatus::Skip, 1, 0},
        {"\xc3x", 0, TStatus::Skip, 1, 0},
        {"\xff", 0, TStatus::Skip, 1, 0},
        // What is no UTF-8 (platform/utf8.h) is passed over a byte at a time, and what cannot
        // become a character is not waited for: an overlong form, a surrogate, a code above
        // U+10FFFF.
        {"\xe2\x82", 0, TStatus::Incomplete, 0, 0},
        {"\xe0\x80\xaf", 0, TStatus::Skip, 1, 0},
        {"\xe0\x80", 0, TStatus::Skip, 1, 0},
        {"\xed\xa0\x80", 0, TStatus::Skip, 1, 0},
        {"\xf4\x90\x80\x80", 0, TStatus::Skip, 1, 0},
        {"\x80", 0, TStatus::Skip, 1, 0},
        {"\x1c", 0, TStatus::Skip, 1, 0},
    };
    for (const KeyCase& c : cases) {
        TDecoded d = DecodeInput(c.Bytes, c.ElapsedMs);
        SCOPED_TRACE(Printable(c.Bytes) + " after " + std::to_string(c.ElapsedMs) + " ms");
        EXPECT_EQ(d.Status, c.Status);
        EXPECT_EQ(d.Length, c.Length);
        if (c.Status == TStatus::Event) {
            EXPECT_EQ(d.Event.What, evKeyDown);
            EXPECT_EQ(d.Event.Key.KeyCode, c.Code) << std::hex << d.Event.Key.KeyCode;
        }
    }
}

// Names are typed as their characters, wide ones and those outside the code page too.
TEST(KeyDecoder, TypedCharactersKeepTheirCodePoint) {
    for (auto [bytes, text] : {std::pair<std::string, char32_t>{"\xc3\xbc", U'ü'},
                               {"\xe2\x82\xac", U'€'},
                               {"\xe6\x97\xa5", U'日'},
                               {"\xf0\x9f\x98\x80", U'\U0001F600'}}) {
        TDecoded d = DecodeInput(bytes, 0);
        ASSERT_EQ(d.Status, TStatus::Event) << Printable(bytes);
        EXPECT_EQ(d.Length, bytes.size());
        EXPECT_EQ(d.Event.Key.Text, text) << Printable(bytes);
    }
    EXPECT_EQ(DecodeInput("a", 0).Event.Key.Text, 0U);
}

TEST(KeyDecoder, EscDelayIsAParameter) {
    EXPECT_EQ(DecodeInput("\x1b", 10, 25).Status, TStatus::Incomplete);
    EXPECT_EQ(DecodeInput("\x1b", 25, 25).Event.Key.KeyCode, kbEsc);
}

struct MouseCase {
    std::string Bytes;
    TStatus Status;
    std::size_t Length;
    std::uint16_t What;
    std::uint8_t Buttons;
    TPoint Where;
};

TEST(KeyDecoder, MouseReports) {
    const MouseCase cases[] = {
        {"\x1b[<0;11;13M", TStatus::Event, 11, evMouseDown, mbLeftButton, {10, 12}},
        {"\x1b[<0;11;13m", TStatus::Event, 11, evMouseUp, mbLeftButton, {10, 12}},
        {"\x1b[<2;1;1M", TStatus::Event, 9, evMouseDown, mbRightButton, {0, 0}},
        {"\x1b[<1;80;25M", TStatus::Event, 11, evMouseDown, mbMiddleButton, {79, 24}},
        {"\x1b[<32;5;6M", TStatus::Event, 10, evMouseMove, mbLeftButton, {4, 5}},
        {"\x1b[<35;5;6M", TStatus::Event, 10, evMouseMove, 0, {4, 5}},
        {"\x1b[<4;11;13M", TStatus::Event, 11, evMouseDown, mbLeftButton, {10, 12}}, // Shift
        {"\x1b[<64;5;6M", TStatus::Event, 10, evMouseWheel, 0, {4, 5}},              // wheel up
        {"\x1b[<65;5;6M", TStatus::Event, 10, evMouseWheel, 0, {4, 5}},              // wheel down
        {"\x1b[<66;5;6M", TStatus::Skip, 10, 0, 0, {}},                              // sideways
        {"\x1b[<64;5;6m", TStatus::Skip, 10, 0, 0, {}},
        {"\x1b[<0;11;1", TStatus::Incomplete, 0, 0, 0, {}},
        // The older X10 form: button and position as bytes from 32 on.
        {"\x1b[M !!", TStatus::Event, 6, evMouseDown, mbLeftButton, {0, 0}},
        {"\x1b[M#+5", TStatus::Event, 6, evMouseUp, 0, {10, 20}},
        {"\x1b[M ", TStatus::Incomplete, 0, 0, 0, {}},
    };
    for (const MouseCase& c : cases) {
        TDecoded d = DecodeInput(c.Bytes, 0);
        SCOPED_TRACE(Printable(c.Bytes));
        EXPECT_EQ(d.Status, c.Status);
        EXPECT_EQ(d.Length, c.Length);
        if (c.Status != TStatus::Event) continue;
        EXPECT_EQ(d.Event.What, c.What);
        EXPECT_EQ(d.Event.Mouse.Buttons, c.Buttons);
        EXPECT_EQ(d.Event.Mouse.Where, c.Where);
    }
    EXPECT_EQ(DecodeInput("\x1b[<64;5;6M", 0).Event.Mouse.Wheel, -1);
    EXPECT_EQ(DecodeInput("\x1b[<65;5;6M", 0).Event.Mouse.Wheel, 1);
}

} // namespace
} // namespace merk::ui
