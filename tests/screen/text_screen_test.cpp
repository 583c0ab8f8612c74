// The text-screen unit over a screen of cells, and its line mode.
#include "screen/text_screen.h"

#include "run_outcome.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace merk::ui {
namespace {

// Rows and columns count from 0 here. The text stops at the right edge, so it can be shorter than
// width, and a cell beyond ASCII comes out as '?'.
std::string RowText(const TScreenBuffer& s, int y, int from = 0, int width = 80) {
    std::string out;
    for (int x = from; x < from + width && x < s.Width(); ++x)
        out.push_back(static_cast<char>(s.At(x, y).Ch < 0x80 ? s.At(x, y).Ch : '?'));
    return out;
}

TEST(TextScreen, WritesAtTheCursorInTheColours) {
    TScreenBuffer s;
    TTextScreen t(s);
    t.TextColor(Black);
    t.TextBackground(LightGray);
    // GotoXY takes column and row from 1, the buffer's At from 0: the 53 blanks start at At(9, 8)
    // and end at At(61, 8), so column 62 keeps its default cell.
    t.GotoXY(10, 9);
    t.Write(std::string(53, ' '));
    t.GotoXY(10, 9);
    t.TextColor(Blue);
    t.Write("Extraction started:  Record 0");
    EXPECT_EQ(t.WhereX(), 39);
    EXPECT_EQ(t.WhereY(), 9);
    EXPECT_EQ(RowText(s, 8, 9, 29), "Extraction started:  Record 0");
    // The background is the high half of the attribute and the text colour the low half: Blue (1)
    // on LightGray (7) is 0x71.
    EXPECT_EQ(s.At(9, 8).Attr, 0x71);
    EXPECT_EQ(s.At(40, 8), (TCell{' ', 0x70}));
    EXPECT_EQ(s.At(61, 8), (TCell{' ', 0x70}));
    EXPECT_EQ(s.At(62, 8), TCell{});
    t.WriteLn();
    EXPECT_EQ(t.WhereX(), 1);
    EXPECT_EQ(t.WhereY(), 10);
}

TEST(TextScreen, ColoursKeepTheOtherHalfOfTheAttribute) {
    TScreenBuffer s;
    TTextScreen t(s);
    t.TextAttr = 0x1E;
    // White + Blink sets the low half and bit 7 but leaves background 1: 0x1E becomes 0x9F.
    // TextBackground then keeps bit 7 (0xCF), while a text colour without Blink clears it (0x42).
    t.TextColor(White + Blink);
    EXPECT_EQ(t.TextAttr, 0x9F);
    t.TextBackground(Red);
    EXPECT_EQ(t.TextAttr, 0xCF);
    t.TextColor(Green);
    EXPECT_EQ(t.TextAttr, 0x42);
}

TEST(TextScreen, PositionsOutsideTheScreenAreIgnored) {
    TScreenBuffer s;
    TTextScreen t(s);
    t.GotoXY(5, 6);
    for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {81, 1}, {1, 26}}) {
        t.GotoXY(x, y);
        EXPECT_EQ(t.WhereX(), 5);
        EXPECT_EQ(t.WhereY(), 6);
    }
    t.GotoXY(80, 25);
    EXPECT_EQ(t.WhereX(), 80);
}

TEST(TextScreen, LineEndAtTheBottomScrollsUp) {
    TScreenBuffer s;
    TTextScreen t(s);
    t.TextAttr = 0x0F;
    t.GotoXY(1, 1);
    t.Write("top");
    t.GotoXY(1, 25);
    t.Write("last");
    // The line end on row 25 moves everything up by one: "last!" lands in buffer row 23, "top" is
    // gone, and the new bottom row is blank in the current attribute.
    t.WriteLn("!");
    EXPECT_EQ(t.WhereY(), 25);
    EXPECT_EQ(t.WhereX(), 1);
    EXPECT_EQ(RowText(s, 23, 0, 5), "last!");
    EXPECT_EQ(RowText(s, 24, 0, 5), "     ");
    EXPECT_EQ(s.At(0, 24).Attr, 0x0F);
    EXPECT_EQ(RowText(s, 0, 0, 3), "   ");
}

TEST(TextScreen, WritingPastTheLastColumnWraps) {
    TScreenBuffer s;
    TTextScreen t(s);
    t.GotoXY(79, 3);
    t.Write("abc");
    EXPECT_EQ(RowText(s, 2, 78, 2), "ab");
    EXPECT_EQ(RowText(s, 3, 0, 1), "c");
    EXPECT_EQ(t.WhereX(), 2);
    EXPECT_EQ(t.WhereY(), 4);
    // The last cell of the screen: the screen scrolls as on a PC.
    t.GotoXY(80, 25);
    // The cursor moves on as soon as the last cell is filled, so the scroll comes with this write
    // and not with the next: 'z' is found one row higher.
    t.Write("z");
    EXPECT_EQ(s.At(79, 23).Ch, 'z');
    EXPECT_EQ(t.WhereY(), 25);
}

TEST(TextScreen, ControlCharacters) {
    TScreenBuffer s;
    TTextScreen t(s);
    int bells = 0;
    t.SetBellHook([&] { ++bells; });
    t.GotoXY(1, 2);
    // A backspace moves without erasing: after "abc" two of them lead to column 2, X replaces b,
    // the carriage return leads to column 1 and Y replaces a.
    t.Write("abc\b\bX\rY\x07\x07\x07");
    EXPECT_EQ(RowText(s, 1, 0, 3), "YXc");
    EXPECT_EQ(bells, 3);
    t.Write("\n");
    EXPECT_EQ(t.WhereY(), 3);
    EXPECT_EQ(t.WhereX(), 2); // a line feed alone keeps the column
    // Code page 437 graphics are ordinary characters, held as the characters they show.
    t.Write("\xFE\x01");
    EXPECT_EQ(s.At(1, 2).Ch, U'■');
    EXPECT_EQ(s.At(2, 2).Ch, U'☺');
}

TEST(TextScreen, ClearScreenAndEndOfLine) {
    TScreenBuffer s;
    TTextScreen t(s);
    int flushes = 0;
    t.SetFlushHook([&] { ++flushes; });
    s.PutText(0, 4, "keep this", 0x07);
    t.TextColor(White);
    t.TextBackground(Black);
    t.GotoXY(6, 5);
    // Column 6 is buffer column 5, the 't' of "this", so clearing includes the cursor's own cell
    // and runs through column 80.
    t.ClrEol();
    EXPECT_EQ(RowText(s, 4, 0, 9), "keep     ");
    EXPECT_EQ(s.At(79, 4).Attr, 0x0F);
    t.ClrScr();
    EXPECT_EQ(t.WhereX(), 1);
    EXPECT_EQ(t.WhereY(), 1);
    EXPECT_EQ(s.At(0, 4), (TCell{' ', 0x0F}));
    // One flush for each of the two clears; moving the cursor and setting colours add none.
    EXPECT_EQ(flushes, 2);
}

// The glyphs in UTF-8, or as their ASCII look-alikes where the locale is not UTF-8.
TEST(TextScreen, LineModeWritesLinesInTheLocalesCharacters) {
    // A copy, because a later setlocale call may overwrite the string returned here. It is put
    // back at the end so that the tests that follow don't run in the "C" locale.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    for (auto [locale, line] : {std::pair{"C.UTF-8", "\n■ Runtime error 200 ≡\a\n"},
                                std::pair{"C", "\n# Runtime error 200 =\a\n"}}) {
        SCOPED_TRACE(locale);
        ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr);
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        TTextScreen t(f);
        t.ClrScr();
        t.TextColor(White);
        t.WriteLn();
        t.Write("\xFE Runtime error 200 \xF0");
        t.Write("\x07");
        t.WriteLn();
        std::rewind(f);
        char buf[128] = {};
        std::size_t n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
        EXPECT_EQ(std::string(buf, n), line);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(TextScreen, LineModeWriteFailureIsRunError101) {
    // On Linux /dev/full opens normally and fails when data reaches it. Stdio buffers a single
    // byte, so the error can only show at this call if Write also flushes.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    TTextScreen t(full);
    EXPECT_RUN_ERROR(t.Write("x"), 101);
    std::fclose(full);
}

TEST(TextScreen, CurrentScreenFallsBackToLines) {
    TScreenBuffer s;
    TTextScreen t(s);
    SetTextScreen(&t);
    EXPECT_EQ(&TextScreen(), &t);
    bool left = false;
    SetLeaveFullScreenHook([&] { left = true; });
    LeaveFullScreen();
    EXPECT_TRUE(left);
    EXPECT_NE(&TextScreen(), &t);
    // The hook refers to the local variable left, so it must be removed before the test returns.
    SetLeaveFullScreenHook({});
}

} // namespace
} // namespace merk::ui
