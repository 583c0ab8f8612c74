// The help window on the test driver: layout, colours, references, scrolling, closing.
#include "views_fixture.h"

#include "dialogs/help_window.h"

namespace merk::ui::test {
namespace {

// The application palette with the help window's entries, as the program uses it.
class THelpApp : public TTestApp {
  public:
    using TTestApp::TTestApp;
    TPalette GetPalette() const override { return AppPaletteWithHelp(Mode()); }
};

std::string LongTopic() {
    std::string text = ".topic 7 long\n";
    for (int i = 0; i < 40; ++i)
        text += " line " + std::to_string(i) + "\n";
    return text + "Back to {the start:start}.\n";
}

const THelpFile& File() {
    static const THelpFile file =
        THelpFile::FromText(".topic 0 start\n"
                            "Start page. See {the details:details} or {a long page:long}.\n"
                            "\n"
                            " Fixed text\n"
                            ".topic 3 details\n"
                            "Details here. Back to {the start:start}.\n" +
                            LongTopic());
    return file;
}

// The window is centred on the desktop (80 x 23 from row 1): its corner is at (9, 2), the
// text starts one column inside the viewer, at (11, 3).
class HelpWindowTest : public ::testing::Test {
  protected:
    static constexpr int X0 = 9;
    static constexpr int Y0 = 2;
    static constexpr int kTextX = X0 + 2;
    static constexpr int kTextY = Y0 + 1;

    std::uint16_t Run(THelpWindow& w) { return DeskTop->ExecView(&w); }

    TTestDriver Drv;
    THelpApp App{Drv};
};

TEST_F(HelpWindowTest, ShowsTheTopicOfTheContextInTheHelpColours) {
    THelpWindow w(File(), 0);
    Drv.Then([&] {
        EXPECT_EQ(Drv.Text(X0, Y0, 34), "╔═[■]═══════════════════════ Help ");
        EXPECT_EQ(Drv.Text(kTextX, kTextY, 43), "Start page. See the details or a long page.");
        EXPECT_EQ(Drv.Text(kTextX, kTextY + 2, 11), " Fixed text");
        EXPECT_EQ(Drv.Attr(X0, Y0), 0x3F);              // active frame
        EXPECT_EQ(Drv.Attr(kTextX, kTextY), 0x30);      // text
        EXPECT_EQ(Drv.Attr(kTextX - 1, kTextY), 0x30);  // the margin
        EXPECT_EQ(Drv.Attr(kTextX + 16, kTextY), 0x1E); // the chosen reference
        EXPECT_EQ(Drv.Attr(kTextX + 31, kTextY), 0x3E); // another reference
        EXPECT_EQ(Drv.Text(X0 + THelpWindow::kWidth - 1, kTextY, 1), "▲");
    });
    Drv.Key(kbTab);
    Drv.Then([&] {
        EXPECT_EQ(Drv.Attr(kTextX + 16, kTextY), 0x3E);
        EXPECT_EQ(Drv.Attr(kTextX + 31, kTextY), 0x1E);
    });
    Drv.Key(kbEsc);
    EXPECT_EQ(Run(w), cmCancel);
}

TEST_F(HelpWindowTest, FollowsReferencesWithKeysAndMouseAndGoesBack) {
    THelpWindow w(File(), 0);
    THelpViewer& v = *w.Viewer();
    Drv.Key(kbEnter);
    Drv.Then([&] {
        EXPECT_EQ(v.Topic().Name, "details");
        EXPECT_EQ(Drv.Text(kTextX, kTextY, 37), "Details here. Back to the start.     ");
    });
    Drv.Key(kbBack);
    Drv.Then([&] {
        EXPECT_EQ(v.Topic().Name, "start");
        EXPECT_EQ(v.Selected(), 0);
    });
    Drv.Key(kbShiftTab); // wraps round to the last reference
    Drv.Then([&] { EXPECT_EQ(v.Selected(), 1); });
    Drv.Click(kTextX + 20, kTextY); // "the details"
    Drv.Then([&] { EXPECT_EQ(v.Topic().Name, "details"); });
    Drv.Click(kTextX + 1, kTextY); // plain text: nothing
    Drv.Then([&] { EXPECT_EQ(v.Topic().Name, "details"); });
    Drv.Keys({kbAltF1, kbBack}); // back once; a second time there is nothing before
    Drv.Then([&] { EXPECT_EQ(v.Topic().Name, "start"); });
    Drv.Key(kbEsc);
    Run(w);
}

TEST_F(HelpWindowTest, ScrollsWithKeysAndTheScrollBar) {
    THelpWindow w(File(), 7);
    THelpViewer& v = *w.Viewer();
    const int bar = X0 + THelpWindow::kWidth - 1;
    // The first reference is chosen, but the topic opens at its start.
    Drv.Then([&] {
        EXPECT_EQ(v.Selected(), 0);
        EXPECT_EQ(v.Delta().Y, 0);
        EXPECT_EQ(Drv.Text(kTextX, kTextY, 7), " line 0");
    });
    Drv.Key(kbPgDn);
    Drv.Then([&] {
        EXPECT_EQ(v.Delta().Y, 17);
        EXPECT_EQ(Drv.Text(kTextX, kTextY, 8), " line 17");
    });
    Drv.Key(kbCtrlPgDn);
    Drv.Then([&] {
        EXPECT_EQ(v.Delta().Y, 41 - 18);
        EXPECT_EQ(Drv.Text(kTextX, kTextY + 16, 8), " line 39");
        EXPECT_EQ(Drv.Text(kTextX, kTextY + 17, 18), "Back to the start.");
        EXPECT_EQ(Drv.Text(bar, kTextY + 16, 1), "■");
    });
    Drv.Click(bar, kTextY); // the up arrow
    Drv.Then([&] { EXPECT_EQ(v.Delta().Y, 22); });
    // The wheel, three lines a step.
    Drv.Wheel(kTextX + 3, kTextY + 3, -1);
    Drv.Then([&] { EXPECT_EQ(v.Delta().Y, 19); });
    Drv.Wheel(kTextX + 3, kTextY + 3, 1);
    Drv.Then([&] { EXPECT_EQ(v.Delta().Y, 22); });
    Drv.Keys({kbCtrlPgUp, kbUp});
    Drv.Then([&] { EXPECT_EQ(v.Delta().Y, 0); });
    // Tab brings the reference into view.
    Drv.Key(kbTab);
    Drv.Then([&] { EXPECT_EQ(v.Delta().Y, 40 - 17); });
    Drv.Key(kbEsc);
    Run(w);
}

TEST_F(HelpWindowTest, ClosesAsCancelAndShowsNoHelpForAnUnknownContext) {
    THelpWindow w(File(), 999);
    Drv.Then(
        [&] { EXPECT_EQ(Drv.Text(kTextX, kTextY, 35), "No help is available for this item."); });
    Drv.Click(X0 + 3, Y0); // the close icon
    EXPECT_EQ(Run(w), cmCancel);
}

} // namespace
} // namespace merk::ui::test
