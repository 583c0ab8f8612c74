// The application object on the test driver: start-up, menus, status line, context help, the
// right-button rule, idle work, the Info and credits dialogs and the command handling.
#include "app/extract_app.h"
#include "app/info_dialog.h"
#include "app/message_box.h"
#include "dialogs/help_window.h"
#include "dialogs/history_list.h"
#include "extract/converters.h"
#include "extraction_dialogs/extract_dialog.h"
#include "lindo_kind.h"
#include "screen/cp437.h"
#include "screen/text_screen.h"
#include "tablegen/shop_tables.h"
#include "tablegen/table_gen.h"
#include "temp_dir.h"
#include "test_driver.h"
#include "test_files.h"
#include "ui/window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace merk::app {
namespace {

namespace fs = std::filesystem;
using namespace merk::ui;

std::vector<std::uint16_t> gSounds;

std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string Cp437Line(std::string_view bytes) {
    return Cp437ToUtf8(bytes);
}
void RecordSound(std::uint16_t kind) {
    gSounds.push_back(kind);
}

// A help file with one recognisable line per context of the program.
constexpr const char* kHelpText = ".topic 0 start\nTOPIC OF THE DESKTOP\n\n"
                                  ".topic 2 info\nTOPIC OF THE INFO DIALOG\n\n"
                                  ".topic 4 merkato\nTOPIC OF MERKATO TABLES\n\n"
                                  ".topic 5 orvalo\nTOPIC OF ORVALO TABLES\n";

// The Info dialog: 60 x 13 centred on the 80 x 23 desktop, so screen columns 10..69, rows 6..18.
constexpr int kInfoX = 10;
constexpr int kInfoY = 6;
// The credits: 74 x 21, screen columns 3..76, rows 2..22.
constexpr int kCreditsX = 3;
constexpr int kCreditsY = 2;

// The application in a directory of its own, which is current while the test runs.
class AppShell : public ::testing::Test {
  protected:
    AppShell() {
        Saved = fs::current_path();
        fs::current_path(Dir);
        SetTextScreen(&Text);
        gSounds.clear();
        SoundObserver = &RecordSound;
        ClearHistory();
    }
    ~AppShell() override {
        App.reset();
        SoundObserver = nullptr;
        SetTextScreen(nullptr);
        fs::current_path(Saved);
    }

    TExtractApp& Start() {
        App = std::make_unique<TExtractApp>(Drv);
        return *App;
    }
    // Runs the program until the script's Alt-X; the whole script must have been used.
    void RunToEnd() {
        Drv.Key(kbAltX);
        Start().Run();
        EXPECT_TRUE(Drv.ScriptDone());
    }
    void Touch(const std::string& name) { std::ofstream(Dir / name) << "x"; }
    void WriteHelp() { std::ofstream(Dir / "EXTRACT.HLP") << kHelpText; }
    // The title of the modal view in front, or empty when the application itself runs.
    std::string TopTitle() const {
        auto* w = dynamic_cast<TWindow*>(TView::TheTopView);
        return w ? w->Title : std::string();
    }
    bool ScreenShows(std::string_view text) const {
        for (int y = 0; y < 25; ++y)
            if (Drv.Line(y).find(text) != std::string::npos) return true;
        return false;
    }

    // Short, so that the path of a created file fits on its row of the screen.
    merk::test::TTempDir Tmp{"mas"};
    const fs::path Dir = Tmp.Path;
    fs::path Saved;
    TTestDriver Drv;
    TTextScreen Text{Drv.Screen()};
    std::unique_ptr<TExtractApp> App;
};

TEST_F(AppShell, StartUpShowsTheInfoDialogOverMenuStatusClockAndMemory) {
    Drv.Then([&] {
        EXPECT_EQ(TopTitle(), "Info");
        EXPECT_EQ(Drv.Text(0, 0, 16), "  ≡  Extracter  ");
        EXPECT_EQ(Drv.Attr(0, 0), 0x70);
        EXPECT_EQ(Drv.Attr(2, 0), 0x74); // hot letters
        EXPECT_EQ(Drv.Attr(5, 0), 0x74);
        EXPECT_EQ(Drv.Attr(6, 0), 0x70);
        EXPECT_EQ(Drv.Text(0, 24, 36), " Alt-X Exit  Alt-F3 Close  F1 Help  ");
        EXPECT_EQ(Drv.Attr(1, 24), 0x74);
        EXPECT_EQ(Drv.Attr(7, 24), 0x70);
        // The clock in the last nine columns of the menu line, the free memory in nine
        // columns of the status line ending one column before the right edge.
        EXPECT_EQ(App->Clock->GetBounds(), TRect(71, 0, 80, 1));
        EXPECT_EQ(App->Heap->GetBounds(), TRect(70, 24, 79, 25));
        EXPECT_EQ(App->Clock->Shown().size(), 8u);
        EXPECT_EQ(Drv.Text(71, 0, 9), " " + App->Clock->Shown());
        EXPECT_FALSE(App->Heap->Shown().empty());
        EXPECT_EQ(Drv.Text(70, 24, 9), App->Heap->Shown());
        EXPECT_EQ(Drv.Text(79, 24, 1), " ");
        // Behind the dialog, the desktop.
        EXPECT_EQ(Drv.Line(1), Repeat("░", 80));
    });
    Drv.Key(kbEsc);
    RunToEnd();
    EXPECT_TRUE(gSounds.empty());
}

TEST_F(AppShell, InfoDialogCellByCell) {
    Drv.Then([&] {
        const std::vector<std::string> rows = {
            "╔═[■]══════════════════════ Info ══════════════════════════╗",
            "║                                                          ║",
            "║                 Merkato Extracter v2.20                  ║",
            "║                                                          ║",
            "║     Shop product tables to Merkato import text files     ║",
            "║                                                          ║",
            "║                   Tandrel Developments                   ║",
            "║          Software Design & Distribution Office           ║",
            "║                                                          ║",
            "║                                                          ║",
            "║            OK    ▄        Tandrel Developments   ▄       ║",
            "║          ▀▀▀▀▀▀▀▀▀      ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀       ║",
            "╚══════════════════════════════════════════════════════════╝",
        };
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
            EXPECT_EQ(Drv.Text(kInfoX, kInfoY + i, 60), rows[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(Drv.Attr(kInfoX + 5, kInfoY + 2), 0x70); // static text
        // "O~K": the hot part runs from the tilde to the end; the OK button has the focus.
        EXPECT_EQ(Drv.Attr(kInfoX + 13, kInfoY + 10), 0x2F);
        EXPECT_EQ(Drv.Attr(kInfoX + 14, kInfoY + 10), 0x2E);
        EXPECT_EQ(Drv.Attr(kInfoX + 28, kInfoY + 10), 0x2E); // "T" of the other button
        EXPECT_EQ(Drv.Attr(kInfoX + 29, kInfoY + 10), 0x20);
        EXPECT_EQ(Drv.Attr(kInfoX + 60, kInfoY + 1), 0x08); // the dialog's shadow
    });
    Drv.Key(kbEnter); // the focused OK button closes it
    Drv.Then([&] { EXPECT_EQ(TopTitle(), ""); });
    RunToEnd();
}

TEST_F(AppShell, CreditsOpenTwiceAndSoundByHowTheyClose) {
    auto credits = [&] {
        EXPECT_EQ(TopTitle(), "Tandrel Developments");
        EXPECT_EQ(Drv.Text(kCreditsX, kCreditsY, 74),
                  "╔═[■]" + Repeat("═", 21) + " Tandrel Developments " + Repeat("═", 25) + "╗");
        EXPECT_EQ(Drv.Text(kCreditsX, kCreditsY + 2, 74),
                  "║ Many thanks to our team:                                               ║");
        EXPECT_EQ(Drv.Text(kCreditsX, kCreditsY + 3, 74), "║" + Repeat("═", 72) + "║");
        const auto lines = CreditLines();
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(Drv.Text(kCreditsX + 2, kCreditsY + 4 + i, 71),
                      Cp437Line(lines[static_cast<std::size_t>(i)]))
                << i;
        // The OK button, inserted last, covers dialog columns 60..69 of the last two lines.
        EXPECT_EQ(Drv.Text(kCreditsX + 2, kCreditsY + 18, 58), Cp437Line(lines[14].substr(0, 58)));
        EXPECT_EQ(Drv.Text(kCreditsX + 60, kCreditsY + 18, 10), "   OK    ▄");
        EXPECT_EQ(Drv.Text(kCreditsX + 60, kCreditsY + 19, 10), " ▀▀▀▀▀▀▀▀▀");
        EXPECT_EQ(Drv.Text(kCreditsX + 70, kCreditsY + 19, 3), Cp437Line(lines[15].substr(68, 3)));
        EXPECT_EQ(Drv.Text(kCreditsX, kCreditsY + 20, 1), "╚");
    };
    Drv.Key('t'); // the hot letter of the second button
    Drv.Then(credits);
    Drv.Key(kbEsc);
    Drv.Then([&] {
        EXPECT_EQ(TopTitle(), "Info");
        EXPECT_EQ(gSounds, std::vector<std::uint16_t>{sndWarning});
    });
    Drv.Key(kbAltT);
    Drv.Then(credits);
    Drv.Key(kbEnter);
    Drv.Then([&] { EXPECT_EQ(TopTitle(), "Info"); });
    Drv.Key(kbEsc);
    RunToEnd();
    EXPECT_EQ(gSounds, (std::vector<std::uint16_t>{sndWarning, sndConfirm}));
}

TEST(CreditLines, SixteenLinesInTheirColumns) {
    const auto lines = CreditLines();
    for (const std::string& l : lines) {
        ASSERT_EQ(l.size(), static_cast<std::size_t>(kCreditWidth)) << l;
        EXPECT_NE(l[0], ' ') << l;
        EXPECT_EQ(l[21], '(') << l;
        EXPECT_EQ(l.substr(37, 2), ": ") << l;
        EXPECT_NE(l[39], ' ') << l;
        const std::size_t close = l.find(')');
        EXPECT_TRUE(close > 21 && close < 37) << l;
    }
    EXPECT_EQ(InfoText().substr(0, 2), "\x03\n");
}

TEST_F(AppShell, RightButtonAndCombinationsDoNothing) {
    const std::uint8_t both = mbLeftButton | mbRightButton;
    // On the Info dialog's OK button.
    Drv.MouseDown(kInfoX + 13, kInfoY + 10, mbRightButton);
    Drv.MouseUp(kInfoX + 13, kInfoY + 10);
    Drv.MouseDown(kInfoX + 13, kInfoY + 10, both);
    Drv.MouseUp(kInfoX + 13, kInfoY + 10);
    Drv.Then([&] { EXPECT_EQ(TopTitle(), "Info"); });
    Drv.Key(kbEsc);
    // On the menu bar.
    Drv.MouseDown(6, 0, mbRightButton);
    Drv.MouseUp(6, 0);
    Drv.Then([&] {
        EXPECT_EQ(TopTitle(), "");
        EXPECT_FALSE(ScreenShows("Merkato Database"));
    });
    // On "Alt-X Exit" of the status line: the program goes on.
    Drv.MouseDown(3, 24, mbRightButton);
    Drv.MouseUp(3, 24);
    Drv.Idle();
    // The left button still works.
    Drv.Click(6, 0);
    Drv.Then([&] { EXPECT_TRUE(ScreenShows("Merkato Database")); });
    Drv.Key(kbEsc);
    RunToEnd();
}

// An open menu acts on the release of a button: no event of a right-button press, down,
// move, repeat or up, reaches it, and the left button works on afterwards.
TEST_F(AppShell, RightButtonDoesNothingInAnOpenMenu) {
    Drv.Key(kbEsc);
    Drv.Click(6, 0); // "Extracter": its box opens below the bar
    Drv.Then([&] { ASSERT_NE(Drv.Line(2).find("Merkato Database"), std::string::npos); });
    Drv.MouseDown(8, 2, mbRightButton);
    Drv.MouseMove(8, 3, mbRightButton);
    Drv.Event([] {
        TEvent e;
        e.What = evMouseAuto;
        e.Mouse.Buttons = mbRightButton;
        e.Mouse.Where = {8, 3};
        return e;
    }());
    Drv.MouseUp(8, 3);
    Drv.Then([&] {
        EXPECT_EQ(TopTitle(), "");
        EXPECT_FALSE(ScreenShows("Select"));
        EXPECT_TRUE(ScreenShows("Merkato Database")); // still open
    });
    // Left held, right pressed too: the left button's release still ends the press.
    Drv.MouseDown(8, 2, mbLeftButton);
    Drv.MouseDown(8, 2, mbLeftButton | mbRightButton);
    Drv.MouseUp(8, 2);
    Drv.Then([&] { EXPECT_TRUE(ScreenShows("Select Merkato-Database to Extract")); });
    Drv.Key(kbEsc);
    RunToEnd();
}

// Alt-Space opens the "≡" menu, as the key of the menu whose name is that character.
TEST_F(AppShell, AltSpaceOpensTheSystemMenu) {
    Drv.Key(kbEsc);
    Drv.Key(kbAltSpace);
    Drv.Then([&] { EXPECT_NE(Drv.Line(2).find("Info"), std::string::npos) << Drv.Line(2); });
    Drv.Key(kbEnter);
    Drv.Then([&] { EXPECT_EQ(TopTitle(), "Info"); });
    Drv.Key(kbEsc);
    RunToEnd();
}

TEST_F(AppShell, HelpFileFoundInTheCurrentDirectoryFirst) {
    const fs::path other = Dir / "program";
    fs::create_directories(other);
    std::ofstream(other / "extract.hlp") << kHelpText;
    EXPECT_EQ(SearchHelpFile(other.string()), (other / "extract.hlp").string());
    EXPECT_EQ(SearchHelpFile(other.string() + "/"), (other / "extract.hlp").string());
    WriteHelp();
    EXPECT_EQ(SearchHelpFile(other.string()), "EXTRACT.HLP");
    fs::remove(Dir / "EXTRACT.HLP");
    fs::remove(other / "extract.hlp");
    EXPECT_EQ(SearchHelpFile(other.string()), "");
    EXPECT_EQ(SearchHelpFile(""), "");
}

TEST_F(AppShell, HelpFileOfAnInstalledProgramIsFoundInItsDataDirectory) {
    const fs::path bin = Dir / "prefix" / "bin";
    const fs::path data = Dir / "prefix" / "share" / "merkext";
    fs::create_directories(bin);
    fs::create_directories(data);
    std::ofstream(data / "extract.hlp") << kHelpText;
    EXPECT_EQ(fs::canonical(SearchHelpFile(bin.string())), fs::canonical(data / "extract.hlp"));
    // Beside the program comes first.
    std::ofstream(bin / "EXTRACT.HLP") << kHelpText;
    EXPECT_EQ(SearchHelpFile(bin.string()), (bin / "EXTRACT.HLP").string());
}

TEST_F(AppShell, HelpOpensForTheContextOfTheFocusedViewOrMenuItem) {
    WriteHelp();
    Drv.Key(kbF1); // in the Info dialog
    Drv.Then([&] {
        EXPECT_EQ(TopTitle(), "Help");
        EXPECT_TRUE(ScreenShows("TOPIC OF THE INFO DIALOG"));
        // The help window's colours come from the extended application palette.
        auto* w = dynamic_cast<THelpWindow*>(TView::TheTopView);
        ASSERT_NE(w, nullptr);
        const TPoint p = w->Viewer()->MakeGlobal({0, 0});
        EXPECT_NE(Drv.Attr(p.X, p.Y), kErrorAttr);
        EXPECT_EQ(Drv.Attr(p.X, p.Y), 0x30);
    });
    Drv.Key(kbF1); // not a second window
    Drv.Then([&] {
        int windows = 0;
        for (TView* v : App->Subviews())
            windows += dynamic_cast<THelpWindow*>(v) != nullptr;
        EXPECT_EQ(windows, 1);
    });
    Drv.Key(kbEsc);
    Drv.Then([&] {
        EXPECT_EQ(TopTitle(), "Info");
        EXPECT_EQ(gSounds, std::vector<std::uint16_t>{sndWarning});
    });
    Drv.Key(kbEsc);
    Drv.Key(kbF1); // on the desktop
    Drv.Then([&] { EXPECT_TRUE(ScreenShows("TOPIC OF THE DESKTOP")); });
    Drv.Key(kbEsc);
    Drv.Keys({kbAltE, kbDown}); // "Orvalo Database" highlighted
    Drv.Key(kbF1);
    Drv.Then([&] { EXPECT_TRUE(ScreenShows("TOPIC OF ORVALO TABLES")); });
    Drv.Keys({kbEsc, kbEsc});
    RunToEnd();
    EXPECT_EQ(gSounds, (std::vector<std::uint16_t>{sndWarning, sndWarning, sndWarning}));
}

TEST_F(AppShell, MissingHelpFileIsReported) {
    Drv.Key(kbF1);
    Drv.Then([&] {
        EXPECT_EQ(TopTitle(), "Error");
        EXPECT_TRUE(ScreenShows("Could not open help file."));
    });
    Drv.Key(kbEnter);
    Drv.Then([&] {
        EXPECT_EQ(TopTitle(), "Info");
        EXPECT_EQ(gSounds, std::vector<std::uint16_t>{sndConfirm});
    });
    Drv.Key(kbEsc);
    RunToEnd();
}

TEST_F(AppShell, TileAndCascadeFollowTheDesktop) {
    Drv.Key(kbEsc);
    Drv.Idle();
    Drv.Then([&] {
        EXPECT_FALSE(TView::CommandEnabled(cmTile));
        EXPECT_FALSE(TView::CommandEnabled(cmCascade));
        auto w = std::make_unique<TWindow>(TRect(0, 0, 30, 10), "Tiles", wnNoNumber);
        w->Options |= ofTileable;
        ui::DeskTop->Insert(std::move(w));
    });
    Drv.Idle();
    Drv.Then([&] {
        EXPECT_TRUE(TView::CommandEnabled(cmTile));
        EXPECT_TRUE(TView::CommandEnabled(cmCascade));
    });
    RunToEnd();
}

TEST_F(AppShell, PaletteHasTheHelpWindowEntriesInEveryMode) {
    for (TScreenMode mode :
         {TScreenMode::Color, TScreenMode::BlackWhite, TScreenMode::Monochrome}) {
        Drv.SetMode(mode);
        TExtractApp app(Drv);
        EXPECT_EQ(app.GetPalette().size(), 135u);
    }
}

// The file dialog of each source kind: its title, the tables it lists, the sounds after it.
TEST_F(AppShell, CancelledFileDialogOpensNoExtraction) {
    Touch("DBF001.DBF");
    Touch("ORVALO.DBF");
    Drv.Keys({kbEsc, kbAltE, kbEnter});
    Drv.Then([&] {
        EXPECT_EQ(TopTitle(), "Select Merkato-Database to Extract");
        EXPECT_EQ(TView::TheTopView->HelpCtx, hcMerkato);
        EXPECT_TRUE(ScreenShows("DBF001.DBF"));
        EXPECT_FALSE(ScreenShows("ORVALO.DBF"));
    });
    Drv.Key(kbEsc);
    Drv.Then([&] { EXPECT_EQ(TopTitle(), ""); });
    Drv.Keys({kbAltE, 'o'});
    Drv.Then([&] {
        EXPECT_EQ(TopTitle(), "Select Orvalo-Database to Extract");
        EXPECT_EQ(TView::TheTopView->HelpCtx, hcOrvalo);
        EXPECT_TRUE(ScreenShows("ORVALO.DBF"));
        EXPECT_FALSE(ScreenShows("DBF001.DBF"));
    });
    Drv.Key(kbEsc);
    Drv.Then([&] { EXPECT_EQ(TopTitle(), ""); });
    RunToEnd();
    EXPECT_EQ(gSounds, (std::vector<std::uint16_t>{sndWarning, sndWarning}));
    EXPECT_EQ(SelectedFile, "");
}

TEST_F(AppShell, MissingFileOpensNoExtractionAndBothKindsShareTheHistory) {
    Drv.Keys({kbEsc, kbAltE, kbEnter});
    Drv.Type("dbf999.dbf");
    Drv.Key(kbEnter);
    Drv.Then([&] {
        EXPECT_EQ(TopTitle(), "");
        EXPECT_EQ(SelectedFile, (Dir / "dbf999.dbf").string());
        EXPECT_EQ(gSounds, std::vector<std::uint16_t>{sndConfirm});
    });
    // The Orvalo file dialog offers the name typed in the Merkato one.
    Drv.Keys({kbAltE, 'o', kbDown});
    Drv.Then([&] { EXPECT_TRUE(ScreenShows("dbf999.dbf")); });
    Drv.Keys({kbEsc, kbEsc});
    RunToEnd();
    EXPECT_EQ(HistoryCount(kSourceHistory), 1);
}

TEST_F(AppShell, ChosenTableIsExtractedAndHelpWaitsForTheDialogToClose) {
    ASSERT_TRUE(
        tablegen::WriteMerkatoTable((Dir / "DBF001").string(), tablegen::Dbase3Style(), 3, 1));
    Drv.Keys({kbEsc, kbAltE, kbEnter});
    Drv.Type("DBF001.DBF");
    Drv.Key(kbEnter);
    Drv.Then([&] {
        EXPECT_EQ(TopTitle(), "Merkato-Database Extracter");
        EXPECT_EQ(TView::TheTopView->HelpCtx, hcMerkato);
        EXPECT_EQ(SelectedFile, (Dir / "DBF001.DBF").string());
        EXPECT_TRUE(ScreenShows("Selected File: " + SelectedFile));
    });
    Drv.Key(kbEnter); // OK has the focus
    Drv.Then([&] {
        EXPECT_EQ(Drv.Text(9, 8, 14 + static_cast<int>(merk::MerkatoCreatedFile.size())),
                  "Created File: " + (Dir / "DBF001.CVT").string());
        EXPECT_EQ(Drv.Text(9, 10, 34), "Ok, finished !!!  Press a key.....");
        EXPECT_TRUE(fs::exists(Dir / "DBF001.CVT"));
    });
    Drv.Key(kbF1); // nothing: no help over the final message
    Drv.Then([&] {
        EXPECT_EQ(TopTitle(), "Merkato-Database Extracter");
        EXPECT_EQ(Drv.Text(9, 10, 34), "Ok, finished !!!  Press a key.....");
    });
    Drv.Key(kbEnter);
    Drv.Key(kbF1); // again after the dialog has closed
    Drv.Then([&] { EXPECT_TRUE(ScreenShows("Could not open help file.")); });
    Drv.Key(kbEsc);
    RunToEnd();
    EXPECT_EQ(gSounds, (std::vector<std::uint16_t>{sndConfirm, sndWarning}));
}

// The shell finds the dialog of every kind in the table, which names none itself: the two
// kinds their own classes, with the titles of their rows.
TEST_F(AppShell, EveryKindHasItsExtractionDialog) {
    Start();
    bool helpAllowed = true;
    for (const TSourceKind& kind : SourceKinds()) {
        const auto d = MakeExtractDialog(kind, "/shop/TABLE.DBF", helpAllowed);
        ASSERT_NE(d, nullptr) << kind.Name;
        EXPECT_EQ(d->Title, std::string(kind.Name) + "-Database Extracter");
        EXPECT_EQ(d->Title, kind.DialogTitle);
    }
    EXPECT_NE(dynamic_cast<TMerkatoDialog*>(
                  MakeExtractDialog(SourceKinds()[0], "/T.DBF", helpAllowed).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<TOrvaloDialog*>(
                  MakeExtractDialog(SourceKinds()[1], "/T.DBF", helpAllowed).get()),
              nullptr);
}

// A kind without a dialog class of its own gets the generic one, built from its row: its
// title, its converter run by OK, the file it created in the final message.
TEST_F(AppShell, AKindWithoutADialogOfItsOwnGetsOneFromItsRow) {
    const TSourceKind lindo{"lindo",
                            "Lindo",
                            "LINDO.DBF",
                            "~L~indo Database",
                            "Select Lindo-Database to Extract",
                            "Lindo Price List Extracter",
                            6,
                            274,
                            &test::kLindoConversion,
                            {}};
    tablegen::TGenTable table;
    table.Fields = {{"NAME", 'C', 12, 0}, {"PRICE", 'N', 8, 2}};
    ASSERT_TRUE(tablegen::WriteFile((Dir / "LINDO.DBF").string(),
                                    tablegen::BuildDbf(table, {{"Cable", "2.5"}})));
    Start().ShowInfoFirst = false;
    bool helpAllowed = true;
    auto d = MakeExtractDialog(lindo, (Dir / "LINDO.DBF").string(), helpAllowed);
    ASSERT_NE(dynamic_cast<TKindExtractDialog*>(d.get()), nullptr);
    EXPECT_EQ(d->Title, "Lindo Price List Extracter");
    const fs::path cvt = Dir / "LINDO.CVT";
    Drv.Then([&] { EXPECT_TRUE(ScreenShows(" Lindo Price List Extracter ")); });
    Drv.Key(kbEnter); // OK has the focus
    Drv.Then([&] {
        EXPECT_EQ(test::LindoCreatedFile, cvt.string());
        EXPECT_EQ(Drv.Text(9, 8, 14 + static_cast<int>(cvt.string().size())),
                  "Created File: " + cvt.string());
        EXPECT_EQ(Drv.Text(9, 10, 34), "Ok, finished !!!  Press a key.....");
    });
    Drv.Key(kbEnter);
    EXPECT_EQ(ui::DeskTop->ExecView(d.get()), cmOK);
    EXPECT_EQ(test::ReadFile(cvt), "@SHOPTYPE=LIST\r\nCable\r\n@PRICE=2.50\r\n@\r\n");
}

} // namespace
} // namespace merk::app
