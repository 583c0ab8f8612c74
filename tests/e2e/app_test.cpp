// The full-screen program end to end in a pseudo-terminal: start-up, an extraction chosen
// through the menu and the file dialog, context help, and the ways the program ends.
#include "app_steps.h"
#include "pty_harness.h"
#include "stop_shim.h"
#include "tablegen/shop_tables.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include <sys/wait.h>

namespace merk::test {
namespace {

namespace fs = std::filesystem;

// Where the terminal library ends an update: the attribute reset (sgr0 of the xterm entries),
// before the colours of what comes next are set.
constexpr std::string_view kUpdateEnd = "\x1b(B\x1b[m";
// What a terminal smaller than 80 x 24 shows in place of the program.
constexpr std::string_view kSizeNotice = "The terminal must have at least 80 x 24 cells.";

void ExpectRestored(TPtyProgram& p) {
    EXPECT_FALSE(p.AltScreen());
    EXPECT_FALSE(p.MouseReporting());
    EXPECT_TRUE(p.CursorVisible());
}

class App : public TAppTest {
  protected:
    App() : TAppTest("mae") {}

    void WriteTable(std::uint32_t records) {
        ASSERT_TRUE(tablegen::WriteMerkatoTable((Dir / "DBF001").string(), tablegen::Dbase3Style(),
                                                records, 7));
    }
    static void Extract(TPtyProgram& p) {
        ChooseTable(p);
        p.Send(keys::kEnter);
    }
    // From the start to the converter at work: the table chosen, OK pressed and the start line
    // on the terminal; `before` is where the output stood before OK.
    static void StartExtraction(TPtyProgram& p, std::size_t& before) {
        ASSERT_NO_FATAL_FAILURE(OpenMerkatoFileDialog(p));
        ASSERT_NO_FATAL_FAILURE(ChooseTable(p));
        ASSERT_TRUE(p.WaitForSync());
        before = p.Output().size();
        p.Send(keys::kEnter);
        ASSERT_TRUE(p.WaitForOutput("Extraction started:", before));
    }
    // Closes the result with Enter and ends the program with Alt-X, status 0.
    static void CloseResultAndQuit(TPtyProgram& p) {
        p.Send(keys::kEnter);
        ASSERT_TRUE(p.WaitForNoText("Merkato-Database Extracter"));
        p.Send(keys::Alt('x'));
        EXPECT_EQ(p.WaitForExit(), 0);
    }
};

TEST_F(App, ExtractsAChosenTableAndEndsWithAltX) {
    WriteTable(5);
    auto p = Start();
    ASSERT_TRUE(p->WaitForText("Merkato Extracter v2.20"));
    ASSERT_TRUE(p->WaitForSync());
    EXPECT_EQ(p->Text(0, 0, 15), "  ≡  Extracter ");
    EXPECT_EQ(p->Text(0, 24, 34), " Alt-X Exit  Alt-F3 Close  F1 Help");
    EXPECT_TRUE(std::regex_match(p->Text(72, 0, 8), std::regex(R"(\d\d:\d\d:\d\d)"))) << p->Row(0);
    EXPECT_NE(p->Text(70, 24, 9), "         ");
    EXPECT_EQ(p->Text(28, 8, 23), "Merkato Extracter v2.20");

    OpenMerkatoFileDialog(*p);
    Extract(*p);
    ASSERT_TRUE(p->WaitForText("Ok, finished !!!  Press a key.....")) << p->Screen();
    const std::string created = "Created File: " + (Dir / "DBF001.CVT").string();
    EXPECT_EQ(p->Text(9, 8, static_cast<int>(created.size())), created);
    EXPECT_EQ(p->Text(9, 10, 34), "Ok, finished !!!  Press a key.....");
    TPtyCell c = p->Cell(9, 10);
    EXPECT_EQ(c.Fg, 0);
    EXPECT_EQ(c.Bg, 7);

    const std::string cvt = ReadFile(Dir / "DBF001.CVT");
    EXPECT_EQ(cvt.rfind("@TAX=15.00\r\n@NO_WARRANTY\r\n@VALUTA=DM \r\n@SHOPTYPE=MEMO\r\n", 0), 0u)
        << cvt.substr(0, 200);
    p->Send(keys::kEnter); // OK once more closes the dialog
    ASSERT_TRUE(p->WaitForNoText("Merkato-Database Extracter"));
    p->Send(keys::Alt('x'));
    EXPECT_EQ(p->WaitForExit(), 0);
    ExpectRestored(*p);
    EXPECT_FALSE(fs::exists(Dir / "ERROR.LOG"));
}

// The converter runs inside the dialog's event handling; what it writes onto the text screen
// reaches the terminal while it runs, not only at its end: stopped at its first write of the
// output, the program has drawn the start line and no final message yet.
TEST_F(App, ProgressReachesTheTerminalDuringTheConversion) {
    WriteTable(4000);
    TPtyOptions o;
    o.Env = StopAtFirstWriteIn(Dir);
    auto p = Start(o);
    std::size_t before = 0;
    ASSERT_NO_FATAL_FAILURE(StartExtraction(*p, before));
    ASSERT_TRUE(p->WaitForStop());
    EXPECT_EQ(p->Text(9, 8, 27), "Extraction started:  Record") << p->Screen();
    EXPECT_EQ(p->Output().find("Ok, finished", before), std::string::npos);
    p->Kill(SIGCONT);
    ASSERT_TRUE(p->WaitForText("Ok, finished !!!  Press a key.....", 60000)) << p->Screen();
    CloseResultAndQuit(*p);
}

// Keys typed and a resize while the records are counted: the final message shows in the
// redrawn dialog and stays until a key is pressed after it. The program stops itself at its
// first write of the output, half-way, so that the keys and the resize come during the
// conversion on any machine.
TEST_F(App, FinalMessageSurvivesAResizeAndKeysTypedDuringTheConversion) {
    WriteTable(4000);
    TPtyOptions o;
    o.Env = StopAtFirstWriteIn(Dir);
    auto p = Start(o);
    std::size_t before = 0;
    ASSERT_NO_FATAL_FAILURE(StartExtraction(*p, before));
    ASSERT_TRUE(p->WaitForStop());
    // A lone Esc last, the key that would close the final message.
    p->Send("x");
    p->Send(keys::kEsc);
    p->Resize(100, 30);
    // The keys are in the terminal before the program goes on.
    ASSERT_TRUE(p->WaitForPendingInput(2));
    p->Kill(SIGCONT);
    ASSERT_TRUE(p->WaitForText("Ok, finished !!!  Press a key.....", 60000)) << p->Screen();
    ASSERT_TRUE(p->WaitForSync());
    EXPECT_EQ(p->Text(9, 10, 34), "Ok, finished !!!  Press a key.....") << p->Screen();
    EXPECT_EQ(p->Text(9, 8, 14), "Created File: ");
    EXPECT_EQ(p->Text(5, 4, 2), "╔═") << p->Screen();
    EXPECT_EQ(p->Text(5, 15, 2), "╚═") << p->Screen();
    EXPECT_NE(p->Row(12).find("Cancel"), std::string::npos) << p->Screen();
    CloseResultAndQuit(*p);
}

// Names of the system are UTF-8: shown as their characters on a UTF-8 terminal, a wide one
// in two cells; elsewhere what is not ASCII shows as "?".
TEST_F(App, NamesShowAsTheirCharacters) {
    WriteTable(2);
    fs::create_directories(Dir / "Ünïcödé_dïr");
    fs::create_directories(Dir / "日本");
    auto p = Start();
    OpenMerkatoFileDialog(*p);
    ASSERT_TRUE(p->WaitForText("Ünïcödé_dïr/")) << p->Screen();
    ASSERT_TRUE(p->WaitForText("日本/")) << p->Screen();
    p->Send(keys::kEsc);
    ASSERT_TRUE(p->WaitForNoText("Select Merkato-Database to Extract"));
    p->Send(keys::Alt('x'));
    EXPECT_EQ(p->WaitForExit(), 0);

    TPtyOptions o;
    o.Env = {{"LC_ALL", "C"}};
    p = Start(o);
    OpenMerkatoFileDialog(*p);
    ASSERT_TRUE(p->WaitForText("?n?c?d?_d?r/")) << p->Screen();
    p->Send(keys::kEsc);
    ASSERT_TRUE(p->WaitForNoText("Select Merkato-Database to Extract"));
    p->Send(keys::Alt('x'));
    EXPECT_EQ(p->WaitForExit(), 0);
}

// Without colours, the hot letters of the menu bar, the menu boxes and the status line all
// carry one mark, underline; under NO_COLOR no colour code is sent at all.
TEST_F(App, HotLettersAreMarkedWithoutColours) {
    for (bool noColor : {false, true}) {
        SCOPED_TRACE(noColor ? "NO_COLOR" : "vt100");
        TPtyOptions o;
        if (noColor)
            o.Env = {{"NO_COLOR", "1"}};
        else
            o.Term = "vt100";
        auto p = Start(o);
        ASSERT_TRUE(p->WaitForText("Merkato Extracter v2.20"));
        p->Send(keys::kEsc);
        ASSERT_TRUE(p->WaitForNoText("Merkato Extracter v2.20"));
        ASSERT_TRUE(p->WaitForSync());
        EXPECT_EQ(p->Text(5, 0, 9), "Extracter");
        EXPECT_TRUE(p->Cell(5, 0).Underline);
        EXPECT_FALSE(p->Cell(6, 0).Underline);
        EXPECT_EQ(p->Text(1, 24, 5), "Alt-X");
        EXPECT_TRUE(p->Cell(1, 24).Underline);
        EXPECT_FALSE(p->Cell(7, 24).Underline);
        // The open menu: the hot letters of its items, the first selected, the others not.
        p->Send(keys::Alt('e'));
        ASSERT_TRUE(p->WaitForText("Merkato Database"));
        ASSERT_TRUE(p->WaitForSync());
        EXPECT_EQ(p->Text(7, 2, 7), "Merkato");
        EXPECT_EQ(p->Text(7, 3, 6), "Orvalo");
        int marked = 0;
        for (int y = 1; y <= 6; ++y)
            for (int x = 0; x < 40; ++x)
                if (p->Cell(x, y).Underline) ++marked;
        EXPECT_EQ(marked, 2) << p->Screen();
        EXPECT_TRUE(p->Cell(7, 2).Underline);
        EXPECT_TRUE(p->Cell(7, 3).Underline);
        p->Send(keys::kEsc);
        ASSERT_TRUE(p->WaitForSync());
        p->Send(keys::Alt('x'));
        EXPECT_EQ(p->WaitForExit(), 0);
        if (noColor) {
            const std::regex colour("\x1b\\[[0-9;]*(3[0-9]|4[0-9]|9[0-7])[;m]");
            EXPECT_FALSE(std::regex_search(p->Output(), colour)) << "a colour code was sent";
        }
    }
}

// The counter row as it was drawn while a large table converted, every state of it read
// from the whole output: the start line with "Record 0" first, then numbers that never go
// back, never the field blanked between two of them, the table's last record, and only then
// the final message.
TEST_F(App, RecordCounterCountsWhileALargeTableConverts) {
    constexpr long kRecords = 100000;
    {
        // A few records without memo texts, repeated: written and converted in seconds even
        // with the sanitizers.
        const tablegen::TMerkatoStyle style = tablegen::Dbase3Style();
        std::vector<tablegen::TShopRecord> few;
        for (std::uint64_t i = 0; i < 16; ++i) {
            few.push_back(tablegen::MerkatoRecord(style, 7, i));
            few.back().Memo.clear();
        }
        tablegen::TShopTableWriter w((Dir / "DBF001").string(), tablegen::MerkatoTable(0x83));
        for (long i = 0; i < kRecords; ++i)
            w.Add(few[static_cast<std::size_t>(i) % few.size()]);
        ASSERT_TRUE(w.Finish());
    }
    auto p = Start();
    std::size_t before = 0;
    ASSERT_NO_FATAL_FAILURE(StartExtraction(*p, before));
    ASSERT_TRUE(p->WaitForText("Ok, finished !!!  Press a key.....", 120000)) << p->Screen();
    ASSERT_TRUE(p->WaitForSync());

    // Row 8 from column 9 after each update of the screen, from the program's start.
    const std::vector<std::string> rows = ReplayText(p->Output(), kUpdateEnd, 9, 8, 56);
    std::string seen; // the states of the row from the start line on, for the messages
    const std::regex counter(R"(Extraction started:  Record (\d+) *)");
    long last = -1;
    bool final = false;
    for (const std::string& row : rows) {
        if (last < 0 && !row.starts_with("Extraction started:")) continue;
        if (seen.empty() || !seen.ends_with("[" + row + "]\n")) seen += "[" + row + "]\n";
        if (row.starts_with("Created File: ")) {
            final = true;
            break;
        }
        std::smatch m;
        ASSERT_TRUE(std::regex_match(row, m, counter)) << seen;
        const long number = std::stol(m[1]);
        if (last < 0) {
            ASSERT_EQ(number, 0) << "the start line shows no \"Record 0\"\n" << seen;
        }
        ASSERT_GE(number, last) << "the counter went back\n" << seen;
        last = number;
    }
    ASSERT_GE(last, 0) << "no start line was drawn";
    EXPECT_TRUE(final) << "no final message after the counter\n" << seen;
    EXPECT_EQ(last, kRecords) << "the last record was not shown before the final message\n" << seen;
    CloseResultAndQuit(*p);
}

// Alt with a key that has no PC code is no Esc: the Info dialog stays. Alt-Space opens the
// "≡" menu.
TEST_F(App, AltWithSpaceOrPunctuationIsNoEsc) {
    auto p = Start();
    ASSERT_TRUE(p->WaitForText("Merkato Extracter v2.20"));
    ASSERT_TRUE(p->WaitForSync());
    for (std::string_view alt : {"\x1b.", "\x1b,", "\x1b/", "\x1b\r", "\x1b ", "\x1b["}) {
        p->Send(alt);
        ASSERT_TRUE(p->WaitForSync());
        EXPECT_TRUE(p->WaitForText("Merkato Extracter v2.20", 0)) << "after Alt-" << alt[1];
    }
    p->Send(keys::kEsc);
    ASSERT_TRUE(p->WaitForNoText("Merkato Extracter v2.20"));
    p->Send("\x1b ");
    ASSERT_TRUE(p->WaitForText("Info")) << p->Screen();
    p->Send(keys::kEsc);
    ASSERT_TRUE(p->WaitForNoText("Info"));
    p->Send(keys::Alt('x'));
    EXPECT_EQ(p->WaitForExit(), 0);
}

// Terminals without an alternate screen: the program leaves a clean screen behind, the
// cursor at the top left, under the shell's prompt and under a run-time error report.
TEST_F(App, WithoutAnAlternateScreenTheEndLeavesAClearScreen) {
    for (const char* term : {"vt100", "linux"}) {
        SCOPED_TRACE(term);
        TPtyOptions o;
        o.Term = term;
        auto p = Start(o);
        ASSERT_TRUE(p->WaitForText("Merkato Extracter v2.20"));
        p->Send(keys::kEsc);
        ASSERT_TRUE(p->WaitForNoText("Merkato Extracter v2.20"));
        p->Send(keys::Alt('x'));
        ASSERT_EQ(p->WaitForExit(), 0);
        EXPECT_TRUE(p->Screen() == std::string(25, '\n')) << "the screen is not clear";
        EXPECT_EQ(p->Cursor(), std::make_pair(0, 0));
    }

    WriteTable(2);
    {
        std::fstream f(Dir / "DBF001.DBF", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(8);
        f.put('\xFF');
        f.put('\x7F');
    }
    TPtyOptions o;
    o.Term = "vt100";
    auto p = Start(o);
    OpenMerkatoFileDialog(*p);
    Extract(*p);
    EXPECT_EQ(p->WaitForExit(), 1);
    ASSERT_TRUE(p->WaitForText("Runtime error 1007"));
    const std::string screen = p->Screen();
    EXPECT_EQ(screen.find("Extracter"), std::string::npos) << "a dialog remains";
    EXPECT_EQ(screen.find("Alt-X Exit"), std::string::npos) << "the status line remains";
    // The report starts at the top of the clean screen, after its empty first line.
    EXPECT_NE(p->Row(1).find("Murphy arround"), std::string::npos) << screen;
}

// Shrunk below 80 x 24 while it runs, the program says so in one line instead of a clipped
// layout; large enough again, it shows everything.
TEST_F(App, TooSmallTerminalShowsANoticeUntilLargeEnough) {
    auto p = Start();
    ASSERT_TRUE(p->WaitForText("Merkato Extracter v2.20"));
    ASSERT_TRUE(p->WaitForSync());
    p->Resize(70, 20);
    ASSERT_TRUE(p->WaitForText(kSizeNotice)) << p->Screen();
    EXPECT_EQ(p->Screen(), std::string(kSizeNotice) + "\n" + std::string(19, '\n'));
    // Keys behind the notice go nowhere: the Info dialog is still there afterwards.
    p->Send(keys::kEsc);
    ASSERT_TRUE(p->WaitForSync());
    // Still too small: the notice is drawn again, at the new size, once the program has
    // taken the resize.
    const std::size_t resized = p->Output().size();
    p->Resize(80, 23);
    ASSERT_TRUE(p->WaitForOutput(kSizeNotice, resized)) << p->Screen();
    EXPECT_EQ(p->Screen(), std::string(kSizeNotice) + "\n" + std::string(22, '\n'));
    p->Resize(80, 25);
    ASSERT_TRUE(p->WaitForNoText("at least 80 x 24 cells")) << p->Screen();
    ASSERT_TRUE(p->WaitForTextInRow(24, "Alt-X Exit")) << p->Screen();
    // The screen is drawn from the top down: the rows above the status line are there.
    EXPECT_TRUE(p->WaitForText("Merkato Extracter v2.20", 0));
    EXPECT_EQ(p->Text(0, 0, 15), "  ≡  Extracter ");
    p->Send(keys::kEsc);
    ASSERT_TRUE(p->WaitForNoText("Merkato Extracter v2.20"));
    p->Send(keys::Alt('x'));
    EXPECT_EQ(p->WaitForExit(), 0);
}

TEST_F(App, ContextHelpWithAndWithoutTheHelpFile) {
    fs::copy_file(fs::path(MERK_SOURCE_DIR) / "samples" / "EXTRACT.HLP", Dir / "EXTRACT.HLP");
    auto p = Start();
    ASSERT_TRUE(p->WaitForText("Merkato Extracter v2.20"));
    p->Send(keys::F1);
    ASSERT_TRUE(p->WaitForText("THE INFO DIALOG")) << p->Screen();
    p->Send(keys::F1); // no second window: one Esc is back in the Info dialog
    ASSERT_TRUE(p->WaitForSync());
    p->Send(keys::kEsc);
    ASSERT_TRUE(p->WaitForNoText("THE INFO DIALOG"));
    ASSERT_TRUE(p->WaitForSync());
    EXPECT_TRUE(p->WaitForText("Merkato Extracter v2.20", 0));

    fs::remove(Dir / "EXTRACT.HLP");
    p->Send(keys::F1);
    ASSERT_TRUE(p->WaitForText("Could not open help file.")) << p->Screen();
    p->Send(keys::kEnter);
    ASSERT_TRUE(p->WaitForNoText("Could not open help file."));
    p->Send(keys::kEsc);
    ASSERT_TRUE(p->WaitForNoText("Merkato Extracter v2.20"));
    p->Send(keys::Alt('x'));
    EXPECT_EQ(p->WaitForExit(), 0);
}

TEST_F(App, AnInstalledProgramFindsItsHelpFileFromAnyDirectory) {
    const fs::path prefix = Dir / "usr";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "merkext");
    fs::create_directories(Dir / "work");
    fs::copy_file(MERKEXT_PATH, prefix / "bin" / "merkext");
    fs::copy_file(fs::path(MERK_SOURCE_DIR) / "samples" / "EXTRACT.HLP",
                  prefix / "share" / "merkext" / "EXTRACT.HLP");
    TPtyOptions options;
    options.WorkDir = (Dir / "work").string();
    TPtyProgram p((prefix / "bin" / "merkext").string(), {}, options);
    ASSERT_TRUE(p.Started());
    ASSERT_TRUE(p.WaitForText("Merkato Extracter v2.20"));
    p.Send(keys::F1);
    ASSERT_TRUE(p.WaitForText("THE INFO DIALOG")) << p.Screen();
    p.Send(keys::kEsc);
    ASSERT_TRUE(p.WaitForNoText("THE INFO DIALOG"));
    p.Send(keys::kEsc);
    ASSERT_TRUE(p.WaitForNoText("Merkato Extracter v2.20"));
    p.Send(keys::Alt('x'));
    EXPECT_EQ(p.WaitForExit(), 0);
}

TEST_F(App, AnAlteredProgramRefusesBeforeTheScreenIsTouched) {
    std::string program = ReadFile(MERKEXT_PATH);
    const std::size_t at = program.find("Could not open help file.");
    ASSERT_NE(at, std::string::npos);
    program[at] = 'c';
    std::ofstream(Dir / "merkext", std::ios::binary) << program;
    fs::permissions(Dir / "merkext", fs::perms::owner_all);
    TPtyOptions options;
    options.WorkDir = Dir.string();
    TPtyProgram p((Dir / "merkext").string(), {}, options);
    ASSERT_TRUE(p.Started());
    EXPECT_EQ(p.WaitForExit(), 1);
    EXPECT_EQ(p.Output(), "merkext: " + (Dir / "merkext").string() +
                              " has been altered since it was built (its code or data differ); "
                              "reinstall merkext\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), {}), 1);
}

TEST_F(App, DamagedTableIsReportedAfterTheFullScreenEnds) {
    WriteTable(2);
    // A header length beyond the file: the field descriptors cannot be read.
    {
        std::fstream f(Dir / "DBF001.DBF", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(8);
        f.put('\xFF');
        f.put('\x7F');
    }
    auto p = Start();
    OpenMerkatoFileDialog(*p);
    Extract(*p);
    EXPECT_EQ(p->WaitForExit(), 1);
    ExpectRestored(*p);
    ASSERT_TRUE(p->WaitForText("Murphy arround, please contact: Tandrel Developments !!!!!!"))
        << p->Screen();
    const std::string screen = p->Screen();
    EXPECT_TRUE(std::regex_search(
        screen,
        std::regex(
            R"(■ Runtime error 1007 at [0-9A-F]{4}:[0-9A-F]{4} \(Unknown error \(#1007\)\))")))
        << screen;
    EXPECT_NE(screen.find("DBF001.DBF: damaged table header"), std::string::npos) << screen;
    EXPECT_NE(p->Output().find("\a\a\a"), std::string::npos);
    EXPECT_TRUE(
        std::regex_match(ReadFile(Dir / "ERROR.LOG"),
                         std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d Runtime error 1007 at )"
                                    R"([0-9A-F]{4}:[0-9A-F]{4} \(Unknown error \(#1007\)\)\r\n)")));
    EXPECT_FALSE(fs::exists(Dir / "DBF001.CVT"));
}

TEST_F(App, ControlCIsTheUserBreak) {
    auto p = Start();
    ASSERT_TRUE(p->WaitForText("Merkato Extracter v2.20"));
    p->Send("\x03");
    EXPECT_EQ(p->WaitForExit(), 255);
    ExpectRestored(*p);
    EXPECT_TRUE(p->WaitForText("User used ^C to abort program")) << p->Screen();
    EXPECT_EQ(p->Screen().find("Murphy"), std::string::npos);
    EXPECT_FALSE(fs::exists(Dir / "ERROR.LOG"));
}

TEST_F(App, RefusesATerminalTooSmallOrNoTerminal) {
    TPtyOptions small;
    small.Width = 79;
    auto p = Start(small);
    EXPECT_EQ(p->WaitForExit(), 1);
    EXPECT_TRUE(p->WaitForText("merkext: ")) << p->Screen();
    EXPECT_TRUE(p->WaitForText("at least 80 x 24")) << p->Screen();
    ExpectRestored(*p);

    const std::string err = (Dir / "stderr.txt").string();
    const std::string cmd = "cd " + Dir.string() + " && TERM=xterm " + MERKEXT_PATH +
                            " < /dev/null > /dev/null 2> " + err;
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile(err), "merkext: standard input is not a terminal\n");

    // A terminal that cannot address the cursor draws nothing usable.
    TPtyOptions dumb;
    dumb.Term = "dumb";
    auto d = Start(dumb);
    EXPECT_EQ(d->WaitForExit(), 1);
    EXPECT_TRUE(d->WaitForText("merkext: ")) << d->Screen();
    EXPECT_TRUE(d->WaitForText("cannot move the cursor or clear the screen")) << d->Screen();
    EXPECT_TRUE(d->LineModes());
}

} // namespace
} // namespace merk::test
