// Dialogs, buttons and static texts: layout on the screen, modal execution, keys and mouse.
#include "views_fixture.h"

#include "test_files.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/static_text.h"

namespace merk::ui::test {
namespace {

// Unlike cmOK and cmCancel, this command does not end a modal dialog.
constexpr std::uint16_t cmCredits = 1000;

// A 60 x 13 dialog centred on the desktop: a static text of centred lines and two buttons.
std::unique_ptr<TDialog> InfoDialog() {
    // Just the size of this rectangle counts, since ofCentered chooses the position.
    auto d = std::make_unique<TDialog>(TRect(0, 0, 60, 13), "Info");
    d->Options |= ofCentered;
    // Coordinates inside a window start at its frame, so the text begins at 1, 1. A \x03 centres
    // the line it starts, which is why each line has its own.
    d->Insert(std::make_unique<TStaticText>(
        TRect(1, 1, 59, 9), "\x03\n\x03Merkato Extracter v2.20\n\x03\n\x03Version\n\x03\n"
                            "\x03Tandrel Developments\n\x03Software Design & Distribution Office"));
    // The rectangle includes the shadow: of its ten columns the face has nine, and of its two rows
    // one.
    d->Insert(std::make_unique<TButton>(TRect(10, 10, 20, 12), "O~K", cmOK, bfDefault));
    d->Insert(std::make_unique<TButton>(TRect(25, 10, 52, 12), "~T~andrel Developments", cmCredits,
                                        bfNormal));
    // The button inserted last has the focus at first. One step forward wraps round to the first
    // that can take it, OK, and the tests count on that.
    d->SelectNext(false);
    return d;
}

class DialogTest : public ::testing::Test {
  protected:
    // Declared before App, which is built on it and is destroyed first.
    TTestDriver Drv;
    TTestApp App{Drv};
};

// The dialog sits at (10, 6) of the screen: desktop row 1, centred in 80 x 23.
TEST_F(DialogTest, DrawsFrameTextsAndButtonsAtTheirCells) {
    auto d = InfoDialog();
    // The checks are queued, not run here: ExecView returns only when the dialog ends, so a look
    // at the open dialog has to be a step of the script.
    Drv.Then([&] {
        // Centred means column (80 - 60) / 2 = 10 and desktop row (23 - 13) / 2 = 5, one more on
        // the screen.
        EXPECT_EQ(Drv.Text(10, 6, 60),
                  "╔═[■]══════════════════════ Info ══════════════════════════╗");
        EXPECT_EQ(Drv.Text(10, 7, 60),
                  "║                                                          ║");
        EXPECT_EQ(Drv.Text(10, 8, 60),
                  "║                 Merkato Extracter v2.20                  ║");
        EXPECT_EQ(Drv.Text(10, 13, 60),
                  "║          Software Design & Distribution Office           ║");
        EXPECT_EQ(Drv.Text(10, 16, 60),
                  "║            OK    ▄        Tandrel Developments   ▄       ║");
        EXPECT_EQ(Drv.Text(10, 17, 60),
                  "║          ▀▀▀▀▀▀▀▀▀      ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀       ║");
        EXPECT_EQ(Drv.Text(10, 18, 60),
                  "╚══════════════════════════════════════════════════════════╝");
        // Colours: active frame, static text, the focused default button with its hot letter,
        // the other button with its hot letter, the button shadow, the window's shadow.
        EXPECT_EQ(Drv.Attr(10, 6), 0x7F);
        // The close icon, three columns from the left edge of the frame.
        EXPECT_EQ(Drv.Attr(13, 6), 0x7A);
        EXPECT_EQ(Drv.Attr(30, 8), 0x70);
        // Columns 23 and 24 are the O and the K; the K is marked by the tildes and has the hot
        // letter's colour.
        EXPECT_EQ(Drv.Attr(23, 16), 0x2F);
        EXPECT_EQ(Drv.Attr(24, 16), 0x2E);
        EXPECT_EQ(Drv.Attr(38, 16), 0x2E);
        EXPECT_EQ(Drv.Attr(39, 16), 0x20);
        EXPECT_EQ(Drv.Attr(29, 16), 0x70);
        EXPECT_EQ(Drv.Attr(21, 17), 0x70);
        // The dialog covers columns 10 to 69, so 70 is the first shadow column. The shadow changes
        // the colour and keeps the desktop's character.
        EXPECT_EQ(Drv.Attr(70, 7), 0x08);
        EXPECT_EQ(Drv.Char(70, 7), 0xB0);
        EXPECT_EQ(Drv.Attr(12, 19), 0x08);
        // The bottom shadow begins two columns to the right of the dialog's edge, so column 11
        // still has the desktop's colour.
        EXPECT_EQ(Drv.Attr(11, 19), 0x71);
    });
    Drv.Key(kbEsc);
    EXPECT_EQ(DeskTop->ExecView(d.get()), cmCancel);
    // The desktop is whole again.
    for (int x = 0; x < 80; ++x) {
        // Row 12 was crossed by the dialog and row 19 by its shadow; both must be plain desktop
        // again.
        EXPECT_EQ(Drv.Char(x, 12), 0xB0) << x;
        EXPECT_EQ(Drv.Attr(x, 19), 0x71) << x;
    }
}

// One way to end the dialog: the input to queue and the command that ExecView must return for it.
struct TEndCase : merk::test::TNamedCase {
    std::function<void(TTestDriver&)> Script;
    std::uint16_t Result;
};

class DialogEndTest : public DialogTest, public ::testing::WithParamInterface<TEndCase> {};

// Button faces on the screen: OK at columns 20..28 of row 16, Tandrel at 35..60.
INSTANTIATE_TEST_SUITE_P(
    Ways, DialogEndTest,
    ::testing::Values(
        TEndCase{"Esc", [](TTestDriver& d) { d.Key(kbEsc); }, cmCancel},
        TEndCase{"EnterPressesTheFocusedDefault", [](TTestDriver& d) { d.Key(kbEnter); }, cmOK},
        TEndCase{"AltHotLetter", [](TTestDriver& d) { d.Key(GetAltCode('K')); }, cmOK},
        TEndCase{"PlainHotLetter", [](TTestDriver& d) { d.Key('k'); }, cmOK},
        TEndCase{"SpaceOnTheFocusedButton", [](TTestDriver& d) { d.Key(kbSpace); }, cmOK},
        TEndCase{"ClickOnTheButton", [](TTestDriver& d) { d.Click(22, 16); }, cmOK},
        TEndCase{"ClickOnTheCloseIcon", [](TTestDriver& d) { d.Click(13, 6); }, cmCancel},
        TEndCase{"AltF3Closes", [](TTestDriver& d) { d.Key(kbAltF3); }, cmCancel},
        // Tab moves the focus to the other button, which becomes the default for Enter;
        // its command does not end the dialog, Esc then does.
        TEndCase{"TabThenEnter",
                 [](TTestDriver& d) {
                     d.Keys({kbTab, kbEnter, kbEsc});
                 },
                 cmCancel},
        // A press that leaves the button before the release does nothing.
        TEndCase{"DragOffTheButton",
                 [](TTestDriver& d) {
                     // The press is on the face of OK and the release two rows higher, still
                     // inside the dialog, so the outcome hangs on the button and not on a click
                     // outside.
                     d.MouseDown(22, 16);
                     d.MouseMove(22, 14);
                     d.MouseUp(22, 14);
                     d.Key(kbEsc);
                 },
                 cmCancel},
        // The shadow of a button is not part of it.
        TEndCase{"ClickOnTheShadow",
                 [](TTestDriver& d) {
                     // Column 29 is the first one after the face. The click has no effect, so Esc
                     // is needed to end the loop.
                     d.Click(29, 16);
                     d.Key(kbEsc);
                 },
                 cmCancel}),
    [](const auto& info) { return info.param.Name; });

TEST_P(DialogEndTest, EndsWithTheCommand) {
    auto d = InfoDialog();
    // Queues the input before the loop starts, as nothing can be added from here once ExecView is
    // running.
    GetParam().Script(Drv);
    EXPECT_EQ(DeskTop->ExecView(d.get()), GetParam().Result);
    // Input left over would mean that the dialog ended too early, for example at the Enter of
    // TabThenEnter.
    EXPECT_TRUE(Drv.ScriptDone());
}

// A dialog that handles its own command, the way a dialog with a second dialog behind a
// button does, and stays open.
class TCountingDialog : public TDialog {
  public:
    using TDialog::TDialog;
    int Credits = 0;
    void HandleEvent(TEvent& event) override {
        // Counts before the inherited handler runs, which might clear the event, and leaves the
        // event as it is.
        if (event.What == evCommand && event.Message.Command == cmCredits) ++Credits;
        TDialog::HandleEvent(event);
    }
};

// Tab makes the other button the default, so Enter sends cmCredits; Alt-T sends it a second time,
// which makes 2. Shift-Tab gives the default back to OK, and the last Enter ends the dialog.
TEST_F(DialogTest, NormalButtonGrabsTheDefaultWhileFocused) {
    TCountingDialog d(TRect(0, 0, 60, 13), "Info");
    d.Options |= ofCentered;
    // Insert takes ownership and returns a plain pointer, which is good for as long as the dialog
    // lives.
    auto* ok = d.Insert(std::make_unique<TButton>(TRect(10, 10, 20, 12), "O~K", cmOK, bfDefault));
    auto* other = d.Insert(
        std::make_unique<TButton>(TRect(25, 10, 52, 12), "~T~andrel", cmCredits, bfNormal));
    d.SelectNext(false);
    Drv.Key(kbTab);
    Drv.Then([&] {
        EXPECT_TRUE(other->AmDefault);
        EXPECT_FALSE(ok->AmDefault);
        EXPECT_EQ(Drv.Attr(23, 16), 0x20); // OK drawn as a plain button
    });
    Drv.Key(kbEnter);
    Drv.Key(GetAltCode('T'));
    Drv.Key(kbShiftTab);
    Drv.Then([&] {
        EXPECT_TRUE(ok->AmDefault);
        EXPECT_FALSE(other->AmDefault);
    });
    Drv.Key(kbEnter);
    EXPECT_EQ(DeskTop->ExecView(&d), cmOK);
    EXPECT_EQ(d.Credits, 2);
}

// Refuses OK once, as a dialog does that checks its contents first.
class TRefusingDialog : public TDialog {
  public:
    using TDialog::TDialog;
    int Asked = 0;
    bool Valid(std::uint16_t command) override {
        // The count rises only when cmOK is asked about, because the right side is not evaluated
        // otherwise. The first time it is 0 and OK is refused; the second time it is 1 and the
        // inherited answer counts.
        if (command == cmOK && Asked++ == 0) return false;
        return TDialog::Valid(command);
    }
};

TEST_F(DialogTest, ValidDecidesWhetherTheModalLoopEnds) {
    TRefusingDialog d(TRect(10, 5, 50, 14), "Check");
    d.Insert(std::make_unique<TButton>(TRect(15, 6, 25, 8), "O~K~", cmOK, bfDefault));
    // The first Enter is refused and the loop goes on, so the second must still find the dialog
    // open.
    Drv.Keys({kbEnter, kbEnter});
    EXPECT_EQ(DeskTop->ExecView(&d), cmOK);
    EXPECT_EQ(d.Asked, 2);
    EXPECT_TRUE(Drv.ScriptDone());
}

TEST_F(DialogTest, ExecViewRestoresFocusAndCommands) {
    TView* before = DeskTop->Current;
    // With no window open there is nothing to close. The test needs this starting point to see the
    // dialog switch the command on and ExecView switch it off again.
    ASSERT_FALSE(TView::CommandEnabled(cmClose));
    TDialog d(TRect(10, 5, 50, 14), "Modal");
    Drv.Then([&] {
        EXPECT_TRUE(TView::CommandEnabled(cmClose));
        EXPECT_EQ(DeskTop->Current, &d);
        EXPECT_TRUE(d.GetState(sfModal | sfActive | sfFocused));
    });
    Drv.Key(kbEsc);
    DeskTop->ExecView(&d);
    EXPECT_EQ(DeskTop->Current, before);
    EXPECT_FALSE(TView::CommandEnabled(cmClose));
    // The dialog lives on this function's stack, so the desktop must have let go of it before the
    // function returns.
    EXPECT_EQ(d.Owner, nullptr);
    EXPECT_FALSE(d.GetState(sfModal));
    EXPECT_FALSE(d.GetState(sfFocused));
}

TEST_F(DialogTest, DisabledCommandGreysItsButton) {
    constexpr std::uint16_t cmLater = 200;
    // Done before the button is made, which then comes up disabled. The set of commands is shared
    // by all views, not kept per dialog.
    TView::DisableCommand(cmLater);
    TDialog d(TRect(10, 5, 50, 14), "Disabled");
    auto* b = d.Insert(std::make_unique<TButton>(TRect(2, 2, 12, 4), "~L~ater", cmLater, bfNormal));
    d.Insert(std::make_unique<TButton>(TRect(15, 2, 25, 4), "O~K~", cmOK, bfDefault));
    EXPECT_TRUE(b->GetState(sfDisabled));
    // Must do nothing: the dialog has to be still open for the colour check and for the Enter that
    // ends it.
    Drv.Key(GetAltCode('L'));
    // Desktop row 5 is screen row 6, so the button's row 2 is row 8 here; column 15 lies within
    // its face.
    Drv.Then([&] { EXPECT_EQ(Drv.Attr(15, 8), 0x78); });
    Drv.Key(kbEnter);
    EXPECT_EQ(DeskTop->ExecView(&d), cmOK);
}

TEST_F(DialogTest, LabelHotLetterFocusesItsLink) {
    TDialog d(TRect(10, 5, 50, 14), "Labels");
    auto* first = d.Insert(std::make_unique<TButton>(TRect(20, 2, 30, 4), "~A~", cmYes, bfNormal));
    auto* second = d.Insert(std::make_unique<TButton>(TRect(20, 4, 30, 6), "~B~", cmNo, bfNormal));
    // The label needs a pointer to its button, so the button has to be inserted first.
    auto* label = d.Insert(std::make_unique<TLabel>(TRect(2, 2, 12, 3), "~F~irst", first));
    // The label takes no focus itself, so the last button still has it, and Alt-F has something to
    // change.
    ASSERT_EQ(d.Current, second);
    Drv.Key(GetAltCode('F'));
    Drv.Then([&] {
        EXPECT_EQ(d.Current, first);
        EXPECT_TRUE(label->Light);
        EXPECT_EQ(Drv.Attr(13, 7), 0x7F);
        EXPECT_EQ(Drv.Attr(14, 7), 0x7F);
    });
    Drv.Key(kbEsc);
    DeskTop->ExecView(&d);
}

// A text, the width of the view and the three rows it must show, each padded with blanks to that
// width.
struct TTextCase : merk::test::TNamedCase {
    const char* Text;
    int Width;
    std::vector<std::string> Lines;
};

class StaticTextTest : public DialogTest, public ::testing::WithParamInterface<TTextCase> {};

// In width 9 "three" no longer fits behind "one two" and moves down whole, while a word longer
// than the view is cut. "ab" in width 6 gets (6 - 2) / 2 = 2 blanks in front. Centring holds up to
// the next line break, across wrapped lines. Literals are split after \x03 where the text goes on
// with a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Layout, StaticTextTest,
    ::testing::Values(
        TTextCase{"WrapsAtWords", "one two three four", 9, {"one two  ", "three    ", "four     "}},
        TTextCase{"CentresAfterControlThree",
                  "\x03"
                  "ab\ncd",
                  6,
                  {"  ab  ", "cd    ", "      "}},
        TTextCase{"CentringHoldsForWrappedLines",
                  "\x03"
                  "aaa bbb",
                  5,
                  {" aaa ", " bbb ", "     "}},
        TTextCase{"EmptyCentredLine", "\x03\n\x03x", 3, {"   ", " x ", "   "}},
        TTextCase{"CutsLongWords", "abcdefgh", 3, {"abc", "def", "gh "}},
        TTextCase{"CrLfIsOneBreak", "a\r\nb", 2, {"a ", "b ", "  "}},
        TTextCase{"TrailingBlanksVanish", "ab      ", 4, {"ab  ", "    ", "    "}}),
    [](const auto& info) { return info.param.Name; });

TEST_P(StaticTextTest, DrawsLines) {
    const TTextCase& c = GetParam();
    // The view is drawn on insertion, so no event loop is needed. It has three rows, and desktop
    // row 2 is screen row 3, where the comparison starts.
    DeskTop->Insert(std::make_unique<TStaticText>(TRect(2, 2, 2 + c.Width, 5), c.Text));
    for (std::size_t i = 0; i < c.Lines.size(); ++i)
        EXPECT_EQ(Drv.Text(2, 3 + static_cast<int>(i), c.Width), c.Lines[i]) << "line " << i;
}

} // namespace
} // namespace merk::ui::test
