// Message boxes, the sound routine and the file-existence test.
#include "app/message_box.h"

#include "temp_dir.h"
#include "test_driver.h"
#include "test_files.h"
#include "ui/button.h"
#include "ui/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace merk::app {
namespace {

using ui::kbEnter;
using ui::kbEsc;
using ui::kbTab;
using ui::TTestDriver;

// Runs message boxes against a scripted driver and checks their screen image, returned command and
// sound. The script is queued before MessageBox is called, because the call returns only once a
// scripted key or click has closed the box; checks on an open box therefore sit in Then callbacks.
// Sounds reach gSounds through SoundObserver, which the fixture sets and clears around each test.
// Other tests build boxes without running them, or check string formatting and file lookup on
// their own.
std::vector<std::uint16_t> gSounds;
void RecordSound(std::uint16_t kind) {
    gSounds.push_back(kind);
}

class MessageBoxTest : public ::testing::Test {
  protected:
    MessageBoxTest() {
        App.InitViews();
        // The vector is global, so sounds from an earlier test would otherwise be counted in this
        // one.
        gSounds.clear();
        SoundObserver = &RecordSound;
    }
    ~MessageBoxTest() override { SoundObserver = nullptr; }

    // App is constructed from Drv, so Drv has to be declared first; it is also destroyed last.
    TTestDriver Drv;
    ui::TApplication App{Drv};
};

// A 40 x 9 box centred on the 80 x 23 desktop below the menu line: screen columns 20..59,
// rows 8..16; its button row is row 14.
TEST_F(MessageBoxTest, ErrorBoxWithOkButton) {
    Drv.Then([&] {
        EXPECT_EQ(Drv.Text(20, 8, 40), "╔═[■]═══════════ Error ════════════════╗");
        EXPECT_EQ(Drv.Text(20, 9, 40), "║                                      ║");
        EXPECT_EQ(Drv.Text(20, 10, 40), "║  Could not open help file.           ║");
        EXPECT_EQ(Drv.Text(20, 13, 40), "║                                      ║");
        EXPECT_EQ(Drv.Text(20, 14, 40), "║                 OK    ▄              ║");
        EXPECT_EQ(Drv.Text(20, 15, 40), "║               ▀▀▀▀▀▀▀▀▀              ║");
        EXPECT_EQ(Drv.Text(20, 16, 40), "╚══════════════════════════════════════╝");
        // The button covers columns 15..24 of the box: face 15..23, shadow column 24.
        for (int x = 35; x <= 43; ++x)
            EXPECT_EQ(Drv.Attr(x, 14) >> 4, 0x2) << x;
        // The title is "O~K~", so the O at column 38 has the plain text colour and the K at 39 the
        // hot one.
        EXPECT_EQ(Drv.Attr(38, 14), 0x2F); // focused button text
        EXPECT_EQ(Drv.Attr(39, 14), 0x2E); // its hot letter
        EXPECT_EQ(Drv.Attr(44, 14), 0x70); // shadow
        EXPECT_EQ(Drv.Attr(23, 10), 0x70); // static text
        EXPECT_EQ(Drv.Attr(60, 9), 0x08);  // the box's own shadow on the desktop
    });
    Drv.Key(kbEsc);
    EXPECT_EQ(MessageBox("Could not open help file.", {}, mfError | mfOKButton), ui::cmCancel);
}

// One way to close a box: Script queues the input, Options selects the buttons and Result is the
// command expected back. The name comes from the base and labels the test.
struct TCloseCase : merk::test::TNamedCase {
    std::uint16_t Options;
    std::function<void(TTestDriver&)> Script;
    std::uint16_t Result;
};

class MessageBoxCloseTest : public MessageBoxTest,
                            public ::testing::WithParamInterface<TCloseCase> {};

// With three buttons (34 columns) the buttons start at box column 3: Yes at screen column
// 23, No at 35, Cancel at 47, on row 14.
INSTANTIATE_TEST_SUITE_P(
    Ways, MessageBoxCloseTest,
    ::testing::Values(
        TCloseCase{"EscCancels", 0x401, [](TTestDriver& d) { d.Key(kbEsc); }, ui::cmCancel},
        TCloseCase{"EnterPressesTheFocusedButton", 0x401, [](TTestDriver& d) { d.Key(kbEnter); },
                   ui::cmOK},
        TCloseCase{"ClickOnOk", 0x401, [](TTestDriver& d) { d.Click(37, 14); }, ui::cmOK},
        TCloseCase{"CloseIconCancels", 0x401, [](TTestDriver& d) { d.Click(23, 8); }, ui::cmCancel},
        TCloseCase{"FirstButtonHasTheFocus", mfConfirmation | mfYesNoCancel,
                   [](TTestDriver& d) { d.Key(kbEnter); }, ui::cmYes},
        TCloseCase{"HotLetterNo", mfConfirmation | mfYesNoCancel,
                   [](TTestDriver& d) { d.Key('n'); }, ui::cmNo},
        TCloseCase{"TabReachesCancel", mfConfirmation | mfYesNoCancel,
                   [](TTestDriver& d) {
                       // Focus starts on Yes, so the first Tab moves to No and the second to
                       // Cancel.
                       d.Keys({kbTab, kbTab, kbEnter});
                   },
                   ui::cmCancel},
        TCloseCase{"ClickOnCancel", mfConfirmation | mfYesNoCancel,
                   [](TTestDriver& d) { d.Click(50, 14); }, ui::cmCancel}),
    [](const auto& info) { return info.param.Name; });

TEST_P(MessageBoxCloseTest, ReturnsTheCommandAndSoundsAfterClosing) {
    const TCloseCase& c = GetParam();
    c.Script(Drv);
    EXPECT_EQ(MessageBox("Message", {}, c.Options), c.Result);
    // Only cmOK gives the confirming sound. Yes and No count with Cancel here and give the
    // warning.
    EXPECT_EQ(gSounds, std::vector<std::uint16_t>{c.Result == ui::cmOK ? sndConfirm : sndWarning});
    // Input left in the script would mean the box closed earlier than the case intended.
    EXPECT_TRUE(Drv.ScriptDone());
}

TEST_F(MessageBoxTest, TitlesAndButtonsByOptions) {
    struct TCase {
        std::uint16_t Options;
        const char* Title;
        std::vector<std::pair<int, std::string>> Buttons; // box column, title
    };
    // Buttons are 10 columns wide with gaps of 2, and the row is centred in the 40 columns. One
    // starts at (40 - 10) / 2 = 15; two take 22 columns and start at 9 and 21; three take 34 and
    // start at 3, 15 and 27. Four would take 46, so the start is held at 0.
    const TCase cases[] = {
        {mfWarning | mfYesButton, "Warning", {{15, "~Y~es"}}},
        {mfError | mfNoButton, "Error", {{15, "~N~o"}}},
        {mfInformation | mfOKCancel, "Information", {{9, "O~K~"}, {21, "Cancel"}}},
        {mfConfirmation | mfYesNoCancel, "Confirm", {{3, "~Y~es"}, {15, "~N~o"}, {27, "Cancel"}}},
        // Four buttons are wider than the box: they start at its left edge.
        {mfError | 0x0F00, "Error", {{0, "~Y~es"}, {12, "~N~o"}, {24, "O~K~"}, {36, "Cancel"}}},
    };
    for (const TCase& c : cases) {
        // The box is only built, never run, so no script is needed and its views can be inspected
        // directly.
        auto box = ui::NewMessageBox(ui::TRect(0, 0, 40, 9), "Text", c.Options);
        EXPECT_EQ(box->Title, c.Title) << c.Options;
        std::vector<std::pair<int, std::string>> buttons;
        // The list also holds views that are not buttons, hence the cast. The comparison below
        // depends on order as well, so the buttons must come up from left to right.
        for (ui::TView* v : box->Subviews()) {
            if (auto* b = dynamic_cast<ui::TButton*>(v)) {
                buttons.emplace_back(b->Origin.X, b->Title);
                EXPECT_EQ(b->GetBounds().Height(), 2);
                // Relative to the box: with its top on screen row 8, this is the button row 14
                // used above.
                EXPECT_EQ(b->Origin.Y, 6);
                EXPECT_EQ(b->Flags, ui::bfNormal);
            }
        }
        EXPECT_EQ(buttons, c.Buttons) << c.Options;
    }
}

TEST_F(MessageBoxTest, InsertInAppRunsInTheApplication) {
    for (std::uint16_t options : {std::uint16_t(0x401), std::uint16_t(0x481)}) {
        // Reset for each option value, so a callback that did not run shows up as a null owner.
        ui::TGroup* owner = nullptr;
        // Read while the box is open, since the owner can't be looked up through the top view once
        // MessageBox has returned.
        Drv.Then([&] { owner = ui::TView::TheTopView->Owner; });
        Drv.Key(kbEsc);
        MessageBox("Where", {}, options);
        EXPECT_EQ(owner, (options & mfInsertInApp) ? static_cast<ui::TGroup*>(ui::Application)
                                                   : static_cast<ui::TGroup*>(ui::DeskTop));
    }
}

TEST_F(MessageBoxTest, FrameworkBoxesGoThroughTheApplication) {
    InstallMessageBoxHandler(); // as the program does where it starts
    Drv.Key(kbEnter);
    EXPECT_EQ(ui::MessageBox("From a framework view", mfError | mfOKButton), ui::cmOK);
    // The recorded sound shows that the call went through the application's own message box.
    EXPECT_EQ(gSounds, std::vector<std::uint16_t>{sndConfirm});
}

TEST_F(MessageBoxTest, SoundIsOffAndStaysSilent) {
    // The observer is told of a sound even while SoundEnabled is false, which is what lets the
    // other tests check sounds in silence.
    EXPECT_FALSE(SoundEnabled);
    PlaySound(sndConfirm);
    PlaySound(sndWarning);
    EXPECT_EQ(gSounds, (std::vector<std::uint16_t>{sndConfirm, sndWarning}));
}

TEST(MessageBoxWithoutProgram, Cancels) {
    // No fixture here, so no application exists. The assertion stops the test before MessageBox if
    // one is still set, as there is no script to close a box.
    ASSERT_EQ(ui::Application, nullptr);
    EXPECT_EQ(MessageBox("Nobody", {}, 0x401), ui::cmCancel);
}

TEST(FormatStr, Conversions) {
    EXPECT_EQ(FormatStr("plain", {}), "plain");
    EXPECT_EQ(FormatStr("File %s not found", {"A.DBF"}), "File A.DBF not found");
    EXPECT_EQ(FormatStr("%d of %d", {3L, 12L}), "3 of 12");
    // The sign counts towards the width: -42 in five zero-padded places becomes -0042.
    EXPECT_EQ(FormatStr("[%5d|%-5d|%05d]", {42L, 42L, -42L}), "[   42|42   |-0042]");
    EXPECT_EQ(FormatStr("[%-6s|%6s]", {"ab", "cd"}), "[ab    |    cd]");
    EXPECT_EQ(FormatStr("%x %X %c", {255L, 255L, 65L}), "ff FF A");
    // "%%" gives one percent sign, and "%s" with no argument left gives nothing.
    EXPECT_EQ(FormatStr("100%% %s", {}), "100% ");
    // An unknown conversion and a percent sign at the end are copied unchanged.
    EXPECT_EQ(FormatStr("%q and %", {}), "%q and %");
}

class FileExistsTest : public ::testing::Test {
  protected:
    FileExistsTest() {
        std::filesystem::create_directories(Dir / "sub");
        std::ofstream(Dir / "dbf001.dbf") << "x";
    }
    merk::test::TTempDir Tmp{"merk_file_exists"};
    // Initialised from Tmp, so it must stay declared after it.
    const std::filesystem::path Dir = Tmp.Path;
};

TEST_F(FileExistsTest, FilesOnlyWhereTheNamePoints) {
    const std::string d = Dir.string() + "/";
    EXPECT_TRUE(FileExists(d + "dbf001.dbf"));
    // The file on disk has a lower-case name, so the lookup has to ignore case.
    EXPECT_TRUE(FileExists(d + "DBF001.DBF"));
    EXPECT_FALSE(FileExists(d + "dbf002.dbf"));
    EXPECT_FALSE(FileExists(d + "sub"));
    // This pattern would match dbf001.dbf if wildcards were expanded; they are taken as no file
    // instead.
    EXPECT_FALSE(FileExists(d + "DBF???.DBF"));
    EXPECT_FALSE(FileExists(d + "*.*"));
    EXPECT_FALSE(FileExists(""));
    // Without a directory part: the current directory, not a search path.
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(Dir);
    EXPECT_TRUE(FileExists("Dbf001.Dbf"));
    // The file is now one level up, and the bare name must not find it there.
    std::filesystem::current_path(Dir / "sub");
    EXPECT_FALSE(FileExists("dbf001.dbf"));
    // The current directory belongs to the whole process, so later tests would otherwise start in
    // this one's directory.
    std::filesystem::current_path(cwd);
}

} // namespace
} // namespace merk::app
