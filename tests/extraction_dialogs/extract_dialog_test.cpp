// The extraction dialogs on the test driver: their cells, the converter run by OK, the phases
// and which commands may end them.
#include "extract/converters.h"
#include "extract/progress.h"
#include "extraction_dialogs/extract_dialog.h"
#include "extraction_dialogs/screen_progress.h"
#include "run_outcome.h"
#include "screen/text_screen.h"
#include "tablegen/shop_tables.h"
#include "temp_dir.h"
#include "test_driver.h"
#include "test_files.h"
#include "ui/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace merk {
namespace {

namespace fs = std::filesystem;
using namespace merk::ui;
using merk::test::ReadFile;

// The dialog lies at (5, 3)-(75, 15) of the desktop, which starts on screen row 1.
constexpr int kX = 5;
constexpr int kY = 4;

std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

class ExtractDialog : public ::testing::Test {
  protected:
    ExtractDialog() {
        Saved = fs::current_path();
        fs::current_path(Dir);
        SetTextScreen(&Text);
        App.InitViews();
    }
    ~ExtractDialog() override {
        SetTextScreen(nullptr);
        fs::current_path(Saved);
    }

    std::string MerkatoTable() {
        EXPECT_TRUE(
            tablegen::WriteMerkatoTable((Dir / "DBF001").string(), tablegen::Dbase3Style(), 3, 1));
        return (Dir / "DBF001.DBF").string();
    }
    std::uint16_t Run(TDialog& d) { return DeskTop->ExecView(&d); }

    // Short, so that the path of the created file fits on its row.
    merk::test::TTempDir Tmp{"med"};
    const fs::path Dir = Tmp.Path;
    fs::path Saved;
    // The application's state the dialogs are given.
    std::string SelectedFile;
    bool HelpAllowed = true;
    TTestDriver Drv;
    TTextScreen Text{Drv.Screen()};
    TApplication App{Drv};
};

TEST_F(ExtractDialog, DrawnAtItsCoordinates) {
    SelectedFile = "/shop/DBF001.DBF";
    TMerkatoDialog d(SelectedFile, HelpAllowed);
    Drv.Then([&] {
        const std::vector<std::string> rows = {
            "╔═[■]" + Repeat("═", 16) + " Merkato-Database Extracter " + Repeat("═", 20) + "╗",
            "║" + Repeat(" ", 68) + "║",
            "║   Selected File: /shop/DBF001.DBF" + Repeat(" ", 34) + "║",
            "║" + Repeat(" ", 68) + "║",
            "║   Start Extraction to a Merkato Database-Text file ???" + Repeat(" ", 13) + "║",
            "║   " + Repeat("=", 53) + Repeat(" ", 12) + "║",
            "║" + Repeat(" ", 68) + "║",
            "║" + Repeat(" ", 68) + "║",
            "║" + Repeat(" ", 14) + "Cancel  ▄      OK    ▄" + Repeat(" ", 32) + "║",
            "║" + Repeat(" ", 14) + "▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀" + Repeat(" ", 32) + "║",
            "║" + Repeat(" ", 68) + "║",
            "╚" + Repeat("═", 68) + "╝",
        };
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
            EXPECT_EQ(Drv.Text(kX, kY + i, 70), rows[static_cast<std::size_t>(i)]) << i;
        // The question at text-screen position (10, 9), the rule on row 10.
        EXPECT_EQ(Drv.Text(9, 8, 5), "Start");
        EXPECT_EQ(Drv.Text(9, 9, 1), "=");
        EXPECT_EQ(Drv.Attr(9, 8), 0x70);
        // OK, inserted last, has the focus and so is the default; Cancel is drawn normal.
        EXPECT_EQ(Drv.Attr(kX + 30, kY + 8), 0x2E);
        EXPECT_EQ(Drv.Attr(kX + 31, kY + 8), 0x2F);
        EXPECT_EQ(Drv.Attr(kX + 16, kY + 8), 0x20);
    });
    Drv.Key(kbEsc);
    EXPECT_EQ(Run(d), cmCancel);
    EXPECT_TRUE(Drv.ScriptDone());
}

// The selected file's row holds 41 characters of path: a longer one shows its end, a path
// that fits shows whole.
TEST_F(ExtractDialog, SelectedPathIsShortenedToItsRowKeepingTheEnd) {
    const std::string fits = "/" + std::string(29, 'f') + "/DBF001.DBF";
    const std::string longer = "/" + std::string(30, 'l') + "/DBF001.DBF";
    const std::string unbroken = "/srv/" + std::string(200, 'x') + "/DBF001.DBF";
    struct Case {
        std::string Path;
        std::string Shown;
    };
    // Counted by the characters of the name, not its bytes.
    std::string umlauts;
    for (int i = 0; i < 29; ++i)
        umlauts += "ü";
    const std::string wide = "/" + umlauts + "/DBF001.DBF";
    const std::string wider = "/ü" + umlauts + "/DBF001.DBF";
    for (const Case& c : {Case{fits, fits}, Case{longer, "..." + longer.substr(4)},
                          Case{unbroken, "..." + unbroken.substr(unbroken.size() - 38)},
                          Case{wide, wide}, Case{wider, "..." + wider.substr(7)}}) {
        SCOPED_TRACE(c.Path);
        SelectedFile = c.Path;
        TMerkatoDialog d(SelectedFile, HelpAllowed);
        Drv.Then([&] {
            EXPECT_EQ(Drv.Text(kX + 4, kY + 2, 56), "Selected File: " + c.Shown);
            EXPECT_EQ(Drv.Text(kX + 4, kY + 3, 56), std::string(56, ' '));
        });
        Drv.Key(kbEsc);
        EXPECT_EQ(Run(d), cmCancel);
        EXPECT_EQ(SelectedFile, c.Path); // kept whole for the conversion
    }
    EXPECT_TRUE(Drv.ScriptDone());
}

TEST_F(ExtractDialog, OkRunsTheConverterOnceAndThenCloses) {
    SelectedFile = MerkatoTable();
    const fs::path cvt = Dir / "DBF001.CVT";
    auto d = std::make_unique<TMerkatoDialog>(SelectedFile, HelpAllowed);
    Drv.Then([&] { EXPECT_EQ(d->Phase, phWaiting); });
    Drv.Key(kbEnter);
    Drv.Then([&] {
        EXPECT_EQ(d->Phase, phDone);
        EXPECT_FALSE(HelpAllowed);
        EXPECT_EQ(MerkatoCreatedFile, cvt.string());
        EXPECT_TRUE(fs::exists(cvt));
        const std::string created = "Created File: " + cvt.string();
        EXPECT_EQ(Drv.Text(9, 8, 53), created + std::string(53 - created.size(), ' '));
        EXPECT_EQ(Drv.Text(9, 9, 53), std::string(53, ' '));
        EXPECT_EQ(Drv.Text(9, 10, 53), "Ok, finished !!!  Press a key....." + Repeat(" ", 19));
        for (int y = 8; y <= 10; ++y)
            EXPECT_EQ(Drv.Attr(9, y), 0x70) << y;
        // Drawing again leaves what the progress display wrote.
        d->DrawView();
        EXPECT_EQ(Drv.Text(9, 10, 34), "Ok, finished !!!  Press a key.....");
        fs::remove(cvt);
    });
    Drv.Key(kbEnter);
    EXPECT_EQ(Run(*d), cmOK);
    EXPECT_FALSE(fs::exists(cvt)) << "a second extraction";
    EXPECT_FALSE(HelpAllowed);
    d.reset();
    EXPECT_TRUE(HelpAllowed);
}

// The message names the file written: an earlier output whose name differs only in case was
// replaced under its own name.
TEST_F(ExtractDialog, CreatedFileIsTheFileWritten) {
    ASSERT_TRUE(
        tablegen::WriteMerkatoTable((Dir / "dbf001").string(), tablegen::Dbase3Style(), 3, 1));
    std::ofstream(Dir / "DBF001.CVT") << "earlier";
    SelectedFile = (Dir / "dbf001.DBF").string();
    TMerkatoDialog d(SelectedFile, HelpAllowed);
    Drv.Key(kbEnter);
    Drv.Then([&] {
        const std::string created = "Created File: " + (Dir / "DBF001.CVT").string();
        EXPECT_EQ(Drv.Text(9, 8, 53), created + std::string(53 - created.size(), ' '));
        EXPECT_FALSE(fs::exists(Dir / "dbf001.CVT"));
        EXPECT_NE(ReadFile(Dir / "DBF001.CVT"), "earlier");
    });
    Drv.Key(kbEnter);
    EXPECT_EQ(Run(d), cmOK);
    EXPECT_TRUE(Drv.ScriptDone());
}

// The result is the dialog's own: a resize that came during the conversion, a redraw and a
// move all show it, at its place in the dialog, and a key typed meanwhile does not close it.
TEST_F(ExtractDialog, ResultSurvivesRedrawsMovesAndKeysTypedMeanwhile) {
    SelectedFile = MerkatoTable();
    const std::string created = "Created File: " + (Dir / "DBF001.CVT").string();
    auto d = std::make_unique<TMerkatoDialog>(SelectedFile, HelpAllowed);
    auto expectResult = [&](int x, int y) {
        EXPECT_EQ(Drv.Text(x, y, 3), "╔═[");
        EXPECT_EQ(Drv.Text(x + 4, y + 4, 53), created + std::string(53 - created.size(), ' '));
        EXPECT_EQ(Drv.Text(x + 4, y + 5, 53), std::string(53, ' '));
        EXPECT_EQ(Drv.Text(x + 4, y + 6, 34), "Ok, finished !!!  Press a key.....");
        EXPECT_EQ(Drv.Text(x + 15, y + 8, 22), "Cancel  ▄      OK    ▄");
        EXPECT_EQ(Drv.Text(x, y + 11, 2), "╚═");
        EXPECT_EQ(Drv.Attr(x + 4, y + 6), 0x70);
    };
    // Moved before OK: the progress goes where the dialog is.
    Drv.Then([&] { d->MoveTo(9, 5); });
    Drv.Key(kbEnter);
    // Typed and resized while the records are counted.
    Drv.Key(kbEsc);
    Drv.Click(kX + 17, kY + 8);
    Drv.Resize(100, 30);
    Drv.Then([&] {
        EXPECT_EQ(d->Phase, phDone);
        EXPECT_EQ(Drv.Screen().Width(), 100);
        // Laid out and drawn at the new size before the program waits again.
        EXPECT_EQ(App.Size, TPoint(100, 30));
        EXPECT_EQ(Drv.Text(0, 29, 12), " Alt-X Exit ");
        expectResult(9, 6);
        EXPECT_EQ(Drv.Text(13, 8, 15), "Selected File: ") << "written at the old place";
        d->MoveTo(2, 2);
        expectResult(2, 3);
        App.Redraw();
        expectResult(2, 3);
    });
    Drv.Key(kbEsc);
    EXPECT_EQ(Run(*d), cmCancel);
    EXPECT_TRUE(Drv.ScriptDone());
}

// After a conversion the screen is, cell for cell and colours included, what it was with the
// progress display's writes over it: no cell of the dialog that the display never wrote
// changes, whatever the box around the writes holds. Here with a created file's path long
// enough to be shortened, which keeps the dialog's margin before its right frame.
TEST_F(ExtractDialog, ConversionChangesOnlyTheCellsThatTheProgressDisplayWrote) {
    SelectedFile = MerkatoTable();
    const fs::path out = Dir / std::string(48, 'd');
    fs::create_directory(out);
    fs::current_path(out);
    const std::string created = (out / "DBF001.CVT").string();
    TMerkatoDialog d(SelectedFile, HelpAllowed);
    TScreenBuffer expected;
    Drv.Then([&] {
        // The display's writes, taken apart on a screen of unwritten cells.
        constexpr TCell kNone{0, 0};
        TScreenBuffer writes;
        writes.Clear(kNone);
        TTextScreen text(writes);
        SetTextScreen(&text);
        ShowExtractionStart();
        ShowRecordCounter(3);
        ShowFinalMessage(created);
        SetTextScreen(&Text);
        expected = Drv.Screen();
        for (int y = 0; y < writes.Height(); ++y)
            for (int x = 0; x < writes.Width(); ++x)
                if (!(writes.At(x, y) == kNone)) expected.Put(x, y, writes.At(x, y));
    });
    Drv.Key(kbEnter);
    Drv.Then([&] {
        ASSERT_EQ(d.Phase, phDone);
        ASSERT_EQ(MerkatoCreatedFile, created);
        // The dialog and its shadow.
        for (int y = kY; y < kY + 13; ++y)
            for (int x = kX; x < kX + 72; ++x) {
                EXPECT_EQ(Drv.Screen().At(x, y).Ch, expected.At(x, y).Ch) << x << ", " << y;
                EXPECT_EQ(Drv.Screen().At(x, y).Attr, expected.At(x, y).Attr) << x << ", " << y;
            }
        EXPECT_EQ(Drv.Text(9, 8, 66),
                  "Created File: ..." + created.substr(created.size() - 45) + "   ║");
        // Moved and drawn anew, its views one by one, the dialog keeps every cell: what the
        // display did not write is drawn by the dialog's own views.
        const auto sameAsBefore = [&](int x0, int y0) {
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 70; ++x)
                    ASSERT_TRUE(Drv.Screen().At(x0 + x, y0 + y) == expected.At(kX + x, kY + y))
                        << x << ", " << y;
        };
        d.MoveTo(2, 2);
        sameAsBefore(2, 3);
        d.Redraw();
        sameAsBefore(2, 3);
    });
    Drv.Key(kbEsc);
    EXPECT_EQ(Run(d), cmCancel);
    EXPECT_TRUE(Drv.ScriptDone());
    fs::current_path(Dir);
}

// The created file's path is a name of the system: shown as its characters.
TEST_F(ExtractDialog, CreatedFileInAUtf8DirectoryShowsAsItsCharacters) {
    SelectedFile = MerkatoTable();
    fs::create_directory(Dir / "Ünï");
    fs::current_path(Dir / "Ünï");
    const std::string created = "Created File: " + (Dir / "Ünï" / "DBF001.CVT").string();
    TMerkatoDialog d(SelectedFile, HelpAllowed);
    Drv.Key(kbEnter);
    Drv.Then([&] {
        EXPECT_EQ(Drv.Text(9, 8, static_cast<int>(created.size()) - 2),
                  created); // Ü, ï: 2 bytes each
        EXPECT_EQ(Drv.Text(9, 10, 34), "Ok, finished !!!  Press a key.....");
    });
    Drv.Key(kbEsc);
    EXPECT_EQ(Run(d), cmCancel);
    fs::current_path(Dir);
}

TEST_F(ExtractDialog, CancelBeforeOkExtractsNothing) {
    struct TCase {
        const char* Name;
        std::function<void(TTestDriver&)> Script;
    };
    const TCase cases[] = {
        {"Esc", [](TTestDriver& drv) { drv.Key(kbEsc); }},
        {"click on Cancel", [](TTestDriver& drv) { drv.Click(kX + 17, kY + 8); }},
        {"Tab to Cancel and Enter",
         [](TTestDriver& drv) {
             drv.Keys({kbTab, kbTab, kbEnter});
         }},
        {"close icon", [](TTestDriver& drv) { drv.Click(kX + 3, kY); }},
    };
    SelectedFile = MerkatoTable();
    for (const TCase& c : cases) {
        TMerkatoDialog d(SelectedFile, HelpAllowed);
        c.Script(Drv);
        EXPECT_EQ(Run(d), cmCancel) << c.Name;
        EXPECT_EQ(d.Phase, phWaiting) << c.Name;
        EXPECT_FALSE(fs::exists(Dir / "DBF001.CVT")) << c.Name;
        EXPECT_TRUE(Drv.ScriptDone()) << c.Name;
    }
}

TEST_F(ExtractDialog, OnlyCancelEndsItBeforeTheExtraction) {
    struct TCase {
        std::uint16_t Phase;
        std::uint16_t Command;
        bool Valid;
    };
    const TCase cases[] = {
        {phWaiting, cmValid, true}, {phWaiting, cmCancel, true}, {phWaiting, cmOK, false},
        {phWaiting, cmYes, false},  {phWaiting, cmClose, false}, {phFinished, cmOK, false},
        {phDone, cmOK, true},       {phDone, cmCancel, true},    {phDone, cmNo, true},
    };
    TOrvaloDialog d(SelectedFile, HelpAllowed);
    for (const TCase& c : cases) {
        d.Phase = c.Phase;
        EXPECT_EQ(d.Valid(c.Command), c.Valid) << "phase " << c.Phase << ", command " << c.Command;
    }
}

TEST_F(ExtractDialog, OrvaloDialogRunsTheOrvaloConverter) {
    ASSERT_TRUE(tablegen::WriteOrvaloTable((Dir / "ORVALO").string(), 4, 1));
    SelectedFile = (Dir / "ORVALO.DBF").string();
    TOrvaloDialog d(SelectedFile, HelpAllowed);
    EXPECT_EQ(d.Title, "Orvalo-Database Extracter");
    Drv.Key(kbEnter);
    Drv.Then([&] {
        EXPECT_EQ(Drv.Text(9, 8, 14), "Created File: ");
        EXPECT_EQ(Drv.Text(23, 8, static_cast<int>(OrvaloCreatedFile.size())),
                  (Dir / "ORVALO.CVT").string());
    });
    Drv.Key(kbEsc);
    EXPECT_EQ(Run(d), cmCancel);
    EXPECT_TRUE(fs::exists(Dir / "ORVALO.CVT"));
}

TEST_F(ExtractDialog, FailedConversionEndsTheProgram) {
    SelectedFile = (Dir / "DBF404.DBF").string();
    auto d = std::make_unique<TMerkatoDialog>(SelectedFile, HelpAllowed);
    Drv.Key(kbEnter);
    EXPECT_RUN_ERROR(Run(*d), 2);
    d.reset();
    EXPECT_TRUE(HelpAllowed);
    EXPECT_FALSE(fs::exists(Dir / "DBF404.CVT"));
}

// The dialog's conversion goes to the screen whatever sink is in force, and that sink is in
// force again afterwards, also when the conversion fails: the dialog's own sink, a local of
// its conversion, is never left behind.
TEST_F(ExtractDialog, ConversionInstallsTheScreenSinkForItselfAlone) {
    class TCounted : public TProgressSink {
      public:
        void Start(std::int32_t) override { ++Calls; }
        void Counter(std::int32_t) override { ++Calls; }
        int Calls = 0;
    };
    TCounted before;
    SetProgressSink(&before);
    SelectedFile = MerkatoTable();
    {
        TMerkatoDialog d(SelectedFile, HelpAllowed);
        Drv.Key(kbEnter);
        Drv.Then([&] {
            ASSERT_EQ(d.Phase, phDone);
            EXPECT_EQ(Drv.Text(9, 10, 34), "Ok, finished !!!  Press a key.....");
            EXPECT_EQ(&merk::Progress(), &before);
        });
        Drv.Key(kbEsc);
        EXPECT_EQ(Run(d), cmCancel);
    }
    SelectedFile = (Dir / "DBF404.DBF").string();
    {
        TMerkatoDialog d(SelectedFile, HelpAllowed);
        Drv.Key(kbEnter);
        EXPECT_RUN_ERROR(Run(d), 2);
    }
    EXPECT_EQ(&merk::Progress(), &before);
    EXPECT_EQ(before.Calls, 0);
    SetProgressSink(nullptr);
}

} // namespace
} // namespace merk
