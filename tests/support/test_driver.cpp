// The test driver: in-memory screen and scripted input.
#include "test_driver.h"

#include "screen/cp437.h"

namespace merk::ui {

// Plays a queue of scripted items to the program and lets a test read the screen that results. The
// scripting methods only append to Script_; PollEvent alone takes items off its front, so nothing
// scripted happens until the program polls. The timeout of a poll decides how far the queue may
// advance: with timeout 0 it stops before an idle period or an action and leaves that item queued.
// The reading methods look at the cells of Screen_ as they stand, flushed or not.
TTestDriver::TTestDriver(int width, int height, TScreenMode mode)
    : Screen_(width, height), Mode_(mode) {}

bool TTestDriver::PollEvent(TEvent& ev, int timeoutMs) {
    // A negative timeout also counts as a poll that may wait below, but is not recorded here.
    if (timeoutMs > 0) LastWaitMs = timeoutMs;
    for (;;) {
        if (Script_.empty()) {
            if (timeoutMs == 0) return false;
            throw TScriptExhausted();
        }
        TItem& item = Script_.front();
        switch (item.Kind) {
        case TItem::TKind::Event:
            ev = item.Ev;
            Script_.pop_front();
            return true;
        case TItem::TKind::Resize:
            Screen_.Resize(item.Width, item.Height);
            Script_.pop_front();
            // A resize is handed over as a blank event with the result true, so even a poll with
            // timeout 0 takes it.
            ev = TEvent{};
            return true;
        case TItem::TKind::Idle:
            if (timeoutMs == 0) return false;
            Script_.pop_front();
            ++IdlePeriods;
            return false;
        case TItem::TKind::Action: {
            if (timeoutMs == 0) return false;
            // Taken out of the queue before it runs: an action may script more input or make the
            // program poll again, and would otherwise meet itself at the front.
            std::function<void()> action = std::move(item.Action);
            Script_.pop_front();
            action();
            // Leaves the switch only; the loop goes on with the next item in the same poll.
            break;
        }
        }
    }
}

void TTestDriver::Flush() {
    ++Flushes;
    Screen_.ClearDamage();
}

void TTestDriver::Event(const TEvent& ev) {
    TItem item(TItem::TKind::Event);
    item.Ev = ev;
    Script_.push_back(std::move(item));
}

void TTestDriver::Key(std::uint16_t keyCode) {
    TEvent e;
    e.What = evKeyDown;
    e.Key.KeyCode = keyCode;
    Event(e);
}

void TTestDriver::Keys(std::initializer_list<std::uint16_t> keyCodes) {
    for (auto k : keyCodes)
        Key(k);
}

void TTestDriver::Type(std::string_view text) {
    // Where char is signed, byte 0x84 would widen to key code 0xFF84 without the cast; with it the
    // code is 0x0084.
    for (char c : text)
        Key(static_cast<std::uint8_t>(c));
}

void TTestDriver::MouseDown(int x, int y, std::uint8_t buttons, bool isDouble) {
    TEvent e;
    e.What = evMouseDown;
    e.Mouse.Buttons = buttons;
    e.Mouse.Double = isDouble;
    e.Mouse.Where = TPoint{x, y};
    Event(e);
}

void TTestDriver::MouseUp(int x, int y) {
    TEvent e;
    e.What = evMouseUp;
    e.Mouse.Where = TPoint{x, y};
    Event(e);
}

void TTestDriver::MouseMove(int x, int y, std::uint8_t buttons) {
    TEvent e;
    e.What = evMouseMove;
    e.Mouse.Buttons = buttons;
    e.Mouse.Where = TPoint{x, y};
    Event(e);
}

void TTestDriver::Wheel(int x, int y, int step) {
    TEvent e;
    e.What = evMouseWheel;
    e.Mouse.Wheel = step;
    e.Mouse.Where = TPoint{x, y};
    Event(e);
}

void TTestDriver::Click(int x, int y) {
    MouseDown(x, y);
    MouseUp(x, y);
}

void TTestDriver::Idle(int periods) {
    for (int i = 0; i < periods; ++i)
        Script_.emplace_back(TItem::TKind::Idle);
}

void TTestDriver::Resize(int width, int height) {
    TItem item(TItem::TKind::Resize);
    item.Width = width;
    item.Height = height;
    Script_.push_back(std::move(item));
}

void TTestDriver::Then(std::function<void()> action) {
    TItem item(TItem::TKind::Action);
    item.Action = std::move(action);
    Script_.push_back(std::move(item));
}

std::string TTestDriver::Text(int x, int y, int width) const {
    std::string text;
    for (int i = 0; i < width; ++i) {
        const char32_t ch = Screen_.At(x + i, y).Ch;
        if (ch != kWideTail) AppendUtf8(text, ch);
    }
    return text;
}

std::uint8_t TTestDriver::Char(int x, int y) const {
    std::uint8_t byte = '?';
    UnicodeToCp437(Screen_.At(x, y).Ch, byte);
    return byte;
}

std::string TTestDriver::Line(int y) const {
    return Text(0, y, Screen_.Width());
}

} // namespace merk::ui
