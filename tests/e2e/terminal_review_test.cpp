// The full-screen program and the terminal it runs on: the terminal's own keys and modes,
// a stop and a resume under a shell, the smallest terminal, and glyphs where the locale is
// not UTF-8.
#include "app_steps.h"
#include "pty_harness.h"
#include "tablegen/shop_tables.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <termios.h>

namespace merk::test {
namespace {

namespace fs = std::filesystem;

std::string Trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

class Terminal : public TAppTest {
  protected:
    Terminal() : TAppTest("mte") {}

    void WriteTable(std::uint32_t records) {
        ASSERT_TRUE(tablegen::WriteMerkatoTable((Dir / "DBF001").string(), tablegen::Dbase3Style(),
                                                records, 7));
    }
    // A header length beyond the file: the conversion ends with run-time error 1007.
    void DamageTable() {
        std::fstream f(Dir / "DBF001.DBF", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(8);
        f.put('\xFF');
        f.put('\x7F');
    }
    static void Quit(TPtyProgram& p) {
        p.Send(keys::Alt('x'));
        EXPECT_EQ(p.WaitForExit(), 0);
    }
};

// Ctrl-S and Ctrl-Q are keys of the program, not the terminal's flow control: with it, a
// Ctrl-S stops every write of the program until a Ctrl-Q, so nothing it does shows. ISIG
// stays, for Ctrl-C. Every way out gives the shell its modes back exactly.
TEST_F(Terminal, FlowControlKeysReachTheProgramAndEveryEndRestoresTheModes) {
    const TPtyModes shell = NewPtyModes();
    ASSERT_NE(shell.Input & IXON, 0u) << "a new terminal has flow control";
    struct TCase {
        const char* Name;
        std::function<void(Terminal&, TPtyProgram&)> End;
        int Status;
    };
    const TCase cases[] = {
        {"Alt-X",
         [](Terminal&, TPtyProgram& p) {
             CloseInfo(p);
             Quit(p);
         },
         0},
        {"SIGTERM", [](Terminal&, TPtyProgram& p) { p.Kill(SIGTERM); }, 255},
        {"SIGHUP", [](Terminal&, TPtyProgram& p) { p.Kill(SIGHUP); }, 128 + SIGHUP},
        {"run-time error",
         [](Terminal& t, TPtyProgram& p) {
             t.OpenMerkatoFileDialog(p);
             t.ChooseTable(p);
             p.Send(keys::kEnter);
         },
         1},
    };
    WriteTable(2);
    DamageTable();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto p = Start();
        ASSERT_TRUE(p->WaitForText("Merkato Extracter v2.20"));
        ASSERT_TRUE(p->WaitForSync());
        const TPtyModes ours = p->Modes();
        EXPECT_EQ(ours.Input & (IXON | IXOFF), 0u);
        EXPECT_EQ(ours.Local & (IEXTEN | ICANON | ECHO), 0u);
        EXPECT_NE(ours.Local & ISIG, 0u);
        // Nothing binds them: the Info dialog stays, and the program goes on drawing.
        p->Send("\x13");
        ASSERT_TRUE(p->WaitForSync()) << "Ctrl-S stopped the program's output";
        p->Send("\x11");
        ASSERT_TRUE(p->WaitForSync());
        EXPECT_TRUE(p->WaitForText("Merkato Extracter v2.20", 0));
        c.End(*this, *p);
        EXPECT_EQ(p->WaitForExit(), c.Status);
        EXPECT_TRUE(p->Modes() == shell) << "the shell's modes are not back";
    }
}

// Stopped with Ctrl-Z under a shell with job control and continued with fg, the program
// comes back without losing the shell's lines: after it ends, the cursor stands where the
// shell left it, below what the shell wrote meanwhile. The palette is never reset.
TEST_F(Terminal, SuspendAndResumeKeepTheShellsCursorAndPalette) {
    TPtyOptions o;
    o.WorkDir = Dir.string();
    o.Env = {{"M", MERKEXT_PATH}};
    TPtyProgram p(
        "/bin/bash",
        {"-c", "printf 'one\\ntwo\\n'; set -m; \"$M\"; echo stopped $?; fg; echo after $?"}, o);
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.WaitForText("Merkato Extracter v2.20"));
    ASSERT_TRUE(p.WaitForSync());
    const std::size_t before = p.Output().size();
    p.Send("\x1a");
    ASSERT_TRUE(p.WaitForOutput("stopped 148", before)) << p.Screen();
    const std::size_t stopped = p.Output().find("stopped 148", before);
    ASSERT_TRUE(p.WaitForOutput("\x1b[?1049h", stopped)) << "no resume";
    const std::size_t resumed = p.Output().find("\x1b[?1049h", stopped);
    p.Send(keys::kEsc);
    ASSERT_TRUE(p.WaitForNoText("Merkato Extracter v2.20")) << p.Screen();
    ASSERT_TRUE(p.WaitForSync());
    EXPECT_TRUE(p.AltScreen());
    EXPECT_TRUE(p.MouseReporting());
    p.Send(keys::Alt('x'));
    EXPECT_EQ(p.WaitForExit(), 0);

    // The stop left the alternate screen once; the resume only entered it again.
    const std::string& out = p.Output();
    int left = 0;
    for (std::size_t at = out.find("\x1b[?1049l", before); at < resumed;
         at = out.find("\x1b[?1049l", at + 1))
        ++left;
    EXPECT_EQ(left, 1);
    EXPECT_EQ(out.find("\x1b]104"), std::string::npos) << "the palette was reset";
    // The shell's lines, one below the other: its job notice, the status, the name of the job
    // fg continued, and the line after the program's end.
    const std::string screen = p.Screen();
    EXPECT_FALSE(p.AltScreen());
    EXPECT_EQ(Trimmed(p.Row(0)), "one") << screen;
    EXPECT_EQ(Trimmed(p.Row(1)), "two") << screen;
    int status = 2;
    while (status < 20 && Trimmed(p.Row(status)) != "stopped 148")
        ++status;
    ASSERT_LT(status, 20) << screen;
    EXPECT_NE(p.Row(status - 1).find("Stopped"), std::string::npos) << screen;
    EXPECT_EQ(Trimmed(p.Row(status + 1)), "\"$M\"") << screen;
    EXPECT_EQ(Trimmed(p.Row(status + 2)), "after 0") << screen;
    EXPECT_EQ(p.Cursor(), std::make_pair(0, status + 3)) << screen;
}

// 80 x 24 is enough: the desktop is one row shorter, the centred dialogs are centred on it at
// their sizes, the extraction dialog stands at its fixed place, and a conversion shows its
// result there.
TEST_F(Terminal, RunsAt80x24) {
    fs::copy_file(fs::path(MERK_SOURCE_DIR) / "samples" / "EXTRACT.HLP", Dir / "EXTRACT.HLP");
    WriteTable(5);
    TPtyOptions o;
    o.Height = 24;
    auto p = Start(o);
    ASSERT_TRUE(p->WaitForText("Merkato Extracter v2.20")) << p->Screen();
    ASSERT_TRUE(p->WaitForSync());
    EXPECT_EQ(p->Text(0, 0, 15), "  ≡  Extracter ");
    EXPECT_EQ(p->Text(0, 23, 34), " Alt-X Exit  Alt-F3 Close  F1 Help");
    EXPECT_EQ(p->Text(0, 22, 1), "░");
    // Each window's top-left and bottom-left corners: (x, top) and (x, bottom).
    auto expectCorners = [&](int x, int top, int bottom) {
        EXPECT_EQ(p->Text(x, top, 1), "╔") << p->Screen();
        EXPECT_EQ(p->Text(x, bottom, 1), "╚") << p->Screen();
        EXPECT_EQ(p->Text(x - 1, top, 1), "░") << p->Screen();
    };
    // Info, 60 x 13, centred on the 22 rows of the desktop.
    expectCorners(10, 5, 17);
    EXPECT_NE(p->Row(5).find(" Info "), std::string::npos) << p->Screen();
    // The credits, 74 x 21.
    p->Send(keys::Alt('t'));
    ASSERT_TRUE(p->WaitForText("Tandrel Developments")) << p->Screen();
    ASSERT_TRUE(p->WaitForSync());
    expectCorners(3, 1, 21);
    p->Send(keys::kEsc);
    ASSERT_TRUE(p->WaitForSync());
    // The help window, 62 x 20.
    p->Send(keys::F1);
    ASSERT_TRUE(p->WaitForText("THE INFO DIALOG")) << p->Screen();
    ASSERT_TRUE(p->WaitForSync());
    expectCorners(9, 2, 21);
    p->Send(keys::kEsc);
    ASSERT_TRUE(p->WaitForNoText("THE INFO DIALOG"));
    // The file dialog, 50 x 20.
    ASSERT_NO_FATAL_FAILURE(OpenMerkatoFileDialog(*p));
    ASSERT_TRUE(p->WaitForSync());
    expectCorners(15, 2, 21);
    // The extraction dialog at (5, 3) of the desktop, and its result.
    ASSERT_NO_FATAL_FAILURE(ChooseTable(*p));
    ASSERT_TRUE(p->WaitForSync());
    expectCorners(5, 4, 15);
    p->Send(keys::kEnter);
    ASSERT_TRUE(p->WaitForText("Ok, finished !!!  Press a key.....")) << p->Screen();
    ASSERT_TRUE(p->WaitForSync());
    EXPECT_EQ(p->Text(9, 8, 14), "Created File: ");
    EXPECT_EQ(p->Text(9, 10, 34), "Ok, finished !!!  Press a key.....");
    EXPECT_EQ(p->Text(0, 23, 11), " Alt-X Exit");
    p->Send(keys::kEnter);
    ASSERT_TRUE(p->WaitForNoText("Merkato-Database Extracter"));
    Quit(*p);
}

// Under a locale that is not UTF-8 the system's glyphs are the terminal's line-drawing set
// where terminfo has it, else ASCII look-alikes: never "?". The credits' names, texts of the
// system, show their letters without accents; the error report's mark is "#".
TEST_F(Terminal, GlyphsWithoutAUtf8Locale) {
    // A terminal like xterm without a line-drawing set.
    const fs::path terminfo = Dir / "terminfo";
    {
        std::ofstream(Dir / "noacs.src")
            << "merk-noacs|xterm without line drawing,\n"
               "\tacsc@, smacs@, rmacs@, enacs@, use=xterm-256color,\n";
        const std::string tic =
            "tic -x -o " + terminfo.string() + " " + (Dir / "noacs.src").string() + " 2>/dev/null";
        ASSERT_EQ(std::system(tic.c_str()), 0) << "tic cannot compile the terminal type";
    }
    struct TCase {
        const char* Term;
        std::string Frame;  // the Info dialog's top-left corner, close box and a line
        std::string Shade;  // the desktop
        std::string Credit; // the top-left corner of the credits' list
    };
    const TCase cases[] = {
        {"xterm-256color", "┌─[#]─", "▒", "│ Jorg Brandstatter"},
        {"merk-noacs", "+-[#]-", "#", "| Jorg Brandstatter"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Term);
        TPtyOptions o;
        o.Term = c.Term;
        o.Env = {{"LC_ALL", "C"}, {"LANG", "C"}, {"TERMINFO", terminfo.string()}};
        auto p = Start(o);
        ASSERT_TRUE(p->WaitForText("Merkato Extracter v2.20")) << p->Screen();
        ASSERT_TRUE(p->WaitForSync());
        EXPECT_EQ(p->Text(0, 0, 15), "  =  Extracter ");
        EXPECT_EQ(p->Text(10, 6, 6), c.Frame) << p->Screen();
        EXPECT_EQ(p->Text(0, 2, 1), c.Shade) << p->Screen();
        EXPECT_EQ(p->Screen().find('?'), std::string::npos) << p->Screen();
        p->Send(keys::Alt('t'));
        ASSERT_TRUE(p->WaitForText("Jorg Brandstatter")) << p->Screen();
        ASSERT_TRUE(p->WaitForSync());
        EXPECT_EQ(p->Screen().find('?'), std::string::npos) << p->Screen();
        p->Send(keys::kEsc);
        ASSERT_TRUE(p->WaitForNoText("Jorg Brandstatter"));
        p->Send(keys::kEsc);
        ASSERT_TRUE(p->WaitForNoText("Merkato Extracter v2.20"));
        Quit(*p);
    }

    WriteTable(2);
    DamageTable();
    TPtyOptions o;
    o.Env = {{"LC_ALL", "C"}, {"LANG", "C"}};
    auto p = Start(o);
    OpenMerkatoFileDialog(*p);
    ChooseTable(*p);
    p->Send(keys::kEnter);
    EXPECT_EQ(p->WaitForExit(), 1);
    EXPECT_TRUE(p->WaitForText("# Runtime error 1007 at")) << p->Screen();
}

} // namespace
} // namespace merk::test
