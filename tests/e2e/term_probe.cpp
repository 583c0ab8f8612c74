// A small program on the terminal driver for the pseudo-terminal tests: draws, echoes
// keys and mouse events, and ends in the ways a program can end.
#include "platform/runtime.h"
#include "platform/terminal.h"
#include "screen/terminal_driver.h"

#include <csignal>
#include <cstdio>
#include <string>

using namespace merk;
using namespace merk::ui;

namespace {

std::string Hex4(unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4)
        s[static_cast<std::size_t>(i)] = digits[v & 15];
    return s;
}

const char* ModeName(TScreenMode mode) {
    switch (mode) {
    case TScreenMode::Color:
        return "color";
    case TScreenMode::BlackWhite:
        return "bw";
    case TScreenMode::Monochrome:
        return "mono";
    }
    return "?";
}

void Line(TScreenBuffer& s, int y, const std::string& text, std::uint8_t attr = 0x1F) {
    s.Fill(0, y, s.Width(), 1, TCell{' ', attr});
    s.PutText(0, y, text, attr);
}

void Draw(TScreenBuffer& s, TScreenMode mode) {
    s.Clear(TCell{U'░', 0x71});
    Line(s, 0,
         std::string("Probe ready ") + ModeName(mode) + " " + std::to_string(s.Width()) + "x" +
             std::to_string(s.Height()),
         0x70);
    // Box characters and the symbols of the low code points.
    s.PutText(
        2, 2,
        "\xC9\xCD\xCD\xBB \x01\x02\x03\x04\x10\x11\x1E\x1F\x7F \xB0\xB1\xB2\xDB \x9B\x9C\xE1\xFE",
        0x1E);
    for (int c = 0; c < 16; ++c)
        s.Put(2 + c, 4, static_cast<std::uint8_t>('A' + c), static_cast<std::uint8_t>(c));
    for (int b = 0; b < 8; ++b)
        s.Put(2 + b, 5, ' ', static_cast<std::uint8_t>(b << 4));
    Line(s, s.Height() - 1, " Alt-X Exit  e Error  s Segfault  t Text ", 0x70);
}

void Body() {
    std::string error;
    auto terminal = OpenTerminal(error);
    if (!terminal) {
        std::fprintf(stderr, "term_probe: %s\n", error.c_str());
        Halt(1);
    }
    TTerminalDriver driver(std::move(terminal));
    TScreenBuffer& s = driver.Screen();
    Draw(s, driver.Mode());
    driver.Flush();
    int count = 0;
    for (;;) {
        TEvent ev;
        if (!driver.PollEvent(ev, 1000)) continue;
        if (ev.What == evNothing) {
            Draw(s, driver.Mode());
        } else if (ev.What == evKeyDown) {
            ++count;
            std::uint16_t code = ev.Key.KeyCode;
            Line(s, 7, "Key " + Hex4(code) + " count " + std::to_string(count));
            if (code == kbAltX) return;
            if (code == 'e' || (code & 0xFF) == 'e') RunError(204);
            if ((code & 0xFF) == 's') std::raise(SIGSEGV);
            if ((code & 0xFF) == 't') {
                TTextScreen& text = TextScreen();
                text.TextColor(Black);
                text.TextBackground(LightGray);
                text.GotoXY(10, 9);
                text.Write("Extraction started:  Record 0");
                text.WriteLn();
            }
        } else if ((ev.What & evMouse) != 0) {
            const char* kind = ev.What == evMouseDown   ? "down"
                               : ev.What == evMouseUp   ? "up"
                               : ev.What == evMouseMove ? "move"
                                                        : "auto";
            // Repeats while a button is held go to a row of their own, so that the row of
            // the last press or release does not depend on how long the test took.
            Line(s, ev.What == evMouseAuto ? 9 : 8,
                 std::string("Mouse ") + kind + " b" + std::to_string(ev.Mouse.Buttons) + " x" +
                     std::to_string(ev.Mouse.Where.X) + " y" + std::to_string(ev.Mouse.Where.Y) +
                     (ev.Mouse.Double ? " double" : ""));
        }
        driver.Flush();
    }
}

} // namespace

int main() {
    InitRuntime();
    return RunProgram(Body);
}
