// The progress lines over the extraction dialog, checked cell by cell.
#include "extract/progress.h"
#include "screen/screen_buffer.h"
#include "screen/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace merk {
namespace {

constexpr std::uint8_t kBlackOnGrey = 0x70;
constexpr std::uint8_t kBlueOnGrey = 0x71;

class Progress : public ::testing::Test {
  protected:
    void SetUp() override {
        screen_.Clear(ui::TCell{'.', 0x1E});
        ui::SetTextScreen(&text_);
    }
    void TearDown() override { ui::SetTextScreen(nullptr); }

    // Text of row `row` (from 1), columns `from` to `to` (from 1, inclusive).
    std::string Text(int row, int from, int to) const {
        std::string s;
        for (int x = from; x <= to; ++x)
            s += static_cast<char>(
                screen_.At(x - 1, row - 1).Ch < 0x80 ? screen_.At(x - 1, row - 1).Ch : '?');
        return s;
    }
    // Whether every cell of the range has `attr`.
    bool AllAttr(int row, int from, int to, std::uint8_t attr) const {
        for (int x = from; x <= to; ++x)
            if (screen_.At(x - 1, row - 1).Attr != attr) return false;
        return true;
    }

    ui::TScreenBuffer screen_{80, 25};
    ui::TTextScreen text_{screen_};
};

TEST_F(Progress, StartLineReplacesTheQuestion) {
    ShowExtractionStart();
    EXPECT_EQ(Text(9, 9, 63), ".Extraction started:  Record 0" + std::string(24, ' ') + ".");
    EXPECT_TRUE(AllAttr(9, 10, 38, kBlueOnGrey));
    EXPECT_TRUE(AllAttr(9, 39, 62, kBlackOnGrey));
    EXPECT_EQ(Text(10, 9, 63), "." + std::string(53, ' ') + ".");
    EXPECT_TRUE(AllAttr(10, 10, 62, kBlackOnGrey));
    EXPECT_EQ(Text(11, 10, 12), "...");
}

TEST_F(Progress, CounterOverwritesLongerNumbers) {
    ShowExtractionStart();
    ShowRecordCounter(123456);
    EXPECT_EQ(Text(9, 10, 44), "Extraction started:  Record 123456 ");
    ShowRecordCounter(250);
    EXPECT_EQ(Text(9, 10, 65), "Extraction started:  Record 250" + std::string(25, ' '));
    EXPECT_TRUE(AllAttr(9, 38, 65, kBlueOnGrey));
    EXPECT_EQ(Text(9, 66, 66), ".");
    ShowRecordCounter(-7);
    EXPECT_EQ(Text(9, 38, 40), "-7 ");
}

// Whenever the terminal driver may flush, the counter field holds a whole number: never
// the blanks that clear a longer one.
TEST_F(Progress, CounterIsNeverSeenBlank) {
    ShowExtractionStart();
    std::vector<std::string> seen;
    text_.SetFlushHook([&] { seen.push_back(Text(9, 38, 45)); });
    for (std::int32_t n : {1234567, 8, 99999, -12, 0})
        ShowRecordCounter(n);
    text_.SetFlushHook({});
    ASSERT_FALSE(seen.empty());
    for (const std::string& s : seen)
        EXPECT_NE(s.front(), ' ') << "[" << s << "]";
    EXPECT_EQ(seen.back(), "0       ");
}

// The default sink of the conversions: each step it shows goes to the terminal at once,
// not only when a later flush or the event loop comes round; the last record's number is
// shown when the records are done.
TEST_F(Progress, ScreenSinkSendsEachStepAtOnce) {
    int updates = 0;
    text_.SetUpdateHook([&] { ++updates; });
    merk::Progress().Start(0);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Text(9, 10, 38), "Extraction started:  Record 0");
    for (std::int32_t n = 1; n <= 250; ++n)
        merk::Progress().Counter(n);
    merk::Progress().Finish();
    EXPECT_EQ(Text(9, 10, 40), "Extraction started:  Record 250");
    const int afterRecords = updates;
    EXPECT_GE(afterRecords, 2);
    // A fast table: the counter is not written for every record.
    EXPECT_LT(afterRecords, 10);
    ShowFinalMessage("/shop/DBF001.CVT");
    EXPECT_EQ(updates, afterRecords + 1);
    text_.SetUpdateHook({});
}

TEST_F(Progress, FinalMessage) {
    ShowExtractionStart();
    ShowRecordCounter(99);
    ShowFinalMessage("/shop/DBF001.CVT");
    EXPECT_EQ(Text(9, 10, 62), "Created File: /shop/DBF001.CVT" + std::string(23, ' '));
    EXPECT_TRUE(AllAttr(9, 10, 62, kBlackOnGrey));
    EXPECT_EQ(Text(10, 10, 62), std::string(53, ' '));
    EXPECT_EQ(Text(11, 9, 63), ".Ok, finished !!!  Press a key....." + std::string(19, ' ') + ".");
    EXPECT_TRUE(AllAttr(11, 10, 62, kBlackOnGrey));
}

// Shortened at its front, where the directories are, and ended three columns before the
// dialog's right frame, as the dialog's texts begin three columns after its left one.
TEST_F(Progress, LongPathIsShortenedOnTheScreenOnly) {
    std::string path = "/srv/shops/north/branch-office-7/exports/2026/december/DBF001.CVT";
    ShowFinalMessage(path);
    EXPECT_EQ(Text(9, 9, 75), ".Created File: ..." + path.substr(path.size() - 45) + "....");
    EXPECT_EQ(Text(10, 1, 9), ".........");
    // A path that just fits is shown whole.
    const std::string fits = "/" + std::string(36, 'x') + "/DBF001.CVT";
    ShowFinalMessage(fits);
    EXPECT_EQ(Text(9, 10, 72), "Created File: " + fits + ".");
}

} // namespace
} // namespace merk
