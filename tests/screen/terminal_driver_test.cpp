// The terminal driver over a recording terminal: flushes, input, modes, mouse.
#include "screen/terminal_driver.h"

#include "recording_terminal.h"
#include "run_outcome.h"
#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace merk::ui {
namespace {

using test::TRecordingTerminal;

struct DriverFixture : ::testing::Test {
    DriverFixture() {
        unsetenv("MERK_TEST_SYNC");
        unsetenv("NO_COLOR");
        unsetenv("ESCDELAY");
    }
    std::unique_ptr<TTerminalDriver> Make(int w = 80, int h = 25, int colors = 16) {
        auto term = std::make_unique<TRecordingTerminal>(w, h, colors);
        T = term.get();
        return std::make_unique<TTerminalDriver>(std::move(term), [this] { return T->Now; });
    }
    TRecordingTerminal* T = nullptr;
};

TEST(ScreenMode, ChosenByColoursAndNoColor) {
    EXPECT_EQ(ChooseScreenMode(16, false), TScreenMode::Color);
    EXPECT_EQ(ChooseScreenMode(8, false), TScreenMode::Color);
    EXPECT_EQ(ChooseScreenMode(256, true), TScreenMode::BlackWhite);
    EXPECT_EQ(ChooseScreenMode(0, false), TScreenMode::Monochrome);
    EXPECT_EQ(ChooseScreenMode(0, true), TScreenMode::Monochrome);
}

TEST(ScreenMode, CellsWithoutColour) {
    struct Case {
        std::uint8_t Attr;
        TScreenMode Mode;
        std::uint8_t Flags;
        char32_t Ch;
    };
    const Case cases[] = {
        {0x1E, TScreenMode::Color, tsColor, U'A'},
        {0x07, TScreenMode::BlackWhite, 0, U'A'},
        {0x0F, TScreenMode::BlackWhite, tsBold, U'A'},
        {0x70, TScreenMode::BlackWhite, tsReverse, U'A'},
        {0x78, TScreenMode::BlackWhite, tsReverse, U'A'},
        {0x08, TScreenMode::BlackWhite, tsDim, U'A'},
        {0x01, TScreenMode::Monochrome, tsUnderline, U'A'},
        {0x09, TScreenMode::Monochrome, tsUnderline | tsBold, U'A'},
        {0x01, TScreenMode::BlackWhite, 0, U'A'},
        {0x00, TScreenMode::Monochrome, 0, U' '},
        {0x77, TScreenMode::BlackWhite, tsReverse, U' '},
        // Hot letters without colours: the blink bit, on either background.
        {0xF0, TScreenMode::BlackWhite, tsReverse | tsUnderline, U'A'},
        {0x87, TScreenMode::Monochrome, tsUnderline, U'A'},
        {0xF0, TScreenMode::Color, tsColor, U'A'},
    };
    for (const Case& c : cases) {
        TTermCell t = ToTermCell(TCell{'A', c.Attr}, c.Mode);
        EXPECT_EQ(t.Flags, c.Flags) << std::hex << int(c.Attr);
        EXPECT_EQ(t.Ch, c.Ch) << std::hex << int(c.Attr);
    }
    TTermCell colour = ToTermCell(TCell{U'╔', 0x9E}, TScreenMode::Color);
    EXPECT_EQ(colour.Ch, U'╔');
    EXPECT_EQ(colour.Fg, 14);
    EXPECT_EQ(colour.Bg, 1); // the blink bit is no colour
}

TEST_F(DriverFixture, FlushWritesOnlyChangedCells) {
    auto d = Make();
    d->FlushNow();
    EXPECT_EQ(T->CellsWritten, 80 * 25);
    T->CellsWritten = 0;
    T->Now += 100;
    d->Screen().Put(5, 3, 'x', 0x1F);
    d->Flush();
    EXPECT_EQ(T->CellsWritten, 1);
    EXPECT_EQ(T->At(5, 3).Ch, U'x');
    EXPECT_EQ(T->At(5, 3).Bg, 1);
    // Nothing changed: no output at all.
    int flushes = T->Flushes;
    T->Now += 100;
    d->Flush();
    EXPECT_EQ(T->Flushes, flushes);
}

TEST_F(DriverFixture, FlushesAtMostSixtyTimesASecond) {
    auto d = Make();
    d->FlushNow();
    int flushes = T->Flushes;
    d->Screen().Put(0, 0, 'a', 0x07);
    d->Flush(); // too soon after the last one: put off
    EXPECT_EQ(T->Flushes, flushes);
    TEvent ev;
    EXPECT_FALSE(d->PollEvent(ev, 100)); // done before the program waits for input
    EXPECT_EQ(T->Flushes, flushes + 1);
    EXPECT_EQ(T->At(0, 0).Ch, U'a');
    d->Screen().Put(1, 0, 'b', 0x07);
    d->FlushNow(); // forced
    EXPECT_EQ(T->Flushes, flushes + 2);
}

TEST_F(DriverFixture, CursorFollowsTheScreen) {
    auto d = Make();
    d->Screen().CursorVisible = true;
    d->Screen().CursorX = 12;
    d->Screen().CursorY = 4;
    d->FlushNow();
    EXPECT_EQ(T->Shape, TCursorShape::Underline);
    EXPECT_EQ(T->CursorX, 12);
    d->Screen().CursorBlock = true;
    T->Now += 100;
    d->Flush();
    EXPECT_EQ(T->Shape, TCursorShape::Block);
}

TEST_F(DriverFixture, KeysAcrossReadsAndTheEscWait) {
    auto d = Make();
    T->Script = {{TTermInput::Data, "\x1b[", 0},
                 {TTermInput::Data, "A", 5},
                 {TTermInput::Data, "\x1b", 10},
                 {TTermInput::Data, "q", 300}};
    TEvent ev;
    ASSERT_TRUE(d->PollEvent(ev, 1000));
    EXPECT_EQ(ev.Key.KeyCode, kbUp);
    std::int64_t before = T->Now;
    ASSERT_TRUE(d->PollEvent(ev, 1000));
    EXPECT_EQ(ev.Key.KeyCode, kbEsc);
    EXPECT_EQ(T->Now - before, 10 + kEscDelayMs); // waited for a sequence, not longer
    ASSERT_TRUE(d->PollEvent(ev, 1000));
    EXPECT_EQ(ev.Key.KeyCode, 0x1071);
}

TEST_F(DriverFixture, AltFromEscAndLetterInOneRead) {
    auto d = Make();
    T->Script = {{TTermInput::Data, "\x1bxa", 0}};
    TEvent ev;
    ASSERT_TRUE(d->PollEvent(ev, 0));
    EXPECT_EQ(ev.Key.KeyCode, kbAltX);
    ASSERT_TRUE(d->PollEvent(ev, 0));
    EXPECT_EQ(ev.Key.KeyCode, 0x1E61);
    EXPECT_FALSE(d->PollEvent(ev, 0));
}

// Dropped input is all the input there was: a lone Esc just read, which would still wait for
// the rest of a sequence, goes too, and counts as used.
TEST_F(DriverFixture, DroppedInputTakesALoneEscToo) {
    setenv("MERK_TEST_SYNC", "1", 1);
    auto d = Make();
    T->Script = {{TTermInput::Data, "x\x1b", 0}, {TTermInput::Data, "q", 1}};
    d->DropInput();
    TEvent ev;
    ASSERT_TRUE(d->PollEvent(ev, 1000));
    EXPECT_EQ(ev.Key.KeyCode, 0x1071); // q, not Alt-Q
    EXPECT_FALSE(d->PollEvent(ev, 100));
    ASSERT_FALSE(T->Controls.empty());
    EXPECT_EQ(T->Controls.back(), "\x1b]7770;sync;3\x07");
    unsetenv("MERK_TEST_SYNC");
}

TEST_F(DriverFixture, WaitsNoLongerThanAsked) {
    auto d = Make();
    TEvent ev;
    std::int64_t before = T->Now;
    EXPECT_FALSE(d->PollEvent(ev, 250));
    EXPECT_EQ(T->Now - before, 250);
    EXPECT_FALSE(d->PollEvent(ev, 0));
    EXPECT_EQ(T->Now - before, 250);
}

TEST_F(DriverFixture, ResizeGivesAnEmptyEventAndANewScreen) {
    auto d = Make();
    T->NextW = 100;
    T->NextH = 30;
    T->Script = {{TTermInput::Resized, "", 0}};
    TEvent ev;
    ev.What = evKeyDown;
    ASSERT_TRUE(d->PollEvent(ev, 100));
    EXPECT_EQ(ev.What, evNothing);
    EXPECT_EQ(d->Screen().Width(), 100);
    EXPECT_EQ(d->Screen().Height(), 30);
    // Smaller than 80 x 24: the screen keeps the least size the program needs.
    T->NextW = 70;
    T->NextH = 20;
    T->Script = {{TTermInput::Resized, "", 0}};
    ASSERT_TRUE(d->PollEvent(ev, 100));
    EXPECT_EQ(d->Screen().Width(), 80);
    EXPECT_EQ(d->Screen().Height(), 24);
}

// A terminal below 80 x 24 shows one line that says so, whatever the program draws; large
// enough again, it gets the whole screen, with what was drawn meanwhile.
TEST_F(DriverFixture, SizeNoticeWhileTheTerminalIsTooSmall) {
    auto d = Make();
    d->Screen().Put(3, 23, 'S', 0x70);
    d->FlushNow();
    auto rowText = [&](int y) {
        std::string s;
        for (int x = 0; x < T->W; ++x)
            s += static_cast<char>(T->At(x, y).Ch);
        return s;
    };
    TEvent ev;
    for (auto [w, h] : {std::pair{70, 30}, std::pair{100, 23}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        T->NextW = w;
        T->NextH = h;
        T->Script = {{TTermInput::Resized, "", 0}};
        ASSERT_TRUE(d->PollEvent(ev, 100));
        d->Screen().Put(5, 5, 'x', 0x1F);
        T->Now += 100;
        d->Flush();
        std::string notice = TTerminalDriver::kSizeNotice;
        notice.resize(static_cast<std::size_t>(w), ' ');
        EXPECT_EQ(rowText(0), notice);
        for (int y = 1; y < h; ++y)
            EXPECT_EQ(rowText(y), std::string(static_cast<std::size_t>(w), ' ')) << y;
        // Nothing more is written while nothing changes; the wait does not spin.
        const long written = T->CellsWritten;
        EXPECT_FALSE(d->PollEvent(ev, 100));
        EXPECT_EQ(T->CellsWritten, written);
        // Keys and clicks behind the notice go nowhere.
        T->Script = {{TTermInput::Data, "q\r\x1b[<0;3;4M\x1b[<0;3;4m\x1b", 0}};
        EXPECT_FALSE(d->PollEvent(ev, 1000));
        EXPECT_TRUE(T->Script.empty());
    }
    T->NextW = 80;
    T->NextH = 25;
    T->Script = {{TTermInput::Resized, "", 0}};
    ASSERT_TRUE(d->PollEvent(ev, 100));
    T->CellsWritten = 0;
    d->FlushNow();
    EXPECT_EQ(T->CellsWritten, 80 * 25);
    EXPECT_EQ(T->At(5, 5).Ch, U'x');
    EXPECT_EQ(T->At(3, 23).Ch, U'S');
    EXPECT_EQ(T->At(0, 0).Ch, U' ');
}

// A wide character goes out with the cell it covers; a half whose other half was drawn
// over goes out as a blank, never as half a character.
TEST_F(DriverFixture, WideCharactersGoOutWhole) {
    auto d = Make();
    d->FlushNow();
    d->Screen().Put(10, 3, TCell{U'日', 0x1F});
    d->Screen().Put(11, 3, TCell{kWideTail, 0x1F});
    d->FlushNow();
    EXPECT_EQ(T->At(10, 3).Ch, U'日');
    EXPECT_EQ(T->At(11, 3).Ch, kWideTail);
    d->Screen().ClearDamage();
    d->Screen().Put(11, 3, TCell{U'x', 0x1F}); // only the covered cell changes
    T->CellsWritten = 0;
    d->FlushNow();
    EXPECT_EQ(T->CellsWritten, 2);
    EXPECT_EQ(T->At(10, 3).Ch, U' ');
    EXPECT_EQ(T->At(11, 3).Ch, U'x');
    d->Screen().Put(20, 3, TCell{U'語', 0x1F});
    d->Screen().Put(21, 3, TCell{kWideTail, 0x1F});
    d->FlushNow();
    d->Screen().Put(20, 3, TCell{U'y', 0x1F}); // the character itself is drawn over
    d->FlushNow();
    EXPECT_EQ(T->At(20, 3).Ch, U'y');
    EXPECT_EQ(T->At(21, 3).Ch, U' ');
}

TEST_F(DriverFixture, MouseThroughTheDriver) {
    auto d = Make();
    T->Script = {{TTermInput::Data, "\x1b[<0;3;4M", 0}};
    TEvent ev;
    ASSERT_TRUE(d->PollEvent(ev, 1000));
    EXPECT_EQ(ev.What, evMouseDown);
    EXPECT_EQ(ev.Mouse.Buttons, mbLeftButton);
    EXPECT_EQ(ev.Mouse.Where, (TPoint{2, 3}));
    // Held down with no input: repeats for scroll bars and the like.
    ASSERT_TRUE(d->PollEvent(ev, 1000));
    EXPECT_EQ(ev.What, evMouseAuto);
    EXPECT_EQ(ev.Mouse.Where, (TPoint{2, 3}));
    T->Script = {{TTermInput::Data, "\x1b[<0;3;4m", 0}};
    ASSERT_TRUE(d->PollEvent(ev, 1000));
    EXPECT_EQ(ev.What, evMouseUp);
    std::int64_t before = T->Now;
    EXPECT_FALSE(d->PollEvent(ev, 1000));
    EXPECT_EQ(T->Now - before, 1000);
    // A step of the wheel comes through as one event.
    T->Script = {{TTermInput::Data, "\x1b[<65;3;4M", 0}};
    ASSERT_TRUE(d->PollEvent(ev, 1000));
    EXPECT_EQ(ev.What, evMouseWheel);
    EXPECT_EQ(ev.Mouse.Wheel, 1);
    EXPECT_EQ(ev.Mouse.Where, (TPoint{2, 3}));
}

TEST(MouseTracker, DoubleClicksButtonsAndRepeats) {
    TMouseTracker m;
    auto report = [&](std::uint16_t what, std::uint8_t buttons, TPoint where, std::int64_t now) {
        TEvent ev;
        ev.What = what;
        ev.Mouse.Buttons = buttons;
        ev.Mouse.Where = where;
        bool ok = m.Apply(ev, now);
        EXPECT_TRUE(ok);
        return ev;
    };
    TEvent e = report(evMouseDown, mbLeftButton, {5, 5}, 1000);
    EXPECT_FALSE(e.Mouse.Double);
    EXPECT_EQ(m.NextAutoMs(), 1000 + TMouseTracker::kAutoDelayMs);
    report(evMouseUp, mbLeftButton, {5, 5}, 1050);
    EXPECT_FALSE(m.Held());
    EXPECT_TRUE(report(evMouseDown, mbLeftButton, {5, 5}, 1300).Mouse.Double);
    report(evMouseUp, mbLeftButton, {5, 5}, 1350);
    EXPECT_FALSE(report(evMouseDown, mbLeftButton, {5, 5}, 1500).Mouse.Double); // a third
    report(evMouseUp, mbLeftButton, {5, 5}, 1550);
    EXPECT_FALSE(report(evMouseDown, mbLeftButton, {6, 5}, 1600).Mouse.Double); // moved
    report(evMouseUp, mbLeftButton, {6, 5}, 1650);
    EXPECT_FALSE(report(evMouseDown, mbLeftButton, {6, 5}, 2200).Mouse.Double); // too late
    // The right button pressed while the left is held: both, as a combination.
    TEvent both = report(evMouseDown, mbRightButton, {6, 5}, 2300);
    EXPECT_EQ(both.What, evMouseDown);
    EXPECT_EQ(both.Mouse.Buttons, mbLeftButton | mbRightButton);
    TEvent partly = report(evMouseUp, mbRightButton, {6, 5}, 2400);
    EXPECT_EQ(partly.What, evMouseMove);
    EXPECT_EQ(partly.Mouse.Buttons, mbLeftButton);
    TEvent repeat = m.Auto(2500);
    EXPECT_EQ(repeat.What, evMouseAuto);
    EXPECT_EQ(m.NextAutoMs(), 2500 + TMouseTracker::kAutoRepeatMs);
    TEvent up = report(evMouseUp, 0, {6, 5}, 2600);
    EXPECT_EQ(up.What, evMouseUp);
    EXPECT_EQ(up.Mouse.Buttons, 0);
    EXPECT_FALSE(m.Held());
}

TEST_F(DriverFixture, SyncMarkerWhenIdleAndFlushed) {
    setenv("MERK_TEST_SYNC", "1", 1);
    auto d = Make();
    d->Screen().Put(0, 0, 'a', 0x07);
    T->Script = {{TTermInput::Data, "ab", 0}};
    TEvent ev;
    ASSERT_TRUE(d->PollEvent(ev, 100));
    ASSERT_EQ(T->Controls.size(), 1u); // the first screen, before any input
    EXPECT_EQ(T->Controls[0], "\x1b]7770;sync;0\x07");
    ASSERT_TRUE(d->PollEvent(ev, 100)); // the second key was there: no marker between
    EXPECT_EQ(T->Controls.size(), 1u);
    EXPECT_FALSE(d->PollEvent(ev, 100));
    ASSERT_EQ(T->Controls.size(), 2u);
    EXPECT_EQ(T->Controls[1], "\x1b]7770;sync;2\x07");
    EXPECT_FALSE(d->PollEvent(ev, 100)); // nothing new: no further marker
    EXPECT_EQ(T->Controls.size(), 2u);
    unsetenv("MERK_TEST_SYNC");
}

TEST_F(DriverFixture, NoColorChoosesBlackAndWhite) {
    setenv("NO_COLOR", "1", 1);
    auto d = Make();
    EXPECT_EQ(d->Mode(), TScreenMode::BlackWhite);
    unsetenv("NO_COLOR");
    EXPECT_EQ(Make(80, 25, 0)->Mode(), TScreenMode::Monochrome);
    EXPECT_EQ(Make(80, 25, 8)->Mode(), TScreenMode::Color);
}

TEST_F(DriverFixture, LostInputEndsAsUserBreak) {
    test::TRunOutcome out = test::RunAsProgram([&] {
        auto d = Make();
        T->Script = {{TTermInput::Closed, "", 0}};
        RequestBreak(); // what the terminal does when its input is gone
        TEvent ev;
        d->PollEvent(ev, 1000);
    });
    EXPECT_TRUE(out.Ended);
    EXPECT_EQ(out.Status, 255);
}

TEST_F(DriverFixture, TextScreenIsTheDriversWhileItLives) {
    {
        auto d = Make();
        EXPECT_EQ(&TextScreen(), &d->Text());
        TextScreen().GotoXY(3, 2);
        TextScreen().Write("hi\x07");
        EXPECT_EQ(d->Screen().At(2, 1).Ch, 'h');
        EXPECT_EQ(T->Beeps, 1);
        EXPECT_EQ(T->At(2, 1).Ch, U'h'); // the write was flushed
        LeaveFullScreen();
        EXPECT_TRUE(T->Ended);
    }
    auto d = Make();
    TTextScreen* own = &d->Text();
    EXPECT_EQ(&TextScreen(), own);
    d.reset();
    EXPECT_NE(&TextScreen(), own);
}

} // namespace
} // namespace merk::ui
