// The full-screen program end to end in a pseudo-terminal: what the dialogs leave on the
// screen, colours included, as the user's terminal shows it.
#include "app_steps.h"
#include "pty_harness.h"
#include "tablegen/shop_tables.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace merk::test {
namespace {

namespace fs = std::filesystem;

class DialogReview : public TAppTest {
  protected:
    DialogReview() : TAppTest("mdr") {}

    // Past the Info dialog to the Merkato extraction dialog of DBF001.DBF.
    static void OpenExtractionDialog(TPtyProgram& p) {
        ASSERT_NO_FATAL_FAILURE(OpenMerkatoFileDialog(p));
        ASSERT_NO_FATAL_FAILURE(ChooseTable(p));
        ASSERT_TRUE(p.WaitForSync());
    }
};

// After a conversion every cell of the extraction dialog and its shadow keeps the colours it
// had, in colour and without: the progress lines are written in the dialog's own colours, and
// no cell around them that they never wrote changes.
TEST_F(DialogReview, ConversionKeepsEveryColourOfTheExtractionDialog) {
    ASSERT_TRUE(
        tablegen::WriteMerkatoTable((Dir / "DBF001").string(), tablegen::Dbase3Style(), 5, 7));
    for (const bool noColor : {false, true}) {
        SCOPED_TRACE(noColor ? "NO_COLOR" : "colour");
        TPtyOptions o;
        if (noColor) o.Env = {{"NO_COLOR", "1"}};
        auto p = Start(o);
        ASSERT_NO_FATAL_FAILURE(OpenExtractionDialog(*p));
        // The dialog at columns 5 to 74 and rows 4 to 15 (from 0), its shadow two columns to
        // the right and one row below.
        std::vector<TPtyCell> before;
        for (int y = 4; y <= 16; ++y)
            for (int x = 5; x <= 76; ++x)
                before.push_back(p->Cell(x, y));
        p->Send(keys::kEnter);
        ASSERT_TRUE(p->WaitForText("Ok, finished !!!  Press a key.....")) << p->Screen();
        ASSERT_TRUE(p->WaitForSync());
        std::size_t i = 0;
        for (int y = 4; y <= 16; ++y)
            for (int x = 5; x <= 76; ++x, ++i) {
                const TPtyCell c = p->Cell(x, y);
                EXPECT_EQ(c.Bg, before[i].Bg) << x << ", " << y;
                EXPECT_EQ(c.Reverse, before[i].Reverse) << x << ", " << y;
                // Text where there was text before (the question, now the created file) in
                // the same colour.
                if (c.Text != " " && before[i].Text != " ") {
                    EXPECT_EQ(c.ShownFg(), before[i].ShownFg()) << x << ", " << y;
                }
            }
        p->Send(keys::kEnter);
        ASSERT_TRUE(p->WaitForNoText("Merkato-Database Extracter"));
        p->Send(keys::Alt('x'));
        EXPECT_EQ(p->WaitForExit(), 0);
    }
}

// In the Orvalo file dialog, whose mask has no wildcards, a directory highlighted in the list
// and taken with a click on OK is entered: the dialog stays, though the directory holds an
// ORVALO.DBF, and no extraction dialog opens.
TEST_F(DialogReview, OrvaloDialogEntersADirectoryTakenWithTheMouse) {
    fs::create_directory(Dir / "shop");
    ASSERT_TRUE(tablegen::WriteOrvaloTable((Dir / "shop" / "ORVALO").string(), 3, 1));
    auto p = Start();
    ASSERT_TRUE(p->WaitForText("Merkato Extracter v2.20"));
    p->Send(keys::kEsc);
    ASSERT_TRUE(p->WaitForNoText("Merkato Extracter v2.20"));
    p->Send(keys::Alt('e'));
    ASSERT_TRUE(p->WaitForText("Orvalo Database"));
    p->Send("o");
    ASSERT_TRUE(p->WaitForText("Select Orvalo-Database to Extract")) << p->Screen();
    // The dialog, 50 x 20, is centred: its cell (x, y) is at (15 + x, 2 + y).
    p->Send(keys::kTab); // into the list, on "shop/"
    ASSERT_TRUE(p->WaitForText("shop/ORVALO.DBF")) << p->Screen();
    ASSERT_TRUE(p->WaitForSync());
    ASSERT_TRUE(p->Click(15 + 42, 2 + 6)); // OK
    ASSERT_TRUE(p->WaitForSync());
    EXPECT_EQ(p->Text(15 + 3, 2 + 6, 11), " ORVALO.DBF") << p->Screen();
    EXPECT_NE(p->Screen().find("Select Orvalo-Database to Extract"), std::string::npos);
    EXPECT_EQ(p->Screen().find("Orvalo-Database Extracter"), std::string::npos) << p->Screen();
    p->Send(keys::kEsc);
    ASSERT_TRUE(p->WaitForNoText("Select Orvalo-Database to Extract"));
    p->Send(keys::Alt('x'));
    EXPECT_EQ(p->WaitForExit(), 0);
}

} // namespace
} // namespace merk::test
