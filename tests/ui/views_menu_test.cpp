// The menu bar and its boxes, and the status line: drawing, keys, mouse, help contexts.
#include "views_fixture.h"

#include "test_files.h"
#include "ui/dialog.h"

namespace merk::ui::test {
namespace {

// These four ids lie above 255, a range DisableCommand leaves enabled, so a test that needs a
// greyed item has to use cmLater, which is 100.
constexpr std::uint16_t cmInfo = 270;
constexpr std::uint16_t cmContextHelp = 271;
constexpr std::uint16_t cmMerkato = 272;
constexpr std::uint16_t cmOrvalo = 273;
constexpr std::uint16_t cmLater = 100; // a command that can be disabled

// The number after the command is the item's help context: the box test reads 4 back from the
// application while Merkato Database is highlighted. Tests address items by row, so adding or
// moving one here shifts the coordinates they use.
std::shared_ptr<TMenu> ProductMenu() {
    return NewMenu({
        NewSubMenu("~\xF0~", hcNoContext, {NewItem("~I~nfo", "", kbNoKey, cmInfo, 2)}),
        NewSubMenu("~E~xtracter", hcNoContext,
                   {NewItem("~M~erkato Database", "", kbNoKey, cmMerkato, 4),
                    NewItem("~O~rvalo Database", "", kbNoKey, cmOrvalo, 5), NewLine(),
                    NewItem("~L~ater", "F2", kbF2, cmLater)}),
    });
}

// The first definition serves help contexts 0 to 0xEFFF and the second serves 0xF000 to 0xFFFF.
// The ranges meet without a gap, so every 16-bit context selects one of them.
std::vector<TStatusDef> ProductStatus() {
    TStatusDef def{0,
                   0xEFFF,
                   {{"~Alt-X~ Exit", kbAltX, cmQuit},
                    {"~Alt-F3~ Close", kbAltF3, cmClose},
                    {"~F1~ Help", kbF1, cmContextHelp}}};
    // The standard keys are appended without changing the visible line: the tests still expect its
    // text to end at "F1 Help".
    for (TStatusItem& k : StdStatusKeys())
        def.Items.push_back(k);
    TStatusDef other{0xF000, 0xFFFF, {{"~Esc~ Back", kbEsc, cmCancel}}};
    return {def, other};
}

std::string Pad(std::string s, std::size_t cells) {
    // Cells of a UTF-8 text whose only multi-byte characters are box and block glyphs.
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts
    // once. "  ≡  Extracter" is 16 bytes but 14 cells, and padding it to 80 adds 66 spaces.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    // The comparison keeps the unsigned subtraction from wrapping when the text is already wider
    // than asked; such a text comes back uncut.
    return s + std::string(cells > n ? cells - n : 0, ' ');
}

// The application is built on the driver, so Drv must stay declared before App: it is then
// constructed first and destroyed last.
class MenuTest : public ::testing::Test {
  protected:
    TTestDriver Drv;
    TTestApp App{Drv, ProductMenu(), ProductStatus()};
    // Call this after queueing the test's own input, because the Alt-X added here must come last.
    // It becomes cmQuit through the status line and ends the loop; the final check proves that no
    // queued step was left unread.
    void Run() {
        Drv.Key(kbAltX);
        App.Run();
        EXPECT_TRUE(Drv.ScriptDone());
    }
};

// Nothing is run here: constructing the application has already drawn the screen. Columns 2 and 5
// hold the hot letters, columns 0 and 6 ordinary cells of the same bar.
TEST_F(MenuTest, BarShowsItemsWithHotLetters) {
    EXPECT_EQ(Drv.Line(0), Pad("  ≡  Extracter", 80));
    EXPECT_EQ(Drv.Attr(0, 0), 0x70);
    EXPECT_EQ(Drv.Attr(2, 0), 0x74);
    EXPECT_EQ(Drv.Attr(5, 0), 0x74);
    EXPECT_EQ(Drv.Attr(6, 0), 0x70);
}

TEST_F(MenuTest, BoxDropsBelowItsItem) {
    Drv.Key(GetAltCode('E'));
    // The checks are queued as a script step, so they run inside the event loop while the box is
    // still open. Once Run returns the box is gone.
    Drv.Then([&] {
        EXPECT_EQ(Drv.Attr(4, 0), 0x20); // the open item is highlighted
        // The box is as wide as its longest name, 16 cells, plus two blanks and a border on each
        // side: 22 cells, columns 4 to 25.
        EXPECT_EQ(Drv.Text(4, 1, 22), "┌────────────────────┐");
        EXPECT_EQ(Drv.Text(4, 2, 22), "│  Merkato Database  │");
        EXPECT_EQ(Drv.Text(4, 3, 22), "│  Orvalo Database   │");
        EXPECT_EQ(Drv.Text(4, 4, 22), "├────────────────────┤");
        EXPECT_EQ(Drv.Text(4, 5, 22), "│  Later         F2  │");
        EXPECT_EQ(Drv.Text(4, 6, 22), "└────────────────────┘");
        EXPECT_EQ(Drv.Attr(5, 2), 0x20);  // highlighted item
        EXPECT_EQ(Drv.Attr(7, 2), 0x24);  // its hot letter
        EXPECT_EQ(Drv.Attr(7, 3), 0x74);  // hot letter of a plain item
        // Column 26 is the first one to the right of the box, so this cell belongs to the desktop
        // and is only darkened.
        EXPECT_EQ(Drv.Attr(26, 3), 0x08); // shadow
        EXPECT_EQ(Application->GetHelpCtx(), 4);
    });
    // One Esc closes the box and the second leaves the bar, so that the Alt-X from Run reaches the
    // program with no menu active.
    Drv.Keys({kbEsc, kbEsc});
    Run();
    EXPECT_TRUE(App.Commands.empty());
    // The desktop is whole again.
    for (int y = 1; y <= 7; ++y)
        for (int x = 4; x < 28; ++x)
            ASSERT_EQ(TCell(Drv.Char(x, y), Drv.Attr(x, y)), TCell(0xB0, 0x71));
}

// Script only queues input; Commands is what the application must have recorded afterwards, empty
// if the menu closes without a choice. The cmQuit that ends each run is not recorded, so it is not
// listed.
struct TChoice : merk::test::TNamedCase {
    std::function<void(TTestDriver&)> Script;
    std::vector<std::uint16_t> Commands;
};

class MenuChoiceTest : public MenuTest, public ::testing::WithParamInterface<TChoice> {};

// Bar items: "≡" at columns 1..3, "Extracter" at 4..14. The Extracter box: top border on
// row 1, Merkato row 2, Orvalo row 3, separator row 4, Later row 5.
INSTANTIATE_TEST_SUITE_P(
    Ways, MenuChoiceTest,
    ::testing::Values(TChoice{"F10DownEnter",
                              [](TTestDriver& d) {
                                  // F10 starts on the first bar item, and Down opens its box with
                                  // Info highlighted.
                                  d.Keys({kbF10, kbDown, kbEnter});
                              },
                              {cmInfo}},
                      TChoice{"AltLetterThenHotLetter",
                              [](TTestDriver& d) {
                                  // Inside an open box the bare letter is enough, and lower case
                                  // matches the capital hot letter.
                                  d.Keys({GetAltCode('E'), 'o'});
                              },
                              {cmOrvalo}},
                      TChoice{"RightMovesToTheNextBox",
                              [](TTestDriver& d) {
                                  // Right is pressed while the first box is open, so the
                                  // neighbour's box opens at once and the last Enter picks its
                                  // first item.
                                  d.Keys({kbF10, kbEnter, kbRight, kbEnter});
                              },
                              {cmMerkato}},
                      TChoice{"ArrowsSkipTheSeparator",
                              [](TTestDriver& d) {
                                  // Up wraps from Merkato to Later, then passes over the line to
                                  // Orvalo, then reaches Merkato. If the separator counted as a
                                  // stop, the third Up would end on Orvalo.
                                  d.Keys({GetAltCode('E'), kbUp, kbUp, kbUp, kbEnter});
                              },
                              {cmMerkato}},
                      TChoice{"AltLetterSwitchesBoxes",
                              [](TTestDriver& d) {
                                  d.Keys({kbF10, kbEnter, GetAltCode('E'), 'm'});
                              },
                              {cmMerkato}},
                      TChoice{"EscClosesOneLevelAtATime",
                              [](TTestDriver& d) {
                                  // After one Esc the bar is still active on Extracter, so Down
                                  // opens the same box again. Had Esc closed both levels, Down and
                                  // Enter would choose nothing.
                                  d.Keys({GetAltCode('E'), kbEsc, kbDown, kbEnter});
                              },
                              {cmMerkato}},
                      TChoice{
                          "ShortcutFromAnywhere", [](TTestDriver& d) { d.Key(kbF2); }, {cmLater}},
                      TChoice{"ClickBarThenItem",
                              [](TTestDriver& d) {
                                  d.Click(7, 0);
                                  d.Click(8, 3);
                              },
                              {cmOrvalo}},
                      TChoice{"DragFromBarToItem",
                              [](TTestDriver& d) {
                                  d.MouseDown(7, 0);
                                  // Row 1 is the top border of the box. Crossing it with the
                                  // button held must not close the box; the release over row 2
                                  // makes the choice.
                                  d.MouseMove(7, 1);
                                  d.MouseMove(8, 2);
                                  d.MouseUp(8, 2);
                              },
                              {cmMerkato}},
                      TChoice{"DragAlongTheBar",
                              [](TTestDriver& d) {
                                  d.MouseDown(7, 0);
                                  // Moving along the bar with the button down swaps the Extracter
                                  // box for the one under "≡", whose only item is on row 2.
                                  d.MouseMove(2, 0);
                                  d.MouseMove(3, 2);
                                  d.MouseUp(3, 2);
                              },
                              {cmInfo}},
                      TChoice{"ClickOutsideCloses",
                              [](TTestDriver& d) {
                                  d.Click(7, 0);
                                  d.Click(40, 12);
                              },
                              {}},
                      TChoice{"SecondClickOnTheOpenItemCloses",
                              [](TTestDriver& d) {
                                  d.Click(7, 0);
                                  // The same position opens the box the first time and closes it
                                  // the second, without a command.
                                  d.Click(7, 0);
                              },
                              {}}),
    [](const auto& info) { return info.param.Name; });

TEST_P(MenuChoiceTest, PutsTheChosenCommand) {
    GetParam().Script(Drv);
    Run();
    EXPECT_EQ(App.Commands, GetParam().Commands);
}

TEST_F(MenuTest, DisabledItemsAreGreyedAndCannotBeChosen) {
    TView::DisableCommand(cmLater);
    // A changed command set is announced only at idle time, so an idle period is needed before the
    // menu is opened.
    Drv.Idle();
    // Up wraps from the first item to Later: a disabled item can still be highlighted, and only
    // choosing it is refused.
    Drv.Keys({GetAltCode('E'), kbUp});
    Drv.Then([&] {
        EXPECT_EQ(Drv.Attr(7, 5), 0x28); // highlighted and disabled
        EXPECT_EQ(Drv.Attr(7, 3), 0x74);
    });
    // Enter, the F2 shortcut and the hot letter are the three ways to choose Later, and none may
    // produce a command. The two Escs then leave the menu.
    Drv.Keys({kbEnter, kbF2, 'l', kbEsc, kbEsc});
    Run();
    EXPECT_TRUE(App.Commands.empty());
}

TEST_F(MenuTest, OpensOnTheItemChosenLast) {
    Drv.Keys({GetAltCode('E'), 'o', kbF10, kbDown});
    // Row 3 is Orvalo in the Extracter box, so both levels are remembered: F10 returned to
    // Extracter instead of "≡", and the box opened on its last choice instead of its first item.
    Drv.Then([&] { EXPECT_EQ(Drv.Attr(5, 3), 0x20); });
    Drv.Keys({kbEsc, kbEsc});
    Run();
}

TEST_F(MenuTest, StatusLineShowsItemsAndGreysDisabledOnes) {
    // Each item is drawn with a blank on both sides, which count as part of it. "Alt-X Exit"
    // covers columns 0 to 11, "Alt-F3 Close" 12 to 25 and "F1 Help" 26 to 34; the clicks in the
    // later tests rely on this.
    EXPECT_EQ(Drv.Line(24), Pad(" Alt-X Exit  Alt-F3 Close  F1 Help ", 80));
    EXPECT_EQ(Drv.Attr(1, 24), 0x74);  // "Alt-X" hot
    EXPECT_EQ(Drv.Attr(7, 24), 0x70);  // "Exit"
    EXPECT_EQ(Drv.Attr(13, 24), 0x78); // "Alt-F3 Close" while there is no window to close
    // Column 13 is in the key name and column 20 in "Close"; a disabled item uses one grey for
    // both and loses its hot colour.
    EXPECT_EQ(Drv.Attr(20, 24), 0x78);
    EXPECT_EQ(Drv.Attr(27, 24), 0x74); // "F1" hot
}

TEST_F(MenuTest, StatusKeysAndClicksBecomeCommands) {
    Drv.Keys({kbF1, kbAltF3});
    Drv.Click(29, 24); // "F1 Help"
    Drv.Click(15, 24); // "Alt-F3 Close", disabled
    Drv.Click(50, 24); // no item
    Run();
    // One help command comes from the F1 key and one from the click at column 29. Alt-F3 gives
    // nothing by key or by mouse, as no window is open to close.
    EXPECT_EQ(App.Commands, (std::vector<std::uint16_t>{cmContextHelp, cmContextHelp}));
}

TEST_F(MenuTest, StatusClickEndsProgram) {
    Drv.Click(3, 24);
    // App.Run is called directly because the click itself quits. The fixture's Run would queue an
    // Alt-X that is never read, and its ScriptDone check would fail.
    App.Run();
    EXPECT_TRUE(Drv.ScriptDone());
}

// A dialog whose help context lies in the second definition shows that one; inside it the
// status keys still become commands, and Alt-F3 closes the dialog as cancel.
TEST_F(MenuTest, StatusFollowsTheHelpContextOfTheModalView) {
    class TRecordingDialog : public TDialog {
      public:
        using TDialog::TDialog;
        std::vector<std::uint16_t> Seen;
        void HandleEvent(TEvent& e) override {
            // The command is noted before the base class gets the event, since handling it may
            // clear or change the event.
            if (e.What == evCommand) Seen.push_back(e.Message.Command);
            TDialog::HandleEvent(e);
        }
    };
    TRecordingDialog d(TRect(10, 5, 50, 14), "Context");
    d.HelpCtx = 0xF000;
    Drv.Then([&] { EXPECT_EQ(Drv.Line(24), Pad(" Esc Back ", 80)); });
    // F1 is not among the keys of the second definition, so it yields no command, and Seen holds
    // only the cmCancel from Esc.
    Drv.Keys({kbF1, kbEsc});
    // ExecView runs the dialog's own event loop and returns the command that ended it, so the
    // application's Run is not needed.
    EXPECT_EQ(DeskTop->ExecView(&d), cmCancel);
    EXPECT_EQ(d.Seen, (std::vector<std::uint16_t>{cmCancel}));

    // Context 5 falls in the first range. The same dialog is executed again, so the commands of
    // the first round must be cleared.
    d.HelpCtx = 5;
    d.Seen.clear();
    Drv.Then([&] { EXPECT_EQ(Drv.Line(24), Pad(" Alt-X Exit  Alt-F3 Close  F1 Help ", 80)); });
    Drv.Keys({kbF1, kbAltX, kbAltF3});
    EXPECT_EQ(DeskTop->ExecView(&d), cmCancel);
    // cmQuit reaches the dialog but does not end it, as the later keys are still handled. Alt-F3
    // works here because the dialog can be closed, and its cmClose is followed by the cmCancel
    // that ExecView returns.
    EXPECT_EQ(d.Seen, (std::vector<std::uint16_t>{cmContextHelp, cmQuit, cmClose, cmCancel}));
}

} // namespace
} // namespace merk::ui::test
