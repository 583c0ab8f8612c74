// Events of the framework: mouse, keyboard, commands and broadcasts, with the classic codes.
#pragma once

#include <cstdint>

namespace merk::ui {

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

// Event kinds (TEvent::What).
enum : std::uint16_t {
    evNothing = 0x0000,
    evMouseDown = 0x0001,
    evMouseUp = 0x0002,
    evMouseMove = 0x0004,
    evMouseAuto = 0x0008,
    evKeyDown = 0x0010,
    evMouseWheel = 0x0020, // a step of the scroll wheel (TMouseEvent::Wheel)
    evCommand = 0x0100,
    evBroadcast = 0x0200,
    evMouse = 0x002F,
    evKeyboard = 0x0010,
    evMessage = 0xFF00,
};

// Lines a list or a text scrolls for one step of the scroll wheel.
constexpr int kWheelLines = 3;

// Mouse buttons (TMouseEvent::Buttons).
enum : std::uint8_t {
    mbLeftButton = 0x01,
    mbRightButton = 0x02,
    mbMiddleButton = 0x04,
};

// Key codes: scan code in the high byte, character in the low byte, as the PC BIOS gives them.
enum : std::uint16_t {
    kbNoKey = 0x0000,
    kbEsc = 0x011B,
    kbBack = 0x0E08,
    kbTab = 0x0F09,
    kbShiftTab = 0x0F00,
    kbEnter = 0x1C0D,
    kbCtrlEnter = 0x1C0A,
    kbSpace = 0x3920,
    kbF1 = 0x3B00,
    kbF2 = 0x3C00,
    kbF3 = 0x3D00,
    kbF4 = 0x3E00,
    kbF5 = 0x3F00,
    kbF6 = 0x4000,
    kbF7 = 0x4100,
    kbF8 = 0x4200,
    kbF9 = 0x4300,
    kbF10 = 0x4400,
    kbHome = 0x4700,
    kbUp = 0x4800,
    kbPgUp = 0x4900,
    kbLeft = 0x4B00,
    kbRight = 0x4D00,
    kbEnd = 0x4F00,
    kbDown = 0x5000,
    kbPgDn = 0x5100,
    kbIns = 0x5200,
    kbDel = 0x5300,
    kbShiftF1 = 0x5400,
    kbCtrlF1 = 0x5E00,
    kbAltF1 = 0x6800,
    kbAltF3 = 0x6A00,
    kbCtrlLeft = 0x7300,
    kbCtrlRight = 0x7400,
    kbCtrlEnd = 0x7500,
    kbCtrlPgDn = 0x7600,
    kbCtrlHome = 0x7700,
    kbCtrlPgUp = 0x8400,
    kbAltSpace = 0x0200,
    kbCtrlIns = 0x0400,
    kbShiftIns = 0x0500,
    kbCtrlDel = 0x0600,
    kbShiftDel = 0x0700,
    kbAltQ = 0x1000,
    kbAltW = 0x1100,
    kbAltE = 0x1200,
    kbAltR = 0x1300,
    kbAltT = 0x1400,
    kbAltY = 0x1500,
    kbAltU = 0x1600,
    kbAltI = 0x1700,
    kbAltO = 0x1800,
    kbAltP = 0x1900,
    kbAltA = 0x1E00,
    kbAltS = 0x1F00,
    kbAltD = 0x2000,
    kbAltF = 0x2100,
    kbAltG = 0x2200,
    kbAltH = 0x2300,
    kbAltJ = 0x2400,
    kbAltK = 0x2500,
    kbAltL = 0x2600,
    kbAltZ = 0x2C00,
    kbAltX = 0x2D00,
    kbAltC = 0x2E00,
    kbAltV = 0x2F00,
    kbAltB = 0x3000,
    kbAltN = 0x3100,
    kbAltM = 0x3200,
    // A typed character that code page 437 lacks (TKeyEvent::Text holds it).
    kbCharOnly = 0xFE00,
};

struct TMouseEvent {
    std::uint8_t Buttons = 0; // mbLeftButton | mbRightButton | ...
    bool Double = false;      // a double click
    TPoint Where;             // screen coordinates, from 0
    int Wheel = 0;            // evMouseWheel: -1 up (away from the user), 1 down
};

struct TKeyEvent {
    std::uint16_t KeyCode = kbNoKey;
    // The character typed, when it is not ASCII (its code page 437 byte, if any, is the key
    // code's character): names of files are typed as their characters.
    char32_t Text = 0;
    std::uint8_t CharCode() const { return static_cast<std::uint8_t>(KeyCode & 0xFF); }
    std::uint8_t ScanCode() const { return static_cast<std::uint8_t>(KeyCode >> 8); }
};

struct TMessageEvent {
    std::uint16_t Command = 0;
    void* InfoPtr = nullptr;
};

struct TEvent {
    std::uint16_t What = evNothing;
    TMouseEvent Mouse;
    TKeyEvent Key;
    TMessageEvent Message;
};

// Returns the Alt-letter key code for 'A'..'Z' / 'a'..'z' (0 for anything else), and back.
std::uint16_t GetAltCode(char letter);
char GetAltChar(std::uint16_t keyCode);

} // namespace merk::ui
