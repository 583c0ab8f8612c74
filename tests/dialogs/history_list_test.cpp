// History lists: order, duplicates, the limit and separate ids.
#include "dialogs/history_list.h"

#include <gtest/gtest.h>

namespace merk::ui {
namespace {

// Adds strings under numeric ids and reads them back by position, 0 being the newest. The lists
// outlive a single test, so each test clears them first.
TEST(HistoryList, NewestFirstWithoutDuplicatesPerId) {
    ClearHistory();
    HistoryAdd(1, "dbf001.dbf");
    HistoryAdd(1, "orvalo.dbf");
    HistoryAdd(1, "   ");
    HistoryAdd(1, "");
    HistoryAdd(2, "other");
    // Adding a known string again moves it to the front instead of storing it twice.
    HistoryAdd(1, "dbf001.dbf");
    ASSERT_EQ(HistoryCount(1), 2);
    EXPECT_EQ(HistoryStr(1, 0), "dbf001.dbf");
    EXPECT_EQ(HistoryStr(1, 1), "orvalo.dbf");
    EXPECT_EQ(HistoryStr(1, 2), "");
    EXPECT_EQ(HistoryStr(1, -1), "");
    EXPECT_EQ(HistoryCount(2), 1);
    EXPECT_EQ(HistoryCount(3), 0);
    EXPECT_EQ(HistoryStr(3, 0), "");
}

TEST(HistoryList, DropsTheOldestBeyondTheLimit) {
    ClearHistory();
    // Five names too many push out "name0" to "name4", which leaves "name5" as the oldest.
    for (int i = 0; i < kHistoryLimit + 5; ++i)
        HistoryAdd(7, "name" + std::to_string(i));
    ASSERT_EQ(HistoryCount(7), kHistoryLimit);
    EXPECT_EQ(HistoryStr(7, 0), "name" + std::to_string(kHistoryLimit + 4));
    EXPECT_EQ(HistoryStr(7, kHistoryLimit - 1), "name5");
    ClearHistory();
    EXPECT_EQ(HistoryCount(7), 0);
}

} // namespace
} // namespace merk::ui
