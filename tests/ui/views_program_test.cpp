// The program: event loop and idle work, screen modes and palettes, resizing, the clock and
// free-memory views, the command set.
#include "views_fixture.h"

#include "ui/button.h"
#include "ui/clock_view.h"
#include "ui/heap_view.h"
#include "ui/static_text.h"

#include <algorithm>

namespace merk::ui::test {
namespace {

// Runs the program's loop, or a modal dialog's, over a scripted driver and checks what it drew,
// waited for and passed on. Each test makes its own driver and application, as screen size and
// mode differ. Steps are queued before Run or ExecView, because neither returns until the script
// has ended it. The clock and memory views are instead updated by direct calls, with their
// readings replaced by fixed values.
TEST(EventLoop, IdleWorkAndFlushWhileWaitingWithATimeout) {
    TTestDriver drv;
    TTestApp app(drv);
    drv.Idle(3);
    drv.Key(kbAltX);
    app.Run();
    EXPECT_GE(app.IdleCalls, 3);
    EXPECT_GE(drv.Flushes, 3);
    EXPECT_EQ(drv.IdlePeriods, 3);
    // A wait of 0 would make the loop spin; one above MaxIdleWaitMs would hold up the idle work.
    EXPECT_GE(drv.LastWaitMs, 1);
    EXPECT_LE(drv.LastWaitMs, app.MaxIdleWaitMs);
}

TEST(EventLoop, PutEventsComeFirstAndInOrder) {
    TTestDriver drv;
    TTestApp app(drv);
    // The explicit types give the list a single element type, which the range-for needs to deduce
    // it.
    for (std::uint16_t c : {std::uint16_t(300), std::uint16_t(301), std::uint16_t(cmQuit)}) {
        TEvent e;
        e.What = evCommand;
        e.Message.Command = c;
        app.PutEvent(e);
    }
    drv.Key(kbF1); // never read: the quit command ends the loop first
    app.Run();
    // The quit command is not among the recorded ones: it ends the loop after 300 and 301 have
    // passed in order.
    EXPECT_EQ(app.Commands, (std::vector<std::uint16_t>{300, 301}));
    EXPECT_FALSE(drv.ScriptDone());
}

TEST(EventLoop, RunningOutOfScriptFailsInsteadOfHanging) {
    TTestDriver drv;
    TTestApp app(drv);
    // No key ends this loop, so the driver runs dry at once. A test that forgets its Alt-X
    // therefore fails with this exception.
    EXPECT_THROW(app.Run(), TScriptExhausted);
}

// The application's palette entries by screen mode, through a static text in each dialog
// palette, and the error attribute for colours a palette does not have.
TEST(Palettes, ModesAndDialogPalettes) {
    for (TScreenMode mode :
         {TScreenMode::Color, TScreenMode::BlackWhite, TScreenMode::Monochrome}) {
        TPalette base = AppPalette(mode);
        TPalette full = AppPaletteWithHelp(mode);
        ASSERT_EQ(base.size(), 127u);
        ASSERT_EQ(full.size(), 135u);
        // The help window's 8 entries come after the 127 others, so the application's own indexes
        // are the same in both palettes.
        EXPECT_TRUE(std::equal(base.begin(), base.end(), full.begin()));
        EXPECT_TRUE(std::none_of(full.begin() + 127, full.end(), [](auto a) { return a == 0; }));

        TTestDriver drv(80, 25, mode);
        TTestApp app(drv);
        for (short pal : {dpGrayDialog, dpBlueDialog, dpCyanDialog}) {
            TDialog d(TRect(0, 0, 20, 6), "D");
            // Set before the dialog is inserted and any colour is looked up through it.
            d.Palette = pal;
            auto* text = d.Insert(std::make_unique<TStaticText>(TRect(1, 1, 10, 2), "x"));
            app.InsertView(&d);
            // Palette entries count from 1. For the grey dialog, entry 6 is application entry 32 +
            // 5 = 37, which is element 36 of the array.
            int first = pal == dpGrayDialog ? 32 : pal == dpBlueDialog ? 64 : 96;
            // Entry 6 of the dialog's palette is application colour first + 5.
            EXPECT_EQ(text->GetColor(1), base[static_cast<std::size_t>(first + 5 - 1)]);
            EXPECT_EQ(text->MapColor(0), kErrorAttr);
            // One past the end of the dialog's 32 entries.
            EXPECT_EQ(d.MapColor(33), kErrorAttr);
            // The dialog is a local object that the application does not own, so it is taken out
            // before it goes out of scope.
            app.Remove(&d);
        }
    }
}

TEST(ScreenModes, MonochromeHasNoShadowsAndMarksTheFocusedButton) {
    TTestDriver drv(80, 25, TScreenMode::Monochrome);
    TTestApp app(drv);
    TDialog d(TRect(10, 5, 50, 14), "Mono");
    d.Insert(std::make_unique<TButton>(TRect(15, 6, 25, 8), "O~K~", cmOK, bfNormal));
    drv.Then([&] {
        // Column 50 is just right of the dialog, where a shadow would fall; it must keep the
        // desktop's own attribute, entry 1 of the palette.
        EXPECT_EQ(drv.Attr(50, 7), AppPalette(TScreenMode::Monochrome)[0]);
        // The button starts at column 10 + 15 and row 1 + 5 + 6. The brackets show the focus
        // without relying on colour.
        EXPECT_EQ(drv.Text(25, 12, 9), "[  OK   ]");
    });
    drv.Key(kbEsc);
    // The modal loop plays the queued steps, and Esc ends it.
    DeskTop->ExecView(&d);
}

TEST(ScreenModes, ResizeLaysOutTheStandardViewsAgain) {
    TTestDriver drv;
    TTestApp app(drv);
    drv.Resize(100, 30);
    drv.Then([&] {
        EXPECT_EQ(app.Size, TPoint(100, 30));
        EXPECT_EQ(DeskTop->GetBounds(), TRect(0, 1, 100, 29));
        EXPECT_EQ(StatusLine->GetBounds(), TRect(0, 29, 100, 30));
        EXPECT_EQ(MenuBar->GetBounds(), TRect(0, 0, 100, 1));
        // The desktop's last cell lies outside the old 80 by 25 screen, so it proves that the
        // added area was drawn.
        EXPECT_EQ(drv.Char(99, 28), 0xB0);
        EXPECT_EQ(drv.Text(0, 29, 12), " Alt-X Exit ");
    });
    drv.Key(kbAltX);
    app.Run();
}

// Work that runs inside an event's handling and reads the input that came meanwhile (as a
// conversion does) takes a resize with it: the program lays it out and draws it before it
// next waits, not a clock tick later.
TEST(ScreenModes, AResizeReadDuringWorkIsDrawnBeforeTheNextWait) {
    class TWorkingApp : public TTestApp {
      public:
        using TTestApp::TTestApp;
        void HandleEvent(TEvent& event) override {
            if (event.What == evKeyDown && event.Key.KeyCode == kbF2) {
                TEvent ev;
                // Takes all pending input without waiting and drops it, so the resize does not
                // reach the program as an ordinary event.
                while (Driver().PollEvent(ev, 0)) {
                }
                ClearEvent(event);
            }
            TTestApp::HandleEvent(event);
        }
    };
    TTestDriver drv;
    TWorkingApp app(drv);
    drv.Key(kbF2);
    drv.Resize(100, 30);
    // Queued straight after the resize with no idle period between, so a redraw that waits for one
    // comes too late.
    drv.Then([&] {
        EXPECT_EQ(app.Size, TPoint(100, 30));
        EXPECT_EQ(drv.Text(0, 29, 12), " Alt-X Exit ");
        EXPECT_EQ(drv.Char(99, 28), 0xB0);
    });
    drv.Key(kbAltX);
    app.Run();
    EXPECT_TRUE(drv.ScriptDone());
}

class TFixedClock : public TClockView {
  public:
    using TClockView::TClockView;
    std::tm Time{};
    int Draws = 0;
    void Draw() override {
        ++Draws;
        TClockView::Draw();
    }

  protected:
    // Replaces the system time, so the text and the number of redraws depend on the test alone.
    std::tm Now() const override { return Time; }
};

TEST(Gadgets, ClockRedrawsWhenTheTimeChanges) {
    TTestDriver drv;
    TTestApp app(drv);
    auto* clock = app.Insert(std::make_unique<TFixedClock>(TRect(71, 0, 80, 1)));
    clock->Time.tm_hour = 9;
    clock->Time.tm_min = 5;
    clock->Time.tm_sec = 7;
    clock->Update();
    EXPECT_EQ(drv.Text(71, 0, 9), " 09:05:07");
    EXPECT_EQ(drv.Attr(72, 0), 0x70);
    int draws = clock->Draws;
    clock->Update();
    // The same time again must not cause a draw.
    EXPECT_EQ(clock->Draws, draws);
    clock->Time.tm_sec = 8;
    clock->Update();
    EXPECT_EQ(drv.Text(71, 0, 9), " 09:05:08");
}

class TFixedHeap : public THeapView {
  public:
    using THeapView::THeapView;
    // No value stands for an amount that could not be read.
    std::optional<std::uint64_t> Bytes;

  protected:
    std::optional<std::uint64_t> AvailableBytes() const override { return Bytes; }
};

TEST(Gadgets, FreeMemoryInNineColumns) {
    struct TCase {
        std::uint64_t Bytes;
        const char* Text;
    };
    // The largest unit is used only when smaller ones do not fit, and fractions are cut off.
    // 1000000000 has ten digits, so it is shown as 976562K (976562.5 before the cut). 200000000000
    // would need nine digits and the K, so it becomes 190734M.
    for (const TCase& c :
         {TCase{0, "        0"}, TCase{655360, "   655360"}, TCase{999999999, "999999999"},
          TCase{1000000000, "  976562K"}, TCase{16'000'000'000ULL, "15625000K"},
          TCase{200'000'000'000ULL, "  190734M"}, TCase{~0ULL, "16777215T"}})
        EXPECT_EQ(FormatMemory(c.Bytes, 9), c.Text) << c.Bytes;

    TTestDriver drv;
    TTestApp app(drv);
    auto* heap = app.Insert(std::make_unique<TFixedHeap>(TRect(70, 24, 79, 25)));
    // Lets the second Update read again at once rather than keep the earlier figure.
    heap->RefreshMs = 0;
    heap->Bytes = 123456;
    heap->Update();
    EXPECT_EQ(drv.Text(70, 24, 9), "   123456");
    heap->Bytes.reset();
    heap->Update();
    // Blanks must replace the old digits, not leave them standing.
    EXPECT_EQ(drv.Text(70, 24, 9), "         ");
}

TEST(Gadgets, SystemMemoryIsReadable) {
    TTestDriver drv;
    TTestApp app(drv);
    auto* heap = app.Insert(std::make_unique<THeapView>(TRect(70, 24, 79, 25)));
    heap->Update();
    ASSERT_EQ(heap->Shown().size(), 9u);
    // Figures are right-aligned, so a blank last column would mean that no amount was read.
    EXPECT_NE(heap->Shown().back(), ' ');
}

TEST(Commands, DisablingIsBroadcastAtIdleTime) {
    TTestDriver drv;
    TTestApp app(drv);
    // Below 256, so it can be disabled.
    constexpr std::uint16_t cmLater = 120;
    TDialog d(TRect(10, 5, 50, 14), "Commands");
    auto* b = d.Insert(std::make_unique<TButton>(TRect(2, 2, 12, 4), "~L~ater", cmLater, bfNormal));
    d.Insert(std::make_unique<TButton>(TRect(15, 2, 25, 4), "O~K~", cmOK, bfNormal));
    drv.Then([&] {
        EXPECT_FALSE(b->GetState(sfDisabled));
        TView::DisableCommand(cmLater);
    });
    // The button learns of the change at idle time, so an idle period must pass before its state
    // is checked.
    drv.Idle();
    drv.Then([&] {
        EXPECT_TRUE(b->GetState(sfDisabled));
        // Two columns into the button, which starts at column 10 + 2 and row 1 + 5 + 2.
        EXPECT_EQ(drv.Attr(14, 8), 0x78);
        TView::EnableCommand(cmLater);
    });
    drv.Idle();
    drv.Then([&] { EXPECT_FALSE(b->GetState(sfDisabled)); });
    drv.Key(kbEsc);
    DeskTop->ExecView(&d);
    // Commands above 255 cannot be disabled.
    TView::DisableCommand(300);
    EXPECT_TRUE(TView::CommandEnabled(300));
}

} // namespace
} // namespace merk::ui::test
