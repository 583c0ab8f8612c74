// The full-screen program end to end in a pseudo-terminal: start-up, an extraction chosen
// through the menu and the file dialog, context help, and the ways the program ends.
#include "pty_harness.h"
#include "tablegen/shop_tables.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <sys/wait.h>

namespace merk::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void ExpectRestored(TPtyProgram& p) {
    EXPECT_FALSE(p.AltScreen());
    EXPECT_FALSE(p.MouseReporting());
    EXPECT_TRUE(p.CursorVisible());
}

class App : public ::testing::Test {
  protected:
    App() {
        // Short, so that the created file's path fits on its row of the dialog.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Dir = fs::temp_directory_path() /
              ("mae_" + std::to_string(std::hash<std::string>{}(test) % 1000000007));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    ~App() override { fs::remove_all(Dir); }

    void WriteTable(std::uint32_t records) {
        ASSERT_TRUE(tablegen::WriteMerkatoTable((Dir / "DBF001").string(), tablegen::Dbase3Style(),
                                                records, 7));
    }
    std::unique_ptr<TPtyProgram> Start(TPtyOptions options = {}) {
        options.WorkDir = Dir.string();
        auto p = std::make_unique<TPtyProgram>(MERKEXT_PATH, std::vector<std::string>{}, options);
        EXPECT_TRUE(p->Started());
        return p;
    }
    // Past the Info dialog, which opens by itself, to the file dialog of Merkato tables.
    static void OpenMerkatoFileDialog(TPtyProgram& p) {
        ASSERT_TRUE(p.WaitForText("Merkato Extracter v2.20"));
        p.Send(keys::Esc);
        ASSERT_TRUE(p.WaitForNoText("Merkato Extracter v2.20"));
        p.Send(keys::Alt('e'));
        ASSERT_TRUE(p.WaitForText("Merkato Database"));
        p.Send(keys::Enter);
        ASSERT_TRUE(p.WaitForText("Select Merkato-Database to Extract"));
    }
    // Chooses DBF001.DBF in the file list and confirms the extraction dialog.
    static void Extract(TPtyProgram& p) {
        ASSERT_TRUE(p.WaitForText("DBF001.DBF")) << p.Screen();
        p.Send(keys::Tab); // into the list, whose focused entry goes into the name line
        ASSERT_TRUE(p.WaitForSync());
        p.Send(keys::Enter);
        ASSERT_TRUE(p.WaitForText("Merkato-Database Extracter")) << p.Screen();
        p.Send(keys::Enter);
    }

    fs::path Dir;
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
    p->Send(keys::Enter); // OK once more closes the dialog
    ASSERT_TRUE(p->WaitForNoText("Merkato-Database Extracter"));
    p->Send(keys::Alt('x'));
    EXPECT_EQ(p->WaitForExit(), 0);
    ExpectRestored(*p);
    EXPECT_FALSE(fs::exists(Dir / "ERROR.LOG"));
}

// The converter runs inside the dialog's event handling; what it writes onto the text screen
// reaches the terminal while it runs (a flush at most every 16 ms), not only at its end.
TEST_F(App, ProgressReachesTheTerminalDuringTheConversion) {
    WriteTable(4000);
    auto p = Start();
    OpenMerkatoFileDialog(*p);
    ASSERT_TRUE(p->WaitForText("DBF001.DBF")) << p->Screen();
    p->Send(keys::Tab);
    ASSERT_TRUE(p->WaitForSync());
    p->Send(keys::Enter);
    ASSERT_TRUE(p->WaitForText("Merkato-Database Extracter"));
    ASSERT_TRUE(p->WaitForSync());
    const std::size_t before = p->Output().size();
    p->Send(keys::Enter);
    ASSERT_TRUE(p->WaitForOutput("Extraction started:", before));
    const std::size_t started = p->Output().find("Extraction started:", before);
    ASSERT_TRUE(p->WaitForText("Ok, finished !!!  Press a key.....", 60000));
    EXPECT_LT(started, p->Output().find("Ok, finished", before));
    p->Send(keys::Enter);
    ASSERT_TRUE(p->WaitForNoText("Merkato-Database Extracter"));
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
    p->Send(keys::Esc);
    ASSERT_TRUE(p->WaitForNoText("THE INFO DIALOG"));
    ASSERT_TRUE(p->WaitForSync());
    EXPECT_TRUE(p->WaitForText("Merkato Extracter v2.20", 0));

    fs::remove(Dir / "EXTRACT.HLP");
    p->Send(keys::F1);
    ASSERT_TRUE(p->WaitForText("Could not open help file.")) << p->Screen();
    p->Send(keys::Enter);
    ASSERT_TRUE(p->WaitForNoText("Could not open help file."));
    p->Send(keys::Esc);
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
    p.Send(keys::Esc);
    ASSERT_TRUE(p.WaitForNoText("THE INFO DIALOG"));
    p.Send(keys::Esc);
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
                              " has been altered since it was built (its code or constant data "
                              "differ); reinstall merkext\r\n");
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
    EXPECT_TRUE(p->WaitForText("at least 80 x 25")) << p->Screen();
    ExpectRestored(*p);

    const std::string err = (Dir / "stderr.txt").string();
    const std::string cmd = "cd " + Dir.string() + " && TERM=xterm " + MERKEXT_PATH +
                            " < /dev/null > /dev/null 2> " + err;
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFile(err), "merkext: standard input is not a terminal\n");
}

} // namespace
} // namespace merk::test
