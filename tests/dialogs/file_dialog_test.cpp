// The file dialog on a temporary directory: layout, listing, navigation, results, messages.
#include "views_fixture.h"

#include "dialogs/file_dialog.h"
#include "dialogs/history_list.h"
#include "temp_dir.h"

#include <filesystem>
#include <fstream>

namespace merk::ui::test {
namespace {

namespace fs = std::filesystem;

class FileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Making the subdirectory creates its parents too, so the files below can be written
        // straight away.
        fs::create_directories(Dir / "shop");
        // Upper and lower case are mixed to show that masks match without regard to case. Each
        // stream is a temporary that closes at the end of its statement, so the four bytes are on
        // disk before a dialog lists them.
        for (const char* f : {"dbf001.dbf", "DBF002.DBF", "notes.txt", "shop/dbf010.dbf"})
            std::ofstream(Dir / f) << "data";
        Saved = fs::current_path();
        // The current directory belongs to the whole process, and relative masks start from it.
        // The old one is saved first.
        fs::current_path(Dir);
        ClearHistory();
    }
    // Runs before the members are destroyed, so the process has left the temporary directory by
    // the time Tmp goes.
    void TearDown() override { fs::current_path(Saved); }
    // Without a name it gives the directory itself, with one the full path below it.
    std::string D(const char* name = nullptr) const {
        return name ? (Dir / name).string() : Dir.string();
    }

    merk::test::TTempDir Tmp{"merk_fd"};
    // Copied from Tmp, which must therefore be declared first.
    const fs::path Dir = Tmp.Path;
    fs::path Saved;
    TTestDriver Drv;
    TTestApp App{Drv};
};

// Dialog cell (x, y) is screen cell (X0 + x, Y0 + y): 50 x 20 centred on the desktop.
constexpr int X0 = 15;
// All expected texts and scripted clicks are measured from this corner, so a dialog of another
// size shifts them.
constexpr int Y0 = 2;

// The constructor already reads the directory, so call this after SetUp has changed to it. The
// last argument is the number of the history list, read back as list 1 in the last test.
std::unique_ptr<TFileDialog> Merkato() {
    return std::make_unique<TFileDialog>("DBF???.DBF", "Select Merkato-Database to Extract",
                                         "~F~ile name", fdOKButton | fdOpenButton, 1);
}

TEST_F(FileDialogTest, ShowsTheMatchingFilesDirectoriesButtonsAndInfo) {
    auto d = Merkato();
    // Matching files come first, sorted without regard to case, then the directories with a slash,
    // whatever the mask, and "../" last. The file notes.txt does not match and is left out.
    Drv.Then([&] {
        EXPECT_EQ(Drv.Text(X0, Y0, 50), "╔═[■]══ Select Merkato-Database to Extract ══════╗");
        EXPECT_EQ(Drv.Text(X0 + 1, Y0 + 2, 12), "  File name ");
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 3, 36), " DBF???.DBF                   ▐↓▌   ");
        EXPECT_EQ(Drv.Text(X0 + 38, Y0 + 3, 10), "  Open   ▄");
        EXPECT_EQ(Drv.Text(X0 + 38, Y0 + 6, 10), "   OK    ▄");
        EXPECT_EQ(Drv.Text(X0 + 38, Y0 + 9, 10), " Cancel  ▄");
        EXPECT_EQ(Drv.Text(X0 + 1, Y0 + 5, 8), "  Files ");
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 6, 17), " dbf001.dbf     │");
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 7, 11), " DBF002.DBF");
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 8, 11), " shop/     ");
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 9, 11), " ../       ");
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 15, 3), "◄■▒");
        // The pane is 48 cells wide: a blank, the directory, 11 characters of slash and mask, and
        // blanks to fill up. The fill count needs a directory of at most 36 characters.
        EXPECT_EQ(Drv.Text(X0 + 1, Y0 + 17, 48),
                  " " + D() + "/DBF???.DBF" + std::string(48 - 12 - D().size(), ' '));
        // The 4 is the size of the file, the length of "data".
        EXPECT_EQ(Drv.Text(X0 + 1, Y0 + 18, 26), " dbf001.dbf              4");
        EXPECT_EQ(Drv.Text(X0 + 35, Y0 + 18, 3), ", 2");
        EXPECT_EQ(Drv.Attr(X0 + 4, Y0 + 3), 0x2F);  // the focused line, all selected
        EXPECT_EQ(Drv.Attr(X0 + 4, Y0 + 6), 0x3E);  // the list's entry, list not focused
        EXPECT_EQ(Drv.Attr(X0 + 2, Y0 + 17), 0x13); // the info pane
        EXPECT_EQ(Drv.Attr(X0 + 41, Y0 + 3), 0x2B); // "Open", the default button
    });
    // The list with the focus shows its entry in the name line.
    Drv.Keys({kbTab, kbDown});
    Drv.Then([&] {
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 3, 12), " DBF002.DBF ");
        EXPECT_EQ(Drv.Attr(X0 + 4, Y0 + 7), 0x2F);
        EXPECT_EQ(Drv.Text(X0 + 1, Y0 + 18, 11), " DBF002.DBF");
    });
    Drv.Key(kbDown);
    // A focused directory puts its name joined with the current mask into the name line.
    Drv.Then([&] {
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 3, 17), " shop/DBF???.DBF ");
        EXPECT_EQ(Drv.Text(X0 + 1, Y0 + 18, 26), " shop                <DIR>");
    });
    Drv.Key(kbEsc);
    EXPECT_EQ(DeskTop->ExecView(d.get()), cmCancel);
}

TEST_F(FileDialogTest, EndsWithTheFullPathOfTheNameTaken) {
    struct Case {
        const char* Name;
        std::function<void(TTestDriver&)> Script;
        std::uint16_t Result;
        std::string Path; // relative to the directory
    };
    // The name line starts out fully selected, so typed text replaces the mask. Enter presses the
    // default button Open and gives cmFileOpen; the OK button gives cmOK.
    const Case cases[] = {
        {"typed without extension, Enter",
         [](TTestDriver& d) {
             // The extension is taken from the mask. An existing file is returned as it is spelled
             // on disk, here in lower case.
             d.Type("dbf001");
             d.Key(kbEnter);
         },
         cmFileOpen, "dbf001.dbf"},
        {"typed in capitals, the OK button's letter",
         [](TTestDriver& d) {
             d.Type("DBF002.DBF");
             d.Key(kbAltK);
         },
         cmOK, "DBF002.DBF"},
        {"a file that does not exist",
         [](TTestDriver& d) {
             // With no such file the typed name stays as it is and keeps the capitals of the
             // mask's extension.
             d.Type("dbf777");
             d.Key(kbEnter);
         },
         cmFileOpen, "dbf777.DBF"},
        {"the first entry of the list, Enter",
         [](TTestDriver& d) {
             d.Keys({kbTab, kbEnter});
         },
         cmFileOpen, "dbf001.dbf"},
        {"a double click on an entry",
         [](TTestDriver& d) { d.MouseDown(X0 + 6, Y0 + 7, mbLeftButton, true); }, cmFileOpen,
         "DBF002.DBF"},
        {"into a directory by the list, then its file",
         [](TTestDriver& d) {
             // Two steps down reach "shop/". The first Enter opens it, with the list keeping the
             // focus on its first entry, and the second takes that entry.
             d.Keys({kbTab, kbDown, kbDown, kbEnter, kbEnter});
         },
         cmFileOpen, "shop/dbf010.dbf"},
        {"a typed directory, then a typed name",
         [](TTestDriver& d) {
             // A typed directory is entered instead of ending the dialog, and the next typed text
             // replaces the name line.
             d.Type("shop");
             d.Key(kbEnter);
             d.Type("dbf010");
             d.Key(kbEnter);
         },
         cmFileOpen, "shop/dbf010.dbf"},
        {"a click on Open",
         [](TTestDriver& d) {
             d.Type("x.dbf");
             d.Click(X0 + 42, Y0 + 3);
         },
         cmFileOpen, "x.dbf"},
        {"Esc",
         [](TTestDriver& d) {
             d.Type("dbf001");
             d.Key(kbEsc);
         },
         cmCancel, ""},
        {"a click on Cancel", [](TTestDriver& d) { d.Click(X0 + 42, Y0 + 9); }, cmCancel, ""},
    };
    for (const Case& c : cases) {
        TTestDriver drv;
        TTestApp app{drv};
        // Built after the local application and destroyed before it.
        auto d = Merkato();
        c.Script(drv);
        EXPECT_EQ(DeskTop->ExecView(d.get()), c.Result) << c.Name;
        // After a cancel no name was taken, so Path is not looked at.
        if (c.Result != cmCancel) {
            EXPECT_EQ(d->GetFileName(), D() + "/" + c.Path) << c.Name;
        }
        // Steps left over would mean that the dialog ended too early, for instance at the first
        // Enter of a script with two.
        EXPECT_TRUE(drv.ScriptDone()) << c.Name;
    }
}

TEST_F(FileDialogTest, StartsInTheDirectoryOfItsMask) {
    struct Case {
        std::string Mask;
        std::string Directory;
        std::string WildCard;
        const char* First;
    };
    // The text after the last slash becomes the mask, unless the whole text names a directory,
    // which then gets "*.*". Parts such as ".." are resolved, and relative masks start from the
    // directory set in SetUp.
    const Case cases[] = {
        {"DBF???.DBF", D(), "DBF???.DBF", "dbf001.dbf"},
        {D("shop") + "/DBF010.DBF", D("shop"), "DBF010.DBF", "dbf010.dbf"},
        {"shop/../shop/*.*", D("shop"), "*.*", "dbf010.dbf"},
        {D("shop"), D("shop"), "*.*", "dbf010.dbf"},
        // The rule of the file search: a mask without a point lists no name with one.
        {"shop/*", D("shop"), "*", "../"},
    };
    for (const Case& c : cases) {
        // The dialog is not run: directory, mask and listing are ready after construction.
        TFileDialog d(c.Mask, "Files", "~N~ame", fdOKButton, 5);
        EXPECT_EQ(d.Directory(), c.Directory) << c.Mask;
        EXPECT_EQ(d.WildCard(), c.WildCard) << c.Mask;
        EXPECT_EQ(d.FileList->GetText(0, 20), c.First) << c.Mask;
    }
}

TEST_F(FileDialogTest, WildcardsAndDirectoriesChangeTheListing) {
    // A mask with a directory part starts there.
    TFileDialog d(D("shop") + "/*.dbf", "Files", "~N~ame", fdOKButton, 5);
    Drv.Then([&] {
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 6, 11), " dbf010.dbf");
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 7, 11), " ../       ");
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 3, 7), " *.dbf ");
    });
    Drv.Type("../*.TXT");
    Drv.Key(kbEnter);
    Drv.Then([&] {
        EXPECT_EQ(d.Directory(), D());
        EXPECT_EQ(d.WildCard(), "*.TXT");
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 6, 11), " notes.txt ");
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 7, 11), " shop/     ");
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 3, 7), " *.TXT ");
    });
    // A typed letter in the list moves to the next entry beginning with it.
    Drv.Key(kbTab);
    Drv.Type("s");
    Drv.Then([&] { EXPECT_EQ(d.FileList->Focused, 1); });
    // The wheel over the list moves three entries a step, within the list.
    Drv.Wheel(X0 + 5, Y0 + 7, 1);
    Drv.Then([&] { EXPECT_EQ(d.FileList->Focused, 2); });
    Drv.Wheel(X0 + 5, Y0 + 7, -1);
    Drv.Then([&] { EXPECT_EQ(d.FileList->Focused, 0); });
    Drv.Key(kbEsc);
    EXPECT_EQ(DeskTop->ExecView(&d), cmCancel);
    // Only names taken are kept in the history.
    EXPECT_EQ(HistoryCount(5), 0);
}

// With a mask without wildcards, a directory chosen in the list is entered all the same, by
// Enter and by a double click, and the dialog stays open.
TEST_F(FileDialogTest, DirectoryChosenInTheListIsEnteredWhateverTheMask) {
    std::ofstream(Dir / "shop" / "ORVALO.DBF") << "data";
    TFileDialog d("ORVALO.DBF", "Select Orvalo-Database to Extract", "~F~ile name",
                  fdOKButton | fdOpenButton, 1);
    Drv.Keys({kbTab, kbEnter});
    Drv.Then([&] {
        EXPECT_EQ(d.Directory(), D("shop"));
        EXPECT_EQ(d.WildCard(), "ORVALO.DBF");
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 6, 11), " ORVALO.DBF");
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 7, 11), " ../       ");
    });
    Drv.MouseDown(X0 + 5, Y0 + 7, mbLeftButton, true);
    Drv.Then([&] { EXPECT_EQ(d.Directory(), D()); });
    Drv.Key(kbEsc);
    EXPECT_EQ(DeskTop->ExecView(&d), cmCancel);
    EXPECT_TRUE(Drv.ScriptDone());
}

// Every way of taking the directory highlighted in the list enters it, in the Merkato and
// the Orvalo dialog alike, whatever the mask: also a click on a button or a button reached
// with Tab, which take the focus from the list before the name is taken. The dialog stays
// open, though the directory holds a file the mask names.
TEST_F(FileDialogTest, EveryWayOfChoosingAHighlightedDirectoryEntersIt) {
    std::ofstream(Dir / "ORVALO.DBF") << "data";
    std::ofstream(Dir / "shop" / "ORVALO.DBF") << "data";
    struct TKind {
        const char* Mask;
        int Shop; // the directory's place in the list
    };
    struct TWay {
        const char* Name;
        std::function<void(TTestDriver&, int)> Script;
    };
    const TKind kinds[] = {{"DBF???.DBF", 2}, {"ORVALO.DBF", 1}};
    const TWay ways[] = {
        {"Enter", [](TTestDriver& d, int) { d.Key(kbEnter); }},
        {"Space", [](TTestDriver& d, int) { d.Type(" "); }},
        {"a double click",
         [](TTestDriver& d, int at) { d.MouseDown(X0 + 6, Y0 + 6 + at, mbLeftButton, true); }},
        {"Alt-O", [](TTestDriver& d, int) { d.Key(kbAltO); }},
        {"Alt-K", [](TTestDriver& d, int) { d.Key(kbAltK); }},
        {"a click on Open", [](TTestDriver& d, int) { d.Click(X0 + 42, Y0 + 3); }},
        {"a click on OK", [](TTestDriver& d, int) { d.Click(X0 + 42, Y0 + 6); }},
        {"Tab to Open, Enter",
         [](TTestDriver& d, int) {
             d.Keys({kbTab, kbEnter});
         }},
        {"Tab Tab to OK, Enter",
         [](TTestDriver& d, int) {
             d.Keys({kbTab, kbTab, kbEnter});
         }},
        {"Tab to Open, Space",
         [](TTestDriver& d, int) {
             d.Key(kbTab);
             d.Type(" ");
         }},
        {"back to the name line, Enter",
         [](TTestDriver& d, int) {
             d.Keys({kbShiftTab, kbEnter});
         }},
    };
    for (const TKind& k : kinds) {
        for (const TWay& w : ways) {
            SCOPED_TRACE(std::string(k.Mask) + ", " + w.Name);
            TTestDriver drv;
            TTestApp app{drv};
            TFileDialog d(k.Mask, "Select", "~F~ile name", fdOKButton | fdOpenButton, 1);
            drv.Key(kbTab);
            drv.Type("s");
            drv.Then([&] {
                ASSERT_EQ(d.FileList->Focused, k.Shop);
                EXPECT_EQ(d.FileName->Data, std::string("shop/") + k.Mask);
            });
            w.Script(drv, k.Shop);
            drv.Then([&] {
                EXPECT_EQ(d.Directory(), D("shop"));
                EXPECT_EQ(d.WildCard(), k.Mask);
                EXPECT_EQ(d.FileList->GetText(0, 20), k.Shop == 2 ? "dbf010.dbf" : "ORVALO.DBF");
            });
            drv.Key(kbEsc);
            EXPECT_EQ(DeskTop->ExecView(&d), cmCancel);
            EXPECT_TRUE(drv.ScriptDone());
        }
    }
}

// The wheel over the list moves its highlight, and the name line and the info pane follow it
// as they follow the keys: what a button then takes is the entry highlighted.
TEST_F(FileDialogTest, WheelMovesTheHighlightAndTheNameLineFollows) {
    std::ofstream(Dir / "dbf003.dbf") << "data";
    auto d = Merkato(); // dbf001.dbf DBF002.DBF dbf003.dbf shop/ ../, the name line focused
    Drv.Wheel(X0 + 5, Y0 + 7, 1);
    Drv.Then([&] {
        EXPECT_EQ(d->FileList->Focused, 3);
        EXPECT_EQ(d->FileName->Data, "shop/DBF???.DBF");
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 3, 17), " shop/DBF???.DBF ");
        EXPECT_EQ(Drv.Text(X0 + 1, Y0 + 18, 5), " shop");
    });
    Drv.Wheel(X0 + 5, Y0 + 7, -1);
    Drv.Then([&] {
        EXPECT_EQ(d->FileList->Focused, 0);
        EXPECT_EQ(d->FileName->Data, "dbf001.dbf");
    });
    Drv.Wheel(X0 + 5, Y0 + 7, 1);
    Drv.Click(X0 + 42, Y0 + 6); // OK
    Drv.Then([&] { EXPECT_EQ(d->Directory(), D("shop")); });
    Drv.Wheel(X0 + 5, Y0 + 7, 1); // dbf010.dbf ../: to the last
    Drv.Wheel(X0 + 5, Y0 + 7, -1);
    Drv.Click(X0 + 42, Y0 + 3); // Open
    EXPECT_EQ(DeskTop->ExecView(d.get()), cmFileOpen);
    EXPECT_EQ(d->GetFileName(), D("shop/dbf010.dbf"));
    EXPECT_TRUE(Drv.ScriptDone());
}

// A character typed on a UTF-8 terminal, as the key decoder gives it.
void TypeChar(TTestDriver& drv, char32_t ch) {
    TEvent e;
    e.What = evKeyDown;
    e.Key.KeyCode = kbCharOnly;
    e.Key.Text = ch;
    drv.Event(e);
}

// Names are the system's UTF-8: listed, cut and shown in the name line and the info pane as
// their characters (a wide one in two cells), a byte that is no UTF-8 as "?", and chosen
// with their real bytes, also after editing elsewhere in the line.
TEST_F(FileDialogTest, NamesShowAsTheirCharactersAndOpenWithTheirBytes) {
    fs::create_directories(Dir / "Ünïcödé_dïr");
    fs::create_directories(Dir / "Ünïcödé_dïrectory_too_long");
    std::ofstream(Dir / "日本語.DBF") << "data";
    std::ofstream(Dir / "b\xff"
                        "d.DBF")
        << "data";
    for (const char* f : {"dbf001.dbf", "DBF002.DBF"})
        fs::remove(Dir / f);
    TFileDialog d("*.DBF", "Files", "~N~ame", fdOKButton | fdOpenButton, 5);
    Drv.Then([&] {
        std::string list;
        for (int y = 6; y < 15; ++y)
            list += Drv.Text(X0 + 3, Y0 + y, 33) + "\n";
        EXPECT_NE(list.find(" b?d.DBF "), std::string::npos) << list;
        EXPECT_NE(list.find(" 日本語.DBF "), std::string::npos) << list;
        EXPECT_NE(list.find(" Ünïcödé_dïr/ "), std::string::npos) << list;
        // Cut to the column's 15 cells, the directory mark kept.
        EXPECT_NE(list.find(" Ünïcödé_dïrec…/│"), std::string::npos) << list;
    });
    // The first entry, in the name line and the info pane.
    Drv.Key(kbTab);
    Drv.Then([&] {
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 3, 10), " b?d.DBF  ");
        EXPECT_EQ(Drv.Text(X0 + 1, Y0 + 18, 9), " b?d.DBF ");
    });
    Drv.Key(kbDown);
    Drv.Then([&] {
        EXPECT_EQ(Drv.Text(X0 + 3, Y0 + 3, 13), " 日本語.DBF  ");
        EXPECT_EQ(Drv.Char(X0 + 4, Y0 + 3), '?'); // 日 in two cells
        EXPECT_EQ(Drv.Screen().At(X0 + 5, Y0 + 3).Ch, kWideTail);
    });
    // Back to the first, then edited in the line around its bad byte.
    Drv.Keys({kbUp, kbShiftTab, kbShiftTab, kbShiftTab, kbShiftTab, kbShiftTab, kbShiftTab});
    Drv.Then([&] {
        ASSERT_TRUE(d.FileName->State & sfSelected);
        EXPECT_EQ(d.FileName->Data, "b\xff"
                                    "d.DBF");
    });
    Drv.Keys({kbEnd, kbLeft, kbLeft, kbLeft, kbLeft, kbLeft, kbLeft});
    TypeChar(Drv, U'ä');
    Drv.Keys({kbBack, kbEnter});
    EXPECT_EQ(DeskTop->ExecView(&d), cmFileOpen);
    EXPECT_EQ(d.GetFileName(), D("b\xff"
                                 "d.DBF"));

    // A name typed in UTF-8 is found.
    TFileDialog typed("*.DBF", "Files", "~N~ame", fdOKButton | fdOpenButton, 5);
    for (char32_t ch : U"日本語")
        if (ch != 0) TypeChar(Drv, ch);
    Drv.Key(kbEnter);
    EXPECT_EQ(DeskTop->ExecView(&typed), cmFileOpen);
    EXPECT_EQ(typed.GetFileName(), D("日本語.DBF"));
    EXPECT_TRUE(Drv.ScriptDone());
}

TEST_F(FileDialogTest, InfoPaneShortensALongDirectoryFromTheLeft) {
    // The 40 characters make the path too long for the pane, however short the temporary directory
    // is.
    const std::string deep = D("shop") + "/" + std::string(40, 'x');
    fs::create_directories(deep);
    TFileDialog d(deep + "/*.DBF", "Files", "~N~ame", fdOKButton, 5);
    Drv.Then([&] {
        const std::string tail = (std::string(40, 'x') + "/*.DBF").substr(40 + 6 - 43);
        EXPECT_EQ(Drv.Text(X0 + 1, Y0 + 17, 48), " ..." + tail + " ");
    });
    Drv.Key(kbEsc);
    DeskTop->ExecView(&d);
}

TEST_F(FileDialogTest, ReportsADirectoryThatDoesNotExistAndStays) {
    auto d = Merkato();
    Drv.Type("nowhere/x.dbf");
    Drv.Key(kbEnter);
    // Runs while the message box is open. The whole screen is searched, so the place of the box
    // does not matter.
    Drv.Then([&] {
        std::string screen;
        for (int y = 0; y < 25; ++y)
            screen += Drv.Line(y) + "\n";
        EXPECT_NE(screen.find("This directory does not exist."), std::string::npos) << screen;
        EXPECT_NE(screen.find(" Error "), std::string::npos) << screen;
    });
    Drv.Key(kbEnter); // closes the message box
    // The refused text stays in the line and is selected again, since the typing below replaces
    // it.
    Drv.Then([&] { EXPECT_EQ(d->FileName->Data, "nowhere/x.dbf"); });
    Drv.Type("dbf001");
    Drv.Key(kbEnter);
    EXPECT_EQ(DeskTop->ExecView(d.get()), cmFileOpen);
    EXPECT_EQ(d->GetFileName(), D("dbf001.dbf"));
    // The history keeps the text as typed, not the full path that GetFileName returns.
    EXPECT_EQ(HistoryStr(1, 0), "dbf001");
}

} // namespace
} // namespace merk::ui::test
