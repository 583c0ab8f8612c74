// Input line, history, scroll bar and list viewer in a dialog on the test driver.
#include "views_fixture.h"

#include "dialogs/history.h"
#include "dialogs/history_list.h"
#include "dialogs/input_line.h"
#include "dialogs/list_viewer.h"
#include "ui/button.h"

namespace merk::ui::test {
namespace {

// Drives dialog controls with scripted input and checks both their fields and the screen cells
// they paint. A test queues keys, mouse events and Then callbacks on the driver, and the queue is
// played while ExecView runs the dialog, so a check sees the state left by the input queued before
// it. The closing key therefore has to be queued before ExecView is called, and checks written
// after the call see the final state. The tests share one fixture dialog, except that the two
// table-driven ones build a fresh driver, application and dialog for each row. History lists live
// outside the dialogs, so the tests that use them clear them first.
constexpr std::uint16_t kbCtrlY = 0x1519;

// Records the broadcasts of its dialog.
class TBroadcastLog : public TView {
  public:
    // The view covers no cells, so it cannot disturb the screen checks, and its mask asks for
    // broadcasts alone.
    TBroadcastLog() : TView(TRect(0, 0, 0, 0)) { EventMask = evBroadcast; }
    void HandleEvent(TEvent& event) override {
        // The event is recorded but not cleared, so logging does not consume it.
        if (event.What == evBroadcast)
            Seen.emplace_back(event.Message.Command, event.Message.InfoPtr);
    }
    // Counts by command only and ignores the pointer, so broadcasts from different senders of the
    // same command add up.
    int Count(std::uint16_t command) const {
        int n = 0;
        for (const auto& [c, p] : Seen)
            n += c == command;
        return n;
    }
    std::vector<std::pair<std::uint16_t, void*>> Seen;
};

// A dialog at (10, 2) of the desktop, so dialog cell (x, y) is screen cell (10 + x, 3 + y).
class DialogViewsTest : public ::testing::Test {
  protected:
    static constexpr int X0 = 10;
    static constexpr int Y0 = 3;

    // The dialog owns the log view; Log is a plain pointer into it and is valid only as long as
    // Dlg lives.
    DialogViewsTest() : Dlg(std::make_unique<TDialog>(TRect(10, 2, 50, 16), "Test")) {
        Log = Dlg->Insert(std::make_unique<TBroadcastLog>());
    }

    // Returns the command that ended the dialog. It may be called again on the same dialog once
    // more input is queued, as the history test does.
    std::uint16_t Run() { return DeskTop->ExecView(Dlg.get()); }

    // The order of these members matters: App is built on Drv, and destruction runs backwards, so
    // the dialog goes first, then the application, then the driver.
    TTestDriver Drv;
    TTestApp App{Drv};
    std::unique_ptr<TDialog> Dlg;
    TBroadcastLog* Log;
};

// Input line -------------------------------------------------------------------------------

TEST_F(DialogViewsTest, InputLineEditsWithKeys) {
    struct Case {
        const char* Name;
        const char* Initial;
        int MaxLen;
        std::function<void(TTestDriver&)> Keys;
        const char* Data;
        int CurPos;
    };
    // The line starts with its whole text selected and the cursor at its end. Rows that begin with
    // a cursor key drop that selection first, so the later keys act on single characters.
    const Case cases[] = {
        {"typing replaces the selection", "abc", 20, [](TTestDriver& d) { d.Type("x"); }, "x", 1},
        {"Backspace deletes the selection", "abc", 20, [](TTestDriver& d) { d.Key(kbBack); }, "",
         0},
        {"Home then insert", "abc", 20,
         [](TTestDriver& d) {
             d.Key(kbHome);
             d.Type("x");
         },
         "xabc", 1},
        {"Left then Backspace", "abc", 20,
         [](TTestDriver& d) {
             // Left goes from position 3 to 2, and Backspace then removes the "b" before it,
             // leaving the cursor at 1.
             d.Keys({kbLeft, kbBack});
         },
         "ac", 1},
        {"Home then Del", "abc", 20,
         [](TTestDriver& d) {
             d.Keys({kbHome, kbDel});
         },
         "bc", 0},
        {"Ins overwrites", "abc", 20,
         [](TTestDriver& d) {
             // In overwrite mode "x" and "y" replace "a" and "b" from position 0, and "c" stays.
             d.Keys({kbIns, kbHome});
             d.Type("xy");
         },
         "xyc", 2},
        {"Ctrl-Y empties", "abc", 20,
         [](TTestDriver& d) {
             // Home drops the selection first, so the empty result comes from Ctrl-Y clearing the
             // line and not from deleting selected text.
             d.Keys({kbHome, kbCtrlY});
         },
         "", 0},
        {"Ctrl-Right moves a word", "one two", 20,
         [](TTestDriver& d) {
             // The jump from 0 lands on position 4, the start of "two"; the inserted "X" then
             // moves the cursor to 5.
             d.Keys({kbHome, kbCtrlRight});
             d.Type("X");
         },
         "one Xtwo", 5},
        {"Ctrl-Left moves back a word", "one two", 20,
         [](TTestDriver& d) {
             d.Keys({kbEnd, kbCtrlLeft});
             d.Type("X");
         },
         "one Xtwo", 5},
        {"the maximum length holds", "abcd", 5,
         [](TTestDriver& d) {
             // End keeps the typing from replacing "abcd". With a limit of 5 there is room for one
             // more character, so "x" goes in and "y" and "z" are dropped.
             d.Key(kbEnd);
             d.Type("xyz");
         },
         "abcdx", 5},
        {"Right stops at the end", "ab", 20,
         [](TTestDriver& d) {
             d.Keys({kbRight, kbRight});
         },
         "ab", 2},
    };
    for (const Case& c : cases) {
        TTestDriver drv;
        TTestApp app{drv};
        TDialog dlg(TRect(10, 2, 50, 16), "Test");
        auto* in = dlg.Insert(std::make_unique<TInputLine>(TRect(2, 2, 20, 3), c.MaxLen));
        in->SetData(c.Initial);
        // Gives the input line the focus, which also selects its text; the first two rows depend
        // on that.
        dlg.SelectNext(false);
        c.Keys(drv);
        // Queued after the row's keys and before Esc, so it looks at the line while the dialog is
        // still running. The captured locals outlive the callback because ExecView is called in
        // the same scope.
        drv.Then([&] {
            EXPECT_EQ(in->Data, c.Data) << c.Name;
            EXPECT_EQ(in->CurPos, c.CurPos) << c.Name;
        });
        drv.Key(kbEsc);
        DeskTop->ExecView(&dlg);
    }
}

TEST_F(DialogViewsTest, InputLineScrollsAndShowsSelectionArrowsAndCursor) {
    auto* in = Dlg->Insert(std::make_unique<TInputLine>(TRect(2, 2, 20, 3), 80));
    Dlg->Insert(std::make_unique<TInputLine>(TRect(2, 4, 20, 5), 80))->SetData("other");
    in->SetData("hello world, this is long text");
    Dlg->SelectNext(false);
    // The field is 18 cells wide with one cell at each side kept for an arrow, leaving 16 for
    // text. The text has 30 characters, so with the cursor at the end the view starts at character
    // 14, and the cursor stands in cell 1 + 30 - 14 = 17.
    const int row = Y0 + 2;
    Drv.Then([&] {
        // All selected, scrolled to the end: the left arrow, the tail of the text.
        EXPECT_EQ(Drv.Text(X0 + 2, row, 18), "◄his is long text ");
        EXPECT_EQ(Drv.Attr(X0 + 2, row), 0x1A);
        EXPECT_EQ(Drv.Attr(X0 + 3, row), 0x2F);
        EXPECT_EQ(Drv.Screen().CursorX, X0 + 2 + 17);
        EXPECT_EQ(Drv.Screen().CursorY, row);
        EXPECT_TRUE(Drv.Screen().CursorVisible);
        // The line without the focus shows no selection.
        EXPECT_EQ(Drv.Text(X0 + 2, row + 2, 7), " other ");
        EXPECT_EQ(Drv.Attr(X0 + 3, row + 2), 0x1F);
    });
    Drv.Key(kbHome);
    // Home scrolls back to character 0: the left arrow gives way to a blank, the right one
    // appears, and the selection colour is gone.
    Drv.Then([&] {
        EXPECT_EQ(Drv.Text(X0 + 2, row, 18), " hello world, thi►");
        EXPECT_EQ(Drv.Attr(X0 + 3, row), 0x1F);
        EXPECT_EQ(Drv.Attr(X0 + 19, row), 0x1A);
        EXPECT_EQ(Drv.Screen().CursorX, X0 + 3);
    });
    // A click puts the cursor under the mouse; typing inserts there.
    Drv.Click(X0 + 2 + 7, row);
    // Cell 7 of the field is text position 6, as cell 0 belongs to the arrow, so the underscore
    // lands just before "world". This counts on Home having scrolled the text back to its start.
    Drv.Type("_");
    Drv.Key(kbEsc);
    Run();
    EXPECT_EQ(in->Data, "hello _world, this is long text");
}

TEST_F(DialogViewsTest, InputLineMouseSelectsByDraggingAndDoubleClick) {
    auto* in = Dlg->Insert(std::make_unique<TInputLine>(TRect(2, 2, 20, 3), 80));
    in->SetData("abcdefgh");
    Dlg->SelectNext(false);
    const int row = Y0 + 2;
    // Text position p is drawn at X0 + 3 + p, so the drag runs from position 1 to position 4.
    Drv.MouseDown(X0 + 3 + 1, row);
    Drv.MouseMove(X0 + 3 + 4, row);
    Drv.MouseUp(X0 + 3 + 4, row);
    Drv.Then([&] {
        // The end of the selection is exclusive: 1 to 4 covers "bcd", drawn at X0 + 4 to X0 + 6,
        // while "a" and "e" on either side keep the normal colour.
        EXPECT_EQ(in->SelStart, 1);
        EXPECT_EQ(in->SelEnd, 4);
        EXPECT_EQ(Drv.Attr(X0 + 3, row), 0x1F);
        EXPECT_EQ(Drv.Attr(X0 + 4, row), 0x2F);
        EXPECT_EQ(Drv.Attr(X0 + 6, row), 0x2F);
        EXPECT_EQ(Drv.Attr(X0 + 7, row), 0x1F);
    });
    Drv.Type("X");
    Drv.Then([&] { EXPECT_EQ(in->Data, "aXefgh"); });
    // The last argument marks the press as a double click. It selects the whole line, so "new"
    // replaces all of "aXefgh".
    Drv.MouseDown(X0 + 4, row, mbLeftButton, true);
    Drv.MouseUp(X0 + 4, row);
    Drv.Type("new");
    Drv.Key(kbEsc);
    Run();
    EXPECT_EQ(in->Data, "new");
}

// History ----------------------------------------------------------------------------------

TEST_F(DialogViewsTest, HistoryListsAreSharedByIdAndFillTheLine) {
    // The lists are kept by id outside any dialog, so entries left by another test would upset the
    // counts below.
    ClearHistory();
    auto* in = Dlg->Insert(std::make_unique<TInputLine>(TRect(2, 2, 20, 3), 80));
    // Ties the history button to the line it fills and to list 9.
    Dlg->Insert(std::make_unique<THistory>(TRect(20, 2, 23, 3), in, 9));
    Dlg->Insert(std::make_unique<TInputLine>(TRect(2, 4, 20, 5), 80));
    // As the default button it turns Enter in the input line into cmOK, the ending that records
    // the text.
    Dlg->Insert(std::make_unique<TButton>(TRect(2, 6, 12, 8), "O~K~", cmOK, bfDefault));
    Dlg->SelectNext(false);
    // Moving the focus records nothing; ending the dialog with OK records the text.
    Drv.Type("first.dbf");
    Drv.Keys({kbTab, kbShiftTab});
    Drv.Then([&] {
        EXPECT_EQ(HistoryCount(9), 0);
        EXPECT_EQ(Drv.Text(X0 + 20, Y0 + 2, 3), "▐↓▌");
        EXPECT_EQ(Drv.Attr(X0 + 20, Y0 + 2), 0x72);
        EXPECT_EQ(Drv.Attr(X0 + 21, Y0 + 2), 0x20);
    });
    Drv.Key(kbEnter);
    EXPECT_EQ(Run(), cmOK);
    EXPECT_EQ(HistoryStr(9, 0), "first.dbf");
    // Cancelled, a dialog records nothing.
    Drv.Type("cancelled");
    Drv.Key(kbEsc);
    Run();
    EXPECT_EQ(HistoryCount(9), 1);

    // A different dialog with its own line, but the same id 9, so it offers what the first one
    // recorded.
    TDialog second(TRect(10, 2, 50, 16), "Second");
    auto* other = second.Insert(std::make_unique<TInputLine>(TRect(2, 2, 20, 3), 80));
    second.Insert(std::make_unique<THistory>(TRect(20, 2, 23, 3), other, 9));
    second.SelectNext(false);
    // Added straight to the list, after "first.dbf", which makes it the newest entry and puts it
    // on top.
    HistoryAdd(9, "second.dbf");
    // Down in the line opens the list below it: newest first.
    Drv.Key(kbDown);
    Drv.Then([&] {
        // The open list covers the input line: its frame starts at X0 + 1 and its first entry
        // falls on the line's own row.
        EXPECT_EQ(Drv.Text(X0 + 1, Y0 + 2, 12), "║ second.dbf");
        EXPECT_EQ(Drv.Text(X0 + 1, Y0 + 3, 12), "║ first.dbf ");
        EXPECT_EQ(Drv.Attr(X0 + 3, Y0 + 2), 0x2F);
        EXPECT_EQ(Drv.Attr(X0 + 3, Y0 + 3), 0x1F);
    });
    Drv.Keys({kbDown, kbEnter});
    Drv.Then([&] { EXPECT_EQ(other->Data, "first.dbf"); });
    // A click on the button opens it too; Esc keeps the text.
    Drv.Click(X0 + 21, Y0 + 2);
    // Up is pressed before Esc to show that moving in the list does not touch the line until an
    // entry is taken.
    Drv.Keys({kbUp, kbEsc});
    Drv.Then([&] { EXPECT_EQ(other->Data, "first.dbf"); });
    // A click outside the list closes it without a choice.
    Drv.Click(X0 + 21, Y0 + 2);
    Drv.Click(X0 + 35, Y0 + 12);
    Drv.Then([&] { EXPECT_EQ(other->Data, "first.dbf"); });
    Drv.Key(kbEsc);
    DeskTop->ExecView(&second);
    // Still two entries: picking an old text adds no duplicate, and Esc ends the dialog without
    // recording.
    EXPECT_EQ(HistoryCount(9), 2);
}

// The "<empty>" of an empty list is no text to choose: taken by Enter or a double click, it
// leaves the line as it was.
TEST_F(DialogViewsTest, ChoosingTheEmptyHistoryKeepsTheLine) {
    ClearHistory();
    auto* in = Dlg->Insert(std::make_unique<TInputLine>(TRect(2, 2, 20, 3), 80));
    Dlg->Insert(std::make_unique<THistory>(TRect(20, 2, 23, 3), in, 9));
    Dlg->SelectNext(false);
    Drv.Type("typed.dbf");
    Drv.Key(kbDown);
    Drv.Then([&] { EXPECT_EQ(Drv.Text(X0 + 1, Y0 + 2, 10), "║ <empty> "); });
    Drv.Key(kbEnter);
    Drv.Then([&] { EXPECT_EQ(in->Data, "typed.dbf"); });
    Drv.Key(kbDown);
    Drv.MouseDown(X0 + 4, Y0 + 2, mbLeftButton, true);
    Drv.Then([&] {
        EXPECT_EQ(in->Data, "typed.dbf");
        // The line's text is visible again where the list had covered it, so the double click did
        // close the list.
        EXPECT_EQ(Drv.Text(X0 + 2, Y0 + 2, 10), " typed.dbf");
    });
    Drv.Key(kbEsc);
    // One Esc is enough to cancel the dialog, as no list is left open to take it.
    EXPECT_EQ(Run(), cmCancel);
    // Confirms the whole script was played; a check that was never reached would otherwise pass
    // unnoticed.
    EXPECT_TRUE(Drv.ScriptDone());
}

// Scroll bar -------------------------------------------------------------------------------

TEST_F(DialogViewsTest, ScrollBarDrawsItsIndicatorAndFollowsTheMouse) {
    // The shape sets the direction: one cell wide and ten high is vertical, while the second bar,
    // twenty wide and one high, is horizontal.
    auto* v = Dlg->Insert(std::make_unique<TScrollBar>(TRect(35, 2, 36, 12)));
    auto* h = Dlg->Insert(std::make_unique<TScrollBar>(TRect(2, 11, 22, 12)));
    // Value 5, range 0 to 10, page step 4, arrow step 1. Between the arrows lie eight track cells,
    // seven steps from first to last; half of that is 3.5, and the indicator is drawn four steps
    // on, in cell 5.
    v->SetParams(5, 0, 10, 4, 1);
    const int col = X0 + 35;
    Drv.Then([&] {
        std::string bar;
        for (int y = 0; y < 10; ++y)
            bar += Drv.Text(col, Y0 + 2 + y, 1);
        EXPECT_EQ(bar, "▲▒▒▒▒■▒▒▒▼");
        EXPECT_EQ(Drv.Attr(col, Y0 + 2), 0x13);
        // Without a range the track has no indicator.
        EXPECT_EQ(Drv.Text(X0 + 2, Y0 + 11, 20), "◄▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓►");
    });
    Drv.Click(col, Y0 + 11); // down arrow
    Drv.Then([&] { EXPECT_EQ(v->Value, 6); });
    Drv.Click(col, Y0 + 3); // track above the indicator: a page up
    // A page step of 4 takes the value from 6 to 2.
    Drv.Then([&] { EXPECT_EQ(v->Value, 2); });
    Drv.Click(col, Y0 + 2); // up arrow, twice: stops at the minimum
    Drv.Click(col, Y0 + 2);
    Drv.Click(col, Y0 + 2);
    // The three clicks go from 2 to 1 to 0, and the last one leaves it at 0.
    Drv.Then([&] { EXPECT_EQ(v->Value, 0); });
    // Dragging the indicator to the last track cell gives the maximum.
    Drv.MouseDown(col, Y0 + 3);
    // At value 0 the indicator sits in the first track cell, Y0 + 3, so the press takes hold of it
    // instead of paging. Y0 + 10 is the last track cell, just above the down arrow.
    Drv.MouseMove(col, Y0 + 10);
    Drv.MouseUp(col, Y0 + 10);
    Drv.Key(kbEsc);
    Run();
    EXPECT_EQ(v->Value, 10);
    EXPECT_EQ(h->Value, 0);
    // The value went 5, 6, 2, 1, 0 and 10. The counts are checked as lower bounds, not as exact
    // numbers.
    EXPECT_GE(Log->Count(cmScrollBarChanged), 4);
    EXPECT_GE(Log->Count(cmScrollBarClicked), 5);
}

TEST_F(DialogViewsTest, ScrollBarTakesKeysOnlyWhenPostProcessing) {
    auto* v = Dlg->Insert(std::make_unique<TScrollBar>(TRect(35, 2, 36, 12)));
    auto* h = Dlg->Insert(std::make_unique<TScrollBar>(TRect(2, 11, 22, 12)));
    v->SetParams(0, 0, 50, 10, 1);
    h->SetParams(0, 0, 50, 10, 1);
    // Only the horizontal bar gets the option, so the vertical one stays at 0 although PgDn and
    // Down are sent. In the horizontal bar End goes to the maximum 50 and Left takes one step
    // back, giving 49.
    h->Options |= ofPostProcess;
    Drv.Keys({kbPgDn, kbDown, kbRight, kbCtrlRight, kbEnd, kbLeft});
    Drv.Key(kbEsc);
    Run();
    EXPECT_EQ(v->Value, 0);
    EXPECT_EQ(h->Value, 49);
}

// List viewer ------------------------------------------------------------------------------

std::vector<std::string> Items(int n) {
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i)
        items.push_back("item" + std::to_string(i));
    return items;
}

TEST_F(DialogViewsTest, ListBoxDrawsColumnsFocusAndEmptyList) {
    auto* sb = Dlg->Insert(std::make_unique<TScrollBar>(TRect(2, 11, 30, 12)));
    // Seven rows in two columns show 14 items at once, filled down the first column and then the
    // second.
    auto* lb = Dlg->Insert(std::make_unique<TListBox>(TRect(2, 4, 30, 11), 2, sb));
    auto* empty = Dlg->Insert(std::make_unique<TListBox>(TRect(32, 4, 38, 6), 1, nullptr));
    lb->NewList(Items(20));
    empty->NewList({});
    Dlg->SelectNext(false);
    Drv.Then([&] {
        // The first column has 14 cells of text and then the divider, at X0 + 16; the second gets
        // the remaining 13.
        EXPECT_EQ(Drv.Text(X0 + 2, Y0 + 4, 28), " item0        │ item7       ");
        EXPECT_EQ(Drv.Text(X0 + 2, Y0 + 10, 28), " item6        │ item13      ");
        EXPECT_EQ(Drv.Attr(X0 + 3, Y0 + 4), 0x2F);  // focused
        EXPECT_EQ(Drv.Attr(X0 + 3, Y0 + 5), 0x30);  // normal
        EXPECT_EQ(Drv.Attr(X0 + 16, Y0 + 4), 0x31); // divider
        // The list is six cells wide and its text starts in the second, so "<empty>" is cut to
        // five characters.
        EXPECT_EQ(Drv.Text(X0 + 33, Y0 + 4, 5), "<empt");
    });
    Drv.Key(kbTab); // the focus leaves: the focused item is drawn as selected
    Drv.Then([&] { EXPECT_EQ(Drv.Attr(X0 + 3, Y0 + 4), 0x3E); });
    Drv.Key(kbEsc);
    Run();
}

TEST_F(DialogViewsTest, ListBoxMovesTheFocusWithKeys) {
    struct Case {
        std::vector<std::uint16_t> Keys;
        int Focused;
        int TopItem;
    };
    // With 20 items and 14 in view, Left and Right move by a column of 7 and PgUp and PgDn by 14,
    // kept within 0 to 19. The view scrolls by whole columns: two Rights reach item 14, just past
    // the last visible 13, so the top becomes 7. Home and End go to the first and last item in
    // view, not of the list, which is why Home after Ctrl-PgDn gives 7.
    const Case cases[] = {
        {{kbDown}, 1, 0},
        {{kbUp}, 0, 0},
        {{kbRight}, 7, 0},
        {{kbRight, kbRight}, 14, 7},
        {{kbRight, kbRight, kbRight, kbRight}, 19, 7},
        {{kbPgDn}, 14, 7},
        {{kbPgDn, kbPgUp}, 0, 0},
        {{kbEnd}, 13, 0},
        {{kbCtrlPgDn}, 19, 7},
        {{kbCtrlPgDn, kbHome}, 7, 7},
        {{kbCtrlPgDn, kbCtrlPgUp}, 0, 0},
        {{kbDown, kbLeft}, 0, 0},
    };
    for (const Case& c : cases) {
        TTestDriver drv;
        TTestApp app{drv};
        TDialog dlg(TRect(10, 2, 50, 16), "Test");
        auto* sb = dlg.Insert(std::make_unique<TScrollBar>(TRect(2, 11, 30, 12)));
        auto* lb = dlg.Insert(std::make_unique<TListBox>(TRect(2, 4, 30, 11), 2, sb));
        lb->NewList(Items(20));
        dlg.SelectNext(false);
        for (std::uint16_t k : c.Keys)
            drv.Key(k);
        drv.Key(kbEsc);
        DeskTop->ExecView(&dlg);
        EXPECT_EQ(lb->Focused, c.Focused) << "keys " << c.Keys.size() << " first " << c.Keys[0];
        EXPECT_EQ(lb->TopItem, c.TopItem) << "keys " << c.Keys.size() << " first " << c.Keys[0];
        // The bar follows the focused item, not the top one.
        EXPECT_EQ(sb->Value, c.Focused);
    }
}

TEST_F(DialogViewsTest, ListBoxFollowsTheMouseAndItsScrollBar) {
    auto* sb = Dlg->Insert(std::make_unique<TScrollBar>(TRect(2, 11, 30, 12)));
    auto* lb = Dlg->Insert(std::make_unique<TListBox>(TRect(2, 4, 30, 11), 2, sb));
    lb->NewList(Items(20));
    Dlg->SelectNext(false);
    Drv.Click(X0 + 20, Y0 + 7); // second column, fourth row
    Drv.Then([&] {
        // Row 3 of the second column is item 7 + 3 = 10. A single click moves the focus but sends
        // no selection broadcast; the double click below does.
        EXPECT_EQ(lb->Focused, 10);
        EXPECT_EQ(Log->Count(cmListItemSelected), 0);
    });
    Drv.MouseDown(X0 + 5, Y0 + 5, mbLeftButton, true);
    Drv.MouseUp(X0 + 5, Y0 + 5);
    Drv.Then([&] {
        EXPECT_EQ(lb->Focused, 1);
        EXPECT_EQ(Log->Count(cmListItemSelected), 1);
    });
    Drv.Click(X0 + 29, Y0 + 11); // the bar's right arrow: a column further
    // The bar's arrow step is one column of the list, so the focus goes from 1 to 1 + 7 = 8.
    Drv.Then([&] { EXPECT_EQ(lb->Focused, 8); });
    // Held right of the list, the mouse scrolls it a column per auto-repeat.
    Drv.MouseDown(X0 + 5, Y0 + 10);
    // The repeat event is built by hand. It carries the held button and a position past the list's
    // right edge, whose last cell is X0 + 29.
    TEvent autoEv;
    autoEv.What = evMouseAuto;
    autoEv.Mouse.Buttons = mbLeftButton;
    autoEv.Mouse.Where = TPoint{X0 + 31, Y0 + 10};
    Drv.Event(autoEv);
    Drv.MouseUp(X0 + 31, Y0 + 10);
    Drv.Key(kbEsc);
    Run();
    // The press landed on row 6 of the first column, item 6, and the single repeat moved it one
    // column of 7 to item 13.
    EXPECT_EQ(lb->Focused, 6 + 7);
}

} // namespace
} // namespace merk::ui::test
