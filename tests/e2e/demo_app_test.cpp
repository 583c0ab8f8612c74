// The framework's demo application in a pseudo-terminal: menus, a dialog, the file dialog,
// message boxes and the help window, with the keyboard and with the mouse, to Alt-X.
#include "pty_harness.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace merk::test {
namespace {

namespace fs = std::filesystem;

// Where `text` shows on the screen, in cells; (-1, -1) when it does not.
std::pair<int, int> Find(TPtyProgram& p, std::string_view text) {
    for (int y = 0; y < 25; ++y) {
        const std::string row = p.Row(y);
        const auto at = row.find(text);
        if (at == std::string::npos) continue;
        int col = 0;
        for (std::size_t i = 0; i < at; ++i)
            if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++col;
        return {col, y};
    }
    return {-1, -1};
}

void ExpectRestored(TPtyProgram& p) {
    EXPECT_FALSE(p.AltScreen());
    EXPECT_FALSE(p.MouseReporting());
    EXPECT_TRUE(p.CursorVisible());
}

// A working directory with tables, a sub-directory and the help file.
class DemoAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(Dir / "shop");
        for (const char* f : {"dbf001.dbf", "DBF002.DBF", "notes.txt", "shop/dbf010.dbf"})
            std::ofstream(Dir / f) << "data";
        fs::copy_file(fs::path(MERK_SOURCE_DIR) / "samples/EXTRACT.HLP", Dir / "EXTRACT.HLP");
    }

    std::unique_ptr<TPtyProgram> Start() {
        TPtyOptions o;
        o.WorkDir = Dir.string();
        auto p = std::make_unique<TPtyProgram>(DEMO_APP, std::vector<std::string>{}, o);
        EXPECT_TRUE(p->Started());
        EXPECT_TRUE(p->WaitForSync());
        return p;
    }

    // Sends keys and waits until the program has handled them and drawn.
    static void Keys(TPtyProgram& p, std::string_view bytes) {
        p.Send(bytes);
        ASSERT_TRUE(p.WaitForSync()) << p.Screen();
    }
    // A click, and the same wait.
    static bool Click(TPtyProgram& p, int x, int y) { return p.Click(x, y) && p.WaitForSync(); }
    // Two clicks sent together, so that they arrive within the double-click time.
    static bool DoubleClick(TPtyProgram& p, int x, int y) {
        return p.Click(x, y) && p.Click(x, y) && p.WaitForSync();
    }

    std::string D(const char* name) const { return (Dir / name).string(); }

    merk::test::TTempDir Tmp{"merk_demo"};
    const fs::path Dir = Tmp.Path;
};

TEST_F(DemoAppTest, KeyboardFromStartToAltX) {
    auto pp = Start();
    TPtyProgram& p = *pp;
    EXPECT_NE(p.Row(0).find("File  Help"), std::string::npos) << p.Screen();
    EXPECT_NE(p.Row(24).find("Alt-X Exit  Alt-F3 Close  F1 Help"), std::string::npos);

    // A dialog with an input line and a list.
    Keys(p, keys::Alt('f'));
    Keys(p, "d");
    ASSERT_TRUE(p.WaitForText("Name and Fruit"));
    Keys(p, "Kim");
    Keys(p, keys::kTab);
    Keys(p, keys::kDown);
    Keys(p, keys::kEnter);
    ASSERT_TRUE(p.WaitForText("Name: Kim, fruit: Banana")) << p.Screen();
    Keys(p, keys::kEnter);
    EXPECT_TRUE(p.WaitForNoText("Name: Kim"));

    // The file dialog: into a directory, then a name typed without its extension.
    Keys(p, keys::Alt('f'));
    Keys(p, "o");
    ASSERT_TRUE(p.WaitForText("Open a Table"));
    EXPECT_TRUE(p.WaitForText("DBF002.DBF"));
    EXPECT_EQ(Find(p, "notes.txt").first, -1);
    Keys(p, "shop");
    Keys(p, keys::kEnter);
    ASSERT_TRUE(p.WaitForText("dbf010.dbf")) << p.Screen();
    Keys(p, "dbf010");
    Keys(p, keys::kEnter);
    ASSERT_TRUE(p.WaitForText("Chosen: " + D("shop/dbf010.dbf"))) << p.Screen();
    Keys(p, keys::kEnter);

    // Again: the name taken is in the history list.
    Keys(p, keys::Alt('f'));
    Keys(p, "o");
    Keys(p, keys::kDown);
    const auto [hx, hy] = Find(p, " dbf010 ");
    ASSERT_GE(hx, 0) << p.Screen();
    Keys(p, keys::kEnter);
    // F1 in the file dialog shows the topic of its help context.
    Keys(p, keys::F1);
    ASSERT_TRUE(p.WaitForText("MERKATO DATABASE")) << p.Screen();
    Keys(p, keys::kEsc);
    EXPECT_TRUE(p.WaitForNoText("MERKATO DATABASE"));
    Keys(p, keys::kEnter);
    ASSERT_TRUE(p.WaitForText("Chosen: " + D("dbf010.DBF"))) << p.Screen();
    Keys(p, keys::kEnter);

    // The help window: Tab chooses a reference, Enter follows it, Backspace goes back.
    Keys(p, keys::F1);
    ASSERT_TRUE(p.WaitForText("MERKATO EXTRACTER"));
    const auto [rx, ry] = Find(p, "Merkato Database");
    ASSERT_GE(rx, 0);
    EXPECT_EQ(p.Cell(rx, ry).Bg, 1); // the chosen reference
    EXPECT_EQ(p.Cell(rx, ry).ShownFg(), 14);
    Keys(p, keys::kTab);
    EXPECT_EQ(p.Cell(rx, ry).Bg, 3); // a reference not chosen
    EXPECT_EQ(p.Cell(rx, ry).ShownFg(), 14);
    Keys(p, keys::kShiftTab);
    Keys(p, keys::kEnter);
    ASSERT_TRUE(p.WaitForText("MERKATO DATABASE"));
    Keys(p, "\x7f"); // Backspace
    ASSERT_TRUE(p.WaitForText("MERKATO EXTRACTER"));
    Keys(p, keys::kPgDn);
    EXPECT_EQ(Find(p, "MERKATO EXTRACTER").first, -1);
    Keys(p, keys::kEsc);
    EXPECT_TRUE(p.WaitForNoText("Help ═"));

    // A message box: its hot letter answers.
    Keys(p, keys::Alt('f'));
    Keys(p, "m");
    ASSERT_TRUE(p.WaitForText("Do you like the demo?"));
    EXPECT_TRUE(p.WaitForText(" Confirm "));
    Keys(p, "y");
    ASSERT_TRUE(p.WaitForText("Answer: yes")) << p.Screen();
    Keys(p, keys::kEsc);

    p.Send(keys::Alt('x'));
    EXPECT_EQ(p.WaitForExit(), 0);
    ExpectRestored(p);
}

TEST_F(DemoAppTest, MouseThroughMenusFileDialogMessageBoxAndHelp) {
    auto pp = Start();
    TPtyProgram& p = *pp;
    ASSERT_TRUE(p.WaitForMouseMode());

    // The menu and the file dialog: a double click takes an entry.
    ASSERT_TRUE(Click(p, 3, 0));
    const auto [ox, oy] = Find(p, "Open table...");
    ASSERT_GE(ox, 0) << p.Screen();
    ASSERT_TRUE(Click(p, ox + 2, oy));
    ASSERT_TRUE(p.WaitForText("Open a Table"));
    const auto [fx, fy] = Find(p, "DBF002.DBF");
    ASSERT_GE(fx, 0);
    ASSERT_TRUE(DoubleClick(p, fx + 2, fy));
    ASSERT_TRUE(p.WaitForText("Chosen: " + D("DBF002.DBF"))) << p.Screen();
    const auto [kx, ky] = Find(p, " OK ");
    ASSERT_GE(kx, 0);
    ASSERT_TRUE(Click(p, kx + 2, ky));
    EXPECT_TRUE(p.WaitForNoText("Chosen:"));

    // Into a directory with a double click, then out again with "../".
    ASSERT_TRUE(Click(p, 3, 0));
    ASSERT_TRUE(Click(p, ox + 2, oy));
    ASSERT_TRUE(p.WaitForText("Open a Table"));
    const auto [sx, sy] = Find(p, "shop/");
    ASSERT_TRUE(DoubleClick(p, sx + 1, sy));
    ASSERT_TRUE(p.WaitForText("dbf010.dbf")) << p.Screen();
    EXPECT_TRUE(p.WaitForText(D("shop") + "/*.DBF"));
    // The Cancel button.
    const auto [cx, cy] = Find(p, "Cancel");
    ASSERT_TRUE(Click(p, cx + 1, cy));
    EXPECT_TRUE(p.WaitForNoText("Open a Table"));

    // A message box answered with the mouse.
    ASSERT_TRUE(Click(p, 3, 0));
    const auto [mx, my] = Find(p, "Message");
    ASSERT_TRUE(Click(p, mx + 1, my));
    ASSERT_TRUE(p.WaitForText("Do you like the demo?")) << mx << "," << my << "\n" << p.Screen();
    const auto [nx, ny] = Find(p, " No ");
    ASSERT_GE(nx, 0) << p.Screen();
    ASSERT_TRUE(Click(p, nx + 1, ny));
    ASSERT_TRUE(p.WaitForText("Answer: no")) << p.Screen();
    ASSERT_TRUE(Click(p, 40, 14));
    EXPECT_TRUE(p.WaitForNoText("Answer: no"));

    // The help window: a click follows a reference, the close icon closes it.
    ASSERT_TRUE(Click(p, 9, 0));
    const auto [hx, hy] = Find(p, "Contents");
    ASSERT_TRUE(Click(p, hx + 1, hy));
    ASSERT_TRUE(p.WaitForText("MERKATO EXTRACTER"));
    const auto [rx, ry] = Find(p, "Orvalo Database");
    ASSERT_GE(rx, 0);
    ASSERT_TRUE(Click(p, rx + 3, ry));
    ASSERT_TRUE(p.WaitForText("ORVALO DATABASE")) << p.Screen();
    const auto [ix, iy] = Find(p, "[■]");
    ASSERT_GE(ix, 0);
    ASSERT_TRUE(Click(p, ix + 1, iy));
    EXPECT_TRUE(p.WaitForNoText("ORVALO DATABASE"));

    // Alt-X Exit on the status line.
    ASSERT_TRUE(p.Click(3, 24));
    EXPECT_EQ(p.WaitForExit(), 0);
    ExpectRestored(p);
}

TEST_F(DemoAppTest, HelpFileThatIsMissingIsReported) {
    fs::remove(Dir / "EXTRACT.HLP");
    auto pp = Start();
    TPtyProgram& p = *pp;
    Keys(p, keys::F1);
    ASSERT_TRUE(p.WaitForText("Could not open help file.")) << p.Screen();
    EXPECT_TRUE(p.WaitForText(" Error "));
    Keys(p, keys::kEnter);
    EXPECT_TRUE(p.WaitForNoText("Could not open help file."));
    p.Send(keys::Alt('x'));
    EXPECT_EQ(p.WaitForExit(), 0);
}

TEST_F(DemoAppTest, TerminalIsRestoredAfterABreakAndARunTimeError) {
    {
        auto pp = Start();
        pp->Kill(SIGTERM);
        EXPECT_EQ(pp->WaitForExit(), 255);
        ExpectRestored(*pp);
    }
    auto pp = Start();
    TPtyProgram& p = *pp;
    Keys(p, keys::Alt('f'));
    p.Send("f");
    EXPECT_EQ(p.WaitForExit(), 1);
    ExpectRestored(p);
}

} // namespace
} // namespace merk::test
