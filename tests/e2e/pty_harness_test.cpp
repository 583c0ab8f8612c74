// The harness and the terminal driver together: a small program in a pseudo-terminal.
#include "pty_harness.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace merk::test {
namespace {

// Tests the output filter alone on fixed byte strings, then runs the TERM_PROBE program in the
// harness and checks what its screen shows. Most probe tests follow one path: start, wait for the
// first sync marker, send input or a signal, wait for the effect, then read cells or the exit
// status. The wait before each reading matters, because a query takes in only the output that has
// already arrived. Tests that end the program wait for its exit before they check that the
// terminal was given back.
TPtyOptions WithTerm(const std::string& term) {
    TPtyOptions o;
    o.Term = term;
    return o;
}

// The terminal is given back: primary screen, no mouse reports, a visible cursor.
void ExpectRestored(TPtyProgram& p) {
    EXPECT_FALSE(p.AltScreen());
    EXPECT_FALSE(p.MouseReporting());
    EXPECT_TRUE(p.CursorVisible());
}

// Each case gives the reads one by one and compares the joined output, so it checks that a cut
// sequence comes out whole, not which call returns it. In the case cut after "?10", the first call
// returns just "x" and the rest comes with the second.
TEST(OutputFilter, SplitsPrivateModesAndTakesOutMarkers) {
    struct Case {
        std::vector<std::string> Reads;
        std::string Out;
        std::uint64_t Acknowledged;
    };
    const Case cases[] = {
        {{"\x1b[?1000;1006h"}, "\x1b[?1000h\x1b[?1006h", 0},
        {{"a\x1b[?1049;1;2l"}, "a\x1b[?1049l\x1b[?1l\x1b[?2l", 0},
        {{"\x1b[?25l"}, "\x1b[?25l", 0},
        {{"x\x1b[?10", "00;1006hy"}, "x\x1b[?1000h\x1b[?1006hy", 0},
        {{"ab\x1b", "[31m"}, "ab\x1b[31m", 0},
        {{"\x1b[1;3", "1m"}, "\x1b[1;31m", 0},
        {{"q\x1b]7770;sync;12\x07r"}, "qr", 12},
        {{"\x1b]7770;sy", "nc;7\x07"}, "", 7},
        {{"\x1b]0;title\x07"}, "\x1b]0;title\x07", 0},
        // Leaving the alternate screen keeps the cursor's visibility, as a terminal does.
        {{"\x1b[?25l\x1b"
          "7\x1b"
          "8\x1b[?25h\x1b[?1049l"},
         "\x1b[?25l\x1b"
         "7\x1b"
         "8\x1b[?25h\x1b[?1049l\x1b[?25h",
         0},
    };
    for (const Case& c : cases) {
        // A new filter for each case, so that held bytes, the cursor state and the last marker do
        // not carry over.
        TOutputFilter f;
        std::string out;
        for (const std::string& r : c.Reads)
            out += f.Feed(r);
        EXPECT_EQ(out, c.Out) << c.Reads[0];
        EXPECT_EQ(f.Acknowledged, c.Acknowledged) << c.Reads[0];
    }
}

// A replay reads the row after each mark and at the end, from the first byte on: what the
// alternate screen showed, the program's markers taken out.
TEST(ReplayText, ShowsTheRowAfterEachMarkAndAtTheEnd) {
    const std::string mark = "\x1b(B\x1b[m";
    const std::string out = "\x1b[?1049h\x1b[3;5Hab" + mark + "\x1b[3;6H\x1b]7770;sync;1\x07Z" +
                            mark + "\x1b[3;5H\x1b[1mq\x1b[?1049l";
    using TRows = std::vector<std::string>;
    EXPECT_EQ(ReplayText(out, mark, 4, 2, 3), (TRows{"ab ", "aZ ", "   "}));
    EXPECT_EQ(ReplayText(out.substr(0, out.size() - 8), mark, 4, 2, 3),
              (TRows{"ab ", "aZ ", "qZ "}));
    EXPECT_EQ(ReplayText(out, "no such mark", 3, 2, 4), (TRows{"    "}));
    // A row beyond a narrower screen's edge gives only the cells there are.
    EXPECT_EQ(ReplayText(out, mark, 4, 2, 9, 7, 5), (TRows{"ab ", "aZ ", "   "}));
}

TEST(PtyProbe, DrawsGlyphsAndColours) {
    TPtyProgram p(TERM_PROBE);
    ASSERT_TRUE(p.Started());
    // Nothing has been sent yet, so this waits for the program's first marker, that is, until the
    // first screen is complete.
    ASSERT_TRUE(p.WaitForSync());
    EXPECT_EQ(p.Text(0, 0, 23), "Probe ready color 80x25");
    EXPECT_TRUE(p.AltScreen());
    EXPECT_TRUE(p.MouseReporting());
    // The width counts cells, not bytes: four cells here, twelve bytes of UTF-8.
    EXPECT_EQ(p.Text(2, 2, 4), "╔══╗");
    EXPECT_NE(p.Row(2).find("☺☻♥♦►◄▲▼⌂ ░▒▓█ ¢£ß■"), std::string::npos) << p.Row(2);
    TPtyCell box = p.Cell(2, 2);
    EXPECT_EQ(box.Text, "╔");
    // PC numbers: yellow 14 reaches the emulator as ANSI 11, and blue 1 as ANSI 4.
    EXPECT_EQ(box.Fg, 14);
    EXPECT_EQ(box.Bg, 1);
    // Row 4 holds one cell for each foreground colour, with colour c in column 2 + c; row 5 does
    // the same for the eight backgrounds.
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(p.Cell(2 + c, 4).Fg, c) << "colour " << c;
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(p.Cell(2 + b, 5).Bg, b) << "background " << b;
    EXPECT_EQ(p.Cell(40, 12).Text, "░");
    EXPECT_EQ(p.Cell(40, 12).Bg, 7);
    p.Send(keys::Alt('x'));
    EXPECT_EQ(p.WaitForExit(), 0);
    ExpectRestored(p);
}

// Sends one key at a time and reads back the code and the running count that the probe prints in
// row 7. The count shows that each byte string arrives as exactly one key, even ä, which is two
// bytes.
TEST(PtyProbe, EchoesKeys) {
    TPtyProgram p(TERM_PROBE);
    ASSERT_TRUE(p.WaitForSync());
    struct Case {
        std::string Bytes;
        const char* Code;
    };
    const Case cases[] = {
        {std::string(keys::kEnter), "1C0D"},
        {std::string(keys::kTab), "0F09"},
        {std::string(keys::kShiftTab), "0F00"},
        {std::string(keys::F1), "3B00"},
        {std::string(keys::kF10), "4400"},
        {std::string(keys::kAltF3), "6A00"},
        {std::string(keys::kUp), "4800"},
        {std::string(keys::kPgDn), "5100"},
        {std::string(keys::kEsc), "011B"},
        {"a", "1E61"},
        {keys::Alt('q'), "1000"},
        {"\xC3\xA4", "0084"},
    };
    int count = 0;
    for (const Case& c : cases) {
        p.Send(c.Bytes);
        ASSERT_TRUE(p.WaitForSync()) << c.Code;
        ++count;
        std::string want = std::string("Key ") + c.Code + " count " + std::to_string(count);
        // One more cell than the text is compared and must be blank, so leftovers of a longer line
        // would be noticed. "Key 1C0D count 1" has 16 characters, so 17 cells are read.
        EXPECT_EQ(p.Text(0, 7, static_cast<int>(want.size()) + 1), want + " ");
    }
}

TEST(PtyProbe, ReportsMouseButtonsAndDoubleClicks) {
    TPtyProgram p(TERM_PROBE);
    ASSERT_TRUE(p.WaitForSync());
    auto mouseRow = [&] {
        std::string row = p.Row(8);
        return row.substr(0, row.find_last_not_of(' ') + 1);
    };
    ASSERT_TRUE(p.MouseDown(20, 12));
    ASSERT_TRUE(p.WaitForSync());
    EXPECT_EQ(mouseRow(), "Mouse down b1 x20 y12");
    ASSERT_TRUE(p.MouseUp(20, 12));
    ASSERT_TRUE(p.WaitForSync());
    EXPECT_EQ(mouseRow(), "Mouse up b0 x20 y12");
    // Two clicks sent together, well within the double-click time on any machine; the first
    // is no double of the click elsewhere before it.
    ASSERT_TRUE(p.Click(10, 12));
    ASSERT_TRUE(p.MouseDown(10, 12));
    ASSERT_TRUE(p.WaitForSync());
    EXPECT_EQ(mouseRow(), "Mouse down b1 x10 y12 double");
    ASSERT_TRUE(p.MouseUp(10, 12));
    // The right button, and the right one pressed while the left is held.
    ASSERT_TRUE(p.MouseDown(30, 3, 2));
    ASSERT_TRUE(p.WaitForSync());
    EXPECT_EQ(mouseRow(), "Mouse down b2 x30 y3");
    ASSERT_TRUE(p.MouseUp(30, 3, 2));
    ASSERT_TRUE(p.MouseDown(50, 4, 0));
    ASSERT_TRUE(p.MouseDown(50, 4, 2));
    ASSERT_TRUE(p.WaitForSync());
    EXPECT_EQ(mouseRow(), "Mouse down b3 x50 y4");
    ASSERT_TRUE(p.MouseMove(51, 5, 0));
    ASSERT_TRUE(p.WaitForSync());
    EXPECT_EQ(mouseRow(), "Mouse move b3 x51 y5");
}

TEST(PtyProbe, TextScreenWritesAtTheCursor) {
    TPtyProgram p(TERM_PROBE);
    ASSERT_TRUE(p.WaitForSync());
    p.Send("t");
    ASSERT_TRUE(p.WaitForText("Extraction started:  Record 0"));
    // The text starts in column 9 of row 8 and is 29 cells long, which pins the place as well as
    // the words.
    EXPECT_EQ(p.Text(9, 8, 29), "Extraction started:  Record 0");
    TPtyCell c = p.Cell(9, 8);
    EXPECT_EQ(c.Fg, 0);
    EXPECT_EQ(c.Bg, 7);
}

// Every way out leaves the terminal as the shell had it.
TEST(PtyProbe, RunErrorRestoresTheTerminal) {
    TPtyProgram p(TERM_PROBE);
    ASSERT_TRUE(p.WaitForSync());
    p.Send("e");
    // The exit comes first: the message checked below must be on the screen that remains after the
    // terminal is restored.
    EXPECT_EQ(p.WaitForExit(), 1);
    ExpectRestored(p);
    EXPECT_TRUE(p.WaitForText("Runtime error 204 at")) << p.Screen();
}

// Starts a new probe for each signal and compares the line modes before and after, besides the
// screen state.
TEST(PtyProbe, SignalsRestoreTheTerminal) {
    struct Case {
        int Signal;
        int Status;
    };
    // Every signal that ends the process by default gives the terminal back first, then
    // ends the program as that signal would (SIGPIPE is ignored: a write fails instead).
    std::vector<Case> cases = {{SIGTERM, 255}, {SIGINT, 255}};
    // SIGRTMIN is a value found at run time, so these cases are added in a loop. For SIGHUP (1)
    // the expected status is 129.
    for (int sig : {SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,
                    SIGRTMIN + 2})
        cases.push_back({sig, 128 + sig});
    for (Case c : cases) {
        SCOPED_TRACE("signal " + std::to_string(c.Signal));
        TPtyProgram p(TERM_PROBE);
        ASSERT_TRUE(p.WaitForSync());
        ASSERT_TRUE(p.AltScreen());
        // Shows that the probe really changed the line modes; without this the check after the
        // exit would prove nothing.
        ASSERT_FALSE(p.LineModes());
        p.Kill(c.Signal);
        EXPECT_EQ(p.WaitForExit(), c.Status);
        ExpectRestored(p);
        EXPECT_TRUE(p.LineModes());
    }
}

TEST(PtyProbe, CrashRestoresTheTerminal) {
    TPtyProgram p(TERM_PROBE);
    ASSERT_TRUE(p.WaitForSync());
    p.Send("s");
    EXPECT_NE(p.WaitForExit(), 0);
    ExpectRestored(p);
}

// The byte goes through the terminal, which turns it into SIGINT, so the status is the same 255 as
// for SIGINT sent directly.
TEST(PtyProbe, ControlCIsTheUserBreak) {
    TPtyProgram p(TERM_PROBE);
    ASSERT_TRUE(p.WaitForSync());
    p.Send("\x03");
    EXPECT_EQ(p.WaitForExit(), 255);
    ExpectRestored(p);
}

TEST(PtyProbe, SuspendAndResumeRepaint) {
    TPtyProgram p(TERM_PROBE);
    ASSERT_TRUE(p.WaitForSync());
    // Ctrl-Z: the terminal is restored first. In the test's session nobody stops the
    // program (its process group has no shell), so it repaints at once.
    std::size_t before = p.Output().size();
    p.Send("\x1a");
    ASSERT_TRUE(p.WaitForOutput("\x1b[?1049l", before));
    std::size_t left = p.Output().find("\x1b[?1049l", before);
    ASSERT_TRUE(p.WaitForOutput("\x1b[?1049h", left));
    ASSERT_TRUE(p.WaitForOutput("Probe ready", left));
    EXPECT_TRUE(p.AltScreen());
    // Mouse reporting is switched on again after the repaint, in a write of its own.
    EXPECT_TRUE(p.WaitForMouseMode());
    // Stopped from outside and continued: the screen comes back.
    p.Kill(SIGSTOP);
    p.Kill(SIGCONT);
    p.Send("a");
    ASSERT_TRUE(p.WaitForSync());
    EXPECT_TRUE(p.WaitForText("Probe ready"));
    EXPECT_TRUE(p.WaitForText("Key 1E61"));
}

TEST(PtyProbe, ResizeRedrawsAtTheNewSize) {
    TPtyProgram p(TERM_PROBE);
    ASSERT_TRUE(p.WaitForSync());
    p.Resize(100, 30);
    ASSERT_TRUE(p.WaitForText("Probe ready color 100x30")) << p.Screen();
    EXPECT_TRUE(p.WaitForTextInRow(29, "Alt-X Exit")) << p.Screen();
    p.Send(keys::Alt('x'));
    EXPECT_EQ(p.WaitForExit(), 0);
}

// With eight colours the bright half is drawn as bold. Colour 12 arrives as Fg 4 with Bold set,
// and ShownFg gives 4 + 8 = 12.
TEST(PtyProbe, EightColoursShowBrightAsBold) {
    TPtyProgram p(TERM_PROBE, {}, WithTerm("xterm"));
    ASSERT_TRUE(p.WaitForSync());
    ASSERT_EQ(p.Text(0, 0, 17), "Probe ready color");
    for (int c = 0; c < 16; ++c) {
        TPtyCell cell = p.Cell(2 + c, 4);
        EXPECT_EQ(cell.ShownFg(), c) << "colour " << c;
        EXPECT_EQ(cell.Bold, c >= 8) << "colour " << c;
    }
}

TEST(PtyProbe, ModesWithoutColour) {
    TPtyProgram mono(TERM_PROBE, {}, WithTerm("vt100"));
    ASSERT_TRUE(mono.WaitForSync());
    EXPECT_EQ(mono.Text(0, 0, 16), "Probe ready mono");
    TPtyOptions noColor;
    // TERM stays at its default, which has colours, so it is this variable alone that turns them
    // off.
    noColor.Env = {{"NO_COLOR", "1"}};
    TPtyProgram bw(TERM_PROBE, {}, noColor);
    ASSERT_TRUE(bw.WaitForSync());
    EXPECT_EQ(bw.Text(0, 0, 14), "Probe ready bw");
    // Black on light grey becomes reverse video, with no colours at all.
    TPtyCell title = bw.Cell(0, 0);
    EXPECT_TRUE(title.Reverse);
    // 7 on 0 is what the harness reports for the terminal's default colours; the reversal is
    // visible only in the flag.
    EXPECT_EQ(title.Fg, 7);
    EXPECT_EQ(title.Bg, 0);
}

TEST(PtyProbe, RefusesUnusableTerminals) {
    struct Case {
        const char* Term;
        int Width, Height;
        const char* Message;
    };
    const Case cases[] = {
        {"no-such-terminal", 80, 25, "unknown terminal type \"no-such-terminal\""},
        {"xterm-256color", 79, 25, "at least 80 x 24"},
        {"xterm-256color", 80, 23, "at least 80 x 24"},
    };
    for (const Case& c : cases) {
        TPtyOptions o = WithTerm(c.Term);
        o.Width = c.Width;
        o.Height = c.Height;
        TPtyProgram p(TERM_PROBE, {}, o);
        EXPECT_EQ(p.WaitForExit(), 1) << c.Term;
        EXPECT_TRUE(p.WaitForText(c.Message)) << p.Screen();
        ExpectRestored(p);
    }
}

// Runs the probe through the shell instead of the harness, since here standard input must not be a
// terminal. The error output goes to a file and is compared whole, so any extra line fails the
// test.
TEST(PtyProbe, RefusesInputThatIsNoTerminal) {
    std::string err = testing::TempDir() + "probe_stderr.txt";
    std::string cmd =
        std::string("TERM=xterm ") + TERM_PROBE + " < /dev/null > /dev/null 2> " + err;
    int status = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code, so it must be checked and unpacked
    // first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile(err), "term_probe: standard input is not a terminal\n");
}

} // namespace
} // namespace merk::test
