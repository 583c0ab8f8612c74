// Groups and windows: what covers what, shadows, focus order, event phases, the cursor,
// closing, zooming, moving and switching windows.
#include "views_fixture.h"

#include "ui/button.h"
#include "ui/frame.h"

namespace merk::ui::test {
namespace {

// Plays scripted input through a whole application and compares the driver's screen cells with
// expected ones. Views go on the desktop first, and what they draw can be checked at once; keys,
// clicks and Then callbacks are queued, and nothing of them happens until Run plays the queue.
// Checks that depend on input therefore belong in a Then step or after Run. The tests without this
// fixture build a bare TGroup and hand it events directly, so they need neither driver nor
// application.
class GroupTest : public ::testing::Test {
  protected:
    // Declared before App, which is constructed with it and, as the later member, is destroyed
    // first.
    TTestDriver Drv;
    TTestApp App{Drv};
    TCell At(int x, int y) const { return TCell{Drv.Char(x, y), Drv.Attr(x, y)}; }
    // Queues Alt-X as the last input, so a test calls it after all its own steps. ScriptDone then
    // proves that no queued step, and so no check inside a Then, was left out.
    void Run() {
        Drv.Key(kbAltX);
        App.Run();
        EXPECT_TRUE(Drv.ScriptDone());
    }
};

// Compared as a whole cell: a shadow on the desktop keeps the character 0xB0 and changes the
// attribute alone.
const TCell kBackground{0xB0, 0x71};

// Desktop coordinates are one row above screen coordinates.
TEST_F(GroupTest, FrontViewsCoverAndShadowTheOnesBehind) {
    // Right and bottom edges are exclusive: this window takes screen columns 5 to 39 and rows 3 to
    // 14, the front one columns 10 to 44 and rows 5 to 8.
    auto* back = DeskTop->Insert(std::make_unique<TWindow>(TRect(5, 2, 40, 14), "Back", 1));
    auto* front = DeskTop->Insert(std::make_unique<TWindow>(TRect(10, 4, 45, 8), "Front", 2));
    // Row 12 lies below the front window and its shadow row 9, so this is the undisturbed interior
    // of an inactive window.
    const TCell interior = At(20, 12); // inside the back window only
    EXPECT_EQ(Drv.Char(10, 5), 0xC9);  // the front window's corner
    // Redrawing the back window keeps the front one whole.
    back->DrawView();
    EXPECT_EQ(Drv.Char(10, 5), 0xC9);
    EXPECT_EQ(Drv.Text(10, 5, 35), "╔═[■]═════════ Front ═══════2═[↑]═╗");
    // The front window's shadow: two columns to the right, one row below, on the back
    // window and on the desktop.
    EXPECT_EQ(At(12, 9), (TCell{' ', 0x08}));
    // Columns 45 and 46 are the right-hand shadow. Column 46 is past the back window and its own
    // shadow, which end at 39 and 41, so the desktop shows darkened here.
    EXPECT_EQ(At(46, 7), (TCell{0xB0, 0x08}));
    EXPECT_EQ(At(11, 9), interior);
    // Hidden, it gives its cells back; the back window is now the active one.
    front->Hide();
    // Sampled again because activation changes the back window's colours; the earlier sample no
    // longer fits any of its cells.
    const TCell active = At(20, 12);
    EXPECT_NE(active, interior);
    EXPECT_EQ(At(10, 5), active);
    EXPECT_EQ(At(12, 9), active);
    EXPECT_EQ(At(46, 7), kBackground);
    DeskTop->Remove(back);
    // Rows 1 to 23 are the desktop; row 0 is the menu bar and row 24 the status line.
    for (int y = 1; y < 24; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(At(x, y), kBackground) << x << "," << y;
}

// A view that draws `Ch` over its rectangle, or only over its left `Width` columns, which
// are then all it covers.
class TPatch : public TView {
  public:
    TPatch(const TRect& r, char ch, int width = -1) : TView(r), Ch(ch), Width(width) {}
    char Ch;
    int Width;
    std::vector<TPoint> Clicks;
    void Draw() override {
        const int w = Width < 0 ? Size.X : Width;
        for (int y = 0; y < Size.Y; ++y)
            WriteChar(0, y, static_cast<std::uint8_t>(Ch), 1, w);
    }
    // Has to agree with Draw: a column claimed here but not drawn would keep the views behind from
    // painting it.
    bool Covers(TPoint local) const override { return Width < 0 || local.X < Width; }
    void HandleEvent(TEvent& e) override {
        if (e.What == evMouseDown) {
            // Stored in the view's own coordinates, so the test also checks the conversion from
            // screen to view.
            Clicks.push_back(MakeLocal(e.Mouse.Where));
            ClearEvent(e);
        }
    }
};

// What a view leaves out of its rectangle shows the views behind it: their drawing, their
// cursor and their clicks.
TEST_F(GroupTest, ViewCoveringPartOfItsRectangleShowsTheOnesBehindTheRest) {
    // On screen the back view has columns 10 to 19 and rows 6 and 7. The front one has columns 12
    // to 17 and rows 5 to 8, of which it covers columns 12 to 14.
    auto* back = DeskTop->Insert(std::make_unique<TPatch>(TRect(10, 5, 20, 7), 'b'));
    auto* front = DeskTop->Insert(std::make_unique<TPatch>(TRect(12, 4, 18, 8), 'f', 3));
    EXPECT_EQ(Drv.Text(10, 6, 10), "bbfffbbbbb");
    back->Ch = 'c';
    back->DrawView();
    EXPECT_EQ(Drv.Text(10, 6, 10), "ccfffccccc");
    // Row 5 is above the back view, so the three columns the front view leaves out show the
    // desktop.
    EXPECT_EQ(Drv.Text(12, 5, 6), "fff░░░");
    back->Options |= ofSelectable;
    back->Select();
    back->ShowCursor();
    back->SetCursor(6, 0); // at column 16, beside the front view's cells
    Drv.Click(16, 6);
    Drv.Click(13, 6);
    Drv.Then([&] {
        EXPECT_TRUE(Drv.Screen().CursorVisible);
        EXPECT_EQ(TPoint(Drv.Screen().CursorX, Drv.Screen().CursorY), TPoint(16, 6));
        // Column 16 is inside the front rectangle but not covered, so the click goes through: 16 -
        // 10 = 6, and screen row 6 is the back view's row 0. The click at column 13 stays with the
        // front view as 13 - 12 = 1, row 1.
        EXPECT_EQ(back->Clicks, (std::vector<TPoint>{{6, 0}}));
        EXPECT_EQ(front->Clicks, (std::vector<TPoint>{{1, 1}}));
    });
    Run();
}

TEST_F(GroupTest, MovedWindowLeavesNoTrail) {
    auto* w = DeskTop->Insert(std::make_unique<TWindow>(TRect(5, 2, 25, 10), "W", wnNoNumber));
    // The new place starts at column 30, clear of the old window and its shadow, so both old cells
    // must be plain desktop.
    w->MoveTo(30, 5);
    EXPECT_EQ(At(5, 3), kBackground);
    EXPECT_EQ(At(26, 10), kBackground); // where the shadow was
    EXPECT_EQ(Drv.Char(30, 6), 0xC9);
}

class TRecorder : public TView {
  public:
    TRecorder(const TRect& r, std::vector<std::string>& log, std::string name, bool consume)
        : TView(r), Log(log), Name(std::move(name)), Consume(consume) {}
    // One log shared by all recorders of a test, which gives the order across views; it must
    // outlive them.
    std::vector<std::string>& Log;
    std::string Name;
    bool Consume;
    void HandleEvent(TEvent& e) override {
        // The base class goes first, and an event it consumes is not logged.
        TView::HandleEvent(e);
        if (e.What == evNothing) return;
        Log.push_back(Name);
        if (Consume) ClearEvent(e);
    }
};

TEST(GroupEvents, KeysPassPreProcessFocusedPostProcess) {
    for (bool focusedConsumes : {false, true}) {
        std::vector<std::string> log;
        TGroup g(TRect(0, 0, 40, 10));
        // Inserted in an order unlike the expected one, so the log can come out right only through
        // the option flags and the focus.
        auto* post = g.Insert(std::make_unique<TRecorder>(TRect(0, 0, 5, 1), log, "post", false));
        post->Options |= ofPostProcess;
        auto* focused = g.Insert(
            std::make_unique<TRecorder>(TRect(0, 1, 5, 2), log, "focused", focusedConsumes));
        focused->Options |= ofSelectable;
        g.Insert(std::make_unique<TRecorder>(TRect(0, 2, 5, 3), log, "other", false))->Options |=
            ofSelectable;
        auto* pre = g.Insert(std::make_unique<TRecorder>(TRect(0, 3, 5, 4), log, "pre", false));
        pre->Options |= ofPreProcess;
        focused->Select();
        TEvent e;
        e.What = evKeyDown;
        e.Key.KeyCode = 'a';
        g.HandleEvent(e);
        std::vector<std::string> want{"pre", "focused"};
        // A key consumed by the focused view is gone before the post-process phase.
        if (!focusedConsumes) want.push_back("post");
        EXPECT_EQ(log, want);
    }
}

TEST(GroupEvents, MouseGoesToTheFrontViewUnderIt) {
    std::vector<std::string> log;
    TGroup g(TRect(0, 0, 40, 10));
    // The group has no owner here, so the test marks it selected itself.
    g.SetState(sfSelected, true);
    g.Insert(std::make_unique<TRecorder>(TRect(0, 0, 20, 5), log, "back", true));
    auto* front = g.Insert(std::make_unique<TRecorder>(TRect(10, 2, 30, 8), log, "front", true));
    front->Options |= ofSelectable | ofFirstClick;
    TEvent e;
    e.What = evMouseDown;
    // This point lies in both rectangles and must go to the front view; the second one, (2, 1),
    // lies in the back view alone.
    e.Mouse.Where = TPoint{12, 3};
    g.HandleEvent(e);
    // Set again because the recorder that took the first press cleared the event.
    e.What = evMouseDown;
    e.Mouse.Where = TPoint{2, 1};
    g.HandleEvent(e);
    EXPECT_EQ(log, (std::vector<std::string>{"front", "back"}));
    // The back view is not selectable, so the click on it leaves the current view as it was.
    EXPECT_EQ(g.Current, front);
}

TEST(GroupFocus, SelectNextFollowsTheOrderOfInsertion) {
    TGroup g(TRect(0, 0, 40, 10));
    std::vector<TView*> v;
    for (int i = 0; i < 4; ++i) {
        auto p = std::make_unique<TView>(TRect(0, i, 5, i + 1));
        p->Options |= ofSelectable;
        v.push_back(g.Insert(std::move(p)));
    }
    v[2]->SetState(sfDisabled, true);
    ASSERT_EQ(g.Current, v[3]); // the front-most selectable view
    std::vector<TView*> order;
    for (int i = 0; i < 4; ++i) {
        g.SelectNext(false);
        order.push_back(g.Current);
    }
    // From v[3] the order wraps to v[0], goes on to v[1], passes over the disabled v[2] and
    // reaches v[3] again. Backwards from v[0] it gives v[3], then v[1].
    EXPECT_EQ(order, (std::vector<TView*>{v[0], v[1], v[3], v[0]}));
    g.SelectNext(true);
    EXPECT_EQ(g.Current, v[3]);
    g.SelectNext(true);
    EXPECT_EQ(g.Current, v[1]);
}

TEST_F(GroupTest, CursorOfTheFocusedViewWhereVisible) {
    auto* w = DeskTop->Insert(std::make_unique<TWindow>(TRect(5, 2, 40, 14), "Edit", 1));
    auto* field = w->Insert(std::make_unique<TView>(TRect(2, 2, 20, 3)));
    field->Options |= ofSelectable;
    field->Select();
    field->ShowCursor();
    field->SetCursor(3, 0);
    Drv.Then([&] {
        const TScreenBuffer& s = Drv.Screen();
        EXPECT_TRUE(s.CursorVisible);
        // Column: window 5, field 2, cursor 3. Row: 1 for the menu bar, window 2, field 2.
        EXPECT_EQ(TPoint(s.CursorX, s.CursorY), TPoint(5 + 2 + 3, 1 + 2 + 2));
        // A view in front of the field, in the same window, hides it.
        w->Insert(std::make_unique<TView>(TRect(4, 1, 10, 4)));
        // The new view is not selectable, so the focus stays; the cursor, at (5, 2) in the window,
        // is now under it.
        EXPECT_EQ(w->Current, field);
    });
    Drv.Idle();
    Drv.Then([&] { EXPECT_FALSE(Drv.Screen().CursorVisible); });
    Run();
}

class TCloseWatch : public TWindow {
  public:
    TCloseWatch(const TRect& r, bool& gone) : TWindow(r, "Watch", 1), Gone(gone) {}
    ~TCloseWatch() override { Gone = true; }
    // Set by the destructor, so the flag must live longer than the window.
    bool& Gone;
};

TEST_F(GroupTest, CloseIconDestroysTheWindowAfterTheEvent) {
    bool gone = false;
    DeskTop->Insert(std::make_unique<TCloseWatch>(TRect(10, 4, 40, 12), gone));
    ASSERT_TRUE(TView::CommandEnabled(cmClose));
    // The window's top left corner is at screen (10, 5), and the middle of its close icon is three
    // columns further.
    Drv.Click(13, 5);
    Drv.Then([&] {
        EXPECT_TRUE(gone);
        EXPECT_EQ(At(20, 8), kBackground);
        // With the last window gone there is nothing to close, and the command is switched off.
        EXPECT_FALSE(TView::CommandEnabled(cmClose));
    });
    Run();
}

// A window that closes itself and then, in the same handler, runs a modal dialog lives until
// its handler has returned.
class TCloseThenAsk : public TCloseWatch {
  public:
    TCloseThenAsk(const TRect& r, bool& gone, bool& aliveAfterDialog)
        : TCloseWatch(r, gone), AliveAfterDialog(aliveAfterDialog) {}
    bool& AliveAfterDialog;
    void HandleEvent(TEvent& e) override {
        if (e.What == evCommand && e.Message.Command == 150) {
            Close();
            TDialog d(TRect(10, 5, 40, 12), "Ask");
            DeskTop->ExecView(&d);
            AliveAfterDialog = !Gone;
            // Writes to a member after the modal loop, which needs the object itself to be still
            // there, not just the flag.
            Title = "still here";
            ClearEvent(e);
            return;
        }
        TCloseWatch::HandleEvent(e);
    }
};

TEST_F(GroupTest, ClosedWindowOutlivesAModalLoopInItsHandler) {
    bool gone = false;
    bool aliveAfterDialog = false;
    DeskTop->Insert(std::make_unique<TCloseThenAsk>(TRect(10, 4, 40, 12), gone, aliveAfterDialog));
    TEvent e;
    e.What = evCommand;
    e.Message.Command = 150;
    Drv.Event(e);
    Drv.Idle(); // the dialog's loop waits once before Esc
    // Ends the dialog; the handler then returns, and the next step finds the window destroyed.
    Drv.Key(kbEsc);
    Drv.Then([&] { EXPECT_TRUE(gone); });
    Run();
    EXPECT_TRUE(aliveAfterDialog);
}

TEST_F(GroupTest, ZoomNumbersAndNextWindow) {
    auto* one = DeskTop->Insert(std::make_unique<TWindow>(TRect(2, 2, 30, 10), "One", 1));
    auto* two = DeskTop->Insert(std::make_unique<TWindow>(TRect(20, 5, 50, 15), "Two", 2));
    // F5 acts on the front window, Two: the first press fills the desktop, the second restores the
    // old bounds.
    Drv.Key(kbF5);
    Drv.Then([&] { EXPECT_EQ(two->GetBounds(), DeskTop->GetExtent()); });
    Drv.Key(kbF5);
    Drv.Then([&] { EXPECT_EQ(two->GetBounds(), TRect(20, 5, 50, 15)); });
    Drv.Key(0x7800); // Alt-1
    Drv.Then([&] { EXPECT_EQ(DeskTop->First(), one); });
    Drv.Key(kbF6);
    Drv.Then([&] { EXPECT_EQ(DeskTop->First(), two); });
    Drv.Key(0x5900); // Shift-F6 sends the front window behind the others
    Drv.Then([&] {
        EXPECT_EQ(DeskTop->First(), one);
        EXPECT_EQ(DeskTop->Current, one);
    });
    Run();
}

TEST_F(GroupTest, DragTheTitleMovesTheWindow) {
    auto* w = DeskTop->Insert(std::make_unique<TWindow>(TRect(10, 4, 40, 12), "Drag", 1));
    Drv.MouseDown(20, 5);
    Drv.MouseMove(25, 8);
    Drv.MouseMove(60, 30); // past the bottom: the title row stays inside
    Drv.MouseUp(60, 30);
    Run();
    // The grip is 10 columns into the title, so 60 - 10 = 50. The row would be 29 and is held at
    // 22, the last of the desktop's 23 rows.
    EXPECT_EQ(w->Origin, TPoint(50, 22));
    EXPECT_FALSE(w->GetState(sfDragging));
}

TEST_F(GroupTest, CascadeAndTileArrangeTileableWindows) {
    std::vector<TWindow*> w;
    for (int i = 0; i < 3; ++i) {
        w.push_back(DeskTop->Insert(std::make_unique<TWindow>(TRect(i, i, i + 20, i + 8), "W", 0)));
        w.back()->Options |= ofTileable;
    }
    Drv.Event([] {
        TEvent e;
        e.What = evCommand;
        e.Message.Command = cmCascade;
        return e;
    }());
    Drv.Then([&] {
        // Cascading starts with the rearmost window at the corner and moves each next one a column
        // and a row on; all of them reach the desktop's lower right corner.
        EXPECT_EQ(w[0]->GetBounds(), TRect(0, 0, 80, 23));
        EXPECT_EQ(w[2]->GetBounds(), TRect(2, 2, 80, 23));
    });
    Drv.Event([] {
        TEvent e;
        e.What = evCommand;
        e.Message.Command = cmTile;
        return e;
    }());
    Drv.Then([&] {
        // Tiling starts with the front window. Two share the upper 11 rows, and the third takes
        // the full width and the 12 rows left of 23.
        EXPECT_EQ(w[2]->GetBounds(), TRect(0, 0, 40, 11));
        EXPECT_EQ(w[1]->GetBounds(), TRect(40, 0, 80, 11));
        EXPECT_EQ(w[0]->GetBounds(), TRect(0, 11, 80, 23));
    });
    Run();
}

} // namespace
} // namespace merk::ui::test
