// Pointer list and line list.
#include "dbase/line_list.h"
#include "dbase/ptr_list.h"
#include "run_outcome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace merk {
namespace {

// Number of TCounted objects alive, by which the tests see whether the list destroyed its items.
int gLive = 0;

struct TCounted : TObject {
    TCounted() { ++gLive; }
    ~TCounted() override { --gLive; }
};

// Records the list's errors and returns, as a derived handler may.
struct TRecordingList : TPtrList {
    using TPtrList::TPtrList;
    // Returning from here lets the failed list call carry on to its own return, where the tests
    // above end in a run error instead.
    void Error(std::int16_t code, std::int16_t info) override { Errors.push_back({code, info}); }
    std::vector<std::pair<int, int>> Errors;
};

// Only the addresses matter, as distinct items. They are not objects the list could destroy, so a
// test that stores them sets Count to 0 before the list's destructor runs.
int gItems[4];

TEST(PtrList, GrowsByDeltaWhenFull) {
    TPtrList list(50, 10);
    EXPECT_EQ(list.Limit, 50);
    for (int i = 0; i < 50; ++i)
        list.Insert(&gItems[0]);
    EXPECT_EQ(list.Limit, 50);
    list.Insert(&gItems[1]);
    EXPECT_EQ(list.Limit, 60);
    EXPECT_EQ(list.Count, 51);
    EXPECT_EQ(list.At(50), &gItems[1]);
    list.Count = 0; // the items are no objects: drop them unfreed
}

TEST(PtrList, SetLimitStaysBetweenCountAndMaximum) {
    TPtrList list(0, 4);
    for (int i = 0; i < 10; ++i)
        list.Insert(nullptr);
    // A limit below Count is raised to it, so no item is lost; one above MaxListSize is lowered to
    // that.
    list.SetLimit(5);
    EXPECT_EQ(list.Limit, 10);
    list.SetLimit(20000);
    EXPECT_EQ(list.Limit, MaxListSize);
    EXPECT_EQ(list.Count, 10);
}

TEST(PtrList, InsertDeleteAndIndexOf) {
    TPtrList list(2, 2);
    list.Insert(&gItems[0]);
    list.Insert(&gItems[2]);
    list.AtInsert(1, &gItems[1]);
    // Inserting at Count is allowed and appends. The list is now items 0, 1, 2, 0; deleting item 1
    // and then index 0 leaves 2, 0.
    list.AtInsert(list.Count, &gItems[0]);
    ASSERT_EQ(list.Count, 4);
    EXPECT_EQ(list.At(0), &gItems[0]);
    EXPECT_EQ(list.At(1), &gItems[1]);
    EXPECT_EQ(list.At(2), &gItems[2]);
    EXPECT_EQ(list.IndexOf(&gItems[0]), 0); // twice in the list: the first
    EXPECT_EQ(list.IndexOf(&gItems[3]), -1);
    list.Delete(&gItems[1]);
    EXPECT_EQ(list.Count, 3);
    EXPECT_EQ(list.At(1), &gItems[2]);
    list.AtDelete(0);
    EXPECT_EQ(list.At(0), &gItems[2]);
    list.Count = 0;
}

TEST(PtrList, IndexOutOfRangeEndsTheProgramWith213) {
    TPtrList list(4, 4);
    list.Insert(nullptr);
    EXPECT_RUN_ERROR(list.At(-1), 213);
    EXPECT_RUN_ERROR(list.At(1), 213);
    // With one item, index 1 would still be valid for inserting, so 2 is the first one refused; At
    // and AtDelete already refuse 1.
    EXPECT_RUN_ERROR(list.AtInsert(2, nullptr), 213);
    EXPECT_RUN_ERROR(list.AtDelete(1), 213);
    // An item that is not in the list is reported like a bad index.
    EXPECT_RUN_ERROR(list.Delete(&gItems[0]), 213);
    EXPECT_EQ(list.Count, 1);
}

TEST(PtrList, FullListRefusesAnotherItemWith214) {
    TPtrList list(MaxListSize, 16);
    for (int i = 0; i < MaxListSize; ++i)
        list.Insert(&gItems[i % 4]);
    // The growth step of 16 doesn't help once Limit stands at MaxListSize.
    EXPECT_RUN_ERROR(list.Insert(&gItems[0]), 214);
    EXPECT_RUN_ERROR(list.AtInsert(0, &gItems[0]), 214);
    EXPECT_EQ(list.Count, MaxListSize);
    EXPECT_EQ(list.At(0), &gItems[0]);
    EXPECT_EQ(list.At(MaxListSize - 1), &gItems[(MaxListSize - 1) % 4]);
    list.Count = 0;
}

TEST(PtrList, ReturningHandlerLeavesTheListUnchanged) {
    TRecordingList list(1, 0); // no growth: the second item finds no room
    list.Insert(&gItems[0]);
    list.Insert(&gItems[1]);
    EXPECT_EQ(list.At(5), nullptr);
    list.AtDelete(-1);
    // The entries come from the second Insert, At(5) and AtDelete(-1), in that order. The outer
    // parentheses keep the macro from splitting its argument at the commas within the braces.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{214, 0}, {213, 0}, {213, 0}}), list.Errors);
    EXPECT_EQ(list.Count, 1);
    EXPECT_EQ(list.At(0), &gItems[0]);
    list.Count = 0;
}

TEST(PtrList, FreeAllDestroysObjectsAndKeepsTheArray) {
    {
        TPtrList list(8, 8);
        list.FreeAll();
        EXPECT_EQ(list.Count, 0);
        EXPECT_EQ(list.Limit, 8);
        // Releasing the pointer hands the object to the list, which must then destroy it.
        list.Insert(std::make_unique<TCounted>().release());
        list.Insert(nullptr);
        list.Insert(std::make_unique<TCounted>().release());
        // The null item takes a place in the list but is no object, so three inserts give two, and
        // FreeAll must pass over it.
        EXPECT_EQ(gLive, 2);
        list.FreeAll();
        EXPECT_EQ(gLive, 0);
        EXPECT_EQ(list.Count, 0);
        EXPECT_EQ(list.Limit, 8);
        list.Insert(std::make_unique<TCounted>().release());
    }
    EXPECT_EQ(gLive, 0); // the destructor frees what is left
}

TEST(LineList, RecordsHoldTagAndText) {
    TLineList lines(50, 10);
    lines.AddLine(13, "ab");
    lines.AddLine(141, "");
    lines.InsertLineAt(13, "first", 0);
    ASSERT_EQ(lines.Count, 3);
    EXPECT_EQ(LineTag(lines.At(0)), 13);
    EXPECT_EQ(LineText(lines.At(0)), "first");
    EXPECT_EQ(LineText(lines.At(1)), "ab");
    EXPECT_EQ(LineTag(lines.At(2)), 141);
    EXPECT_EQ(LineText(lines.At(2)), "");
    EXPECT_EQ(lines.TotalSize(), 7 + 4 + 2);
}

TEST(LineList, TotalSizeCountsTwoBytesALine) {
    TLineList lines(50, 10);
    lines.AddLine(13, "ab");
    lines.AddLine(13, "");
    EXPECT_EQ(lines.TotalSize(), 6);
    lines.Insert(nullptr); // an empty item takes nothing
    EXPECT_EQ(lines.TotalSize(), 6);
}

TEST(LineList, LongTextIsCutTo255) {
    TLineList lines(1, 1);
    // The length is held in one byte of the record, so 255 is the most it can state.
    lines.AddLine(13, std::string(300, 'x'));
    EXPECT_EQ(LineText(lines.At(0)), std::string(255, 'x'));
}

// Lines come from storage the list keeps: emptied, it gives the same storage to the next
// lines; a record taken out with AtDelete keeps its text until it is freed.
TEST(LineList, StorageIsReusedOnceEveryRecordIsFreed) {
    TLineList lines(50, 10);
    lines.AddLine(13, "first");
    const void* first = lines.At(0);
    lines.FreeAll();
    lines.AddLine(141, "again");
    EXPECT_EQ(lines.At(0), first);
    void* kept = lines.At(0);
    // AtDelete takes the record out without freeing it, so the FreeAll that follows doesn't reach
    // it and the test must free it itself.
    lines.AtDelete(0);
    lines.FreeAll();
    // These lines carry 600,000 bytes of text, enough to show that the storage under the kept
    // record isn't handed out again.
    for (int i = 0; i < 3000; ++i)
        lines.AddLine(13, std::string(200, 'x'));
    EXPECT_EQ(LineTag(kept), 141);
    EXPECT_EQ(LineText(kept), "again");
    // This was the last record holding the storage back; with it and the list's own lines freed,
    // the next line starts at the first address again.
    lines.FreeItem(kept);
    lines.FreeAll();
    lines.AddLine(13, "b");
    EXPECT_EQ(lines.At(0), first);
    // A record made elsewhere and handed over is freed as such.
    auto record = std::make_unique<std::uint8_t[]>(3);
    // The layout is tag, text length, then the text without a closing zero.
    record[0] = 13;
    record[1] = 1;
    record[2] = 'z';
    lines.Insert(record.release());
    EXPECT_EQ(LineText(lines.At(1)), "z");
}

TEST(LineList, RefusedLineIsFreed) {
    TLineList lines(1, 1);
    // An empty list accepts only index 0, so the record made for this line never enters the list
    // and has to be freed by the call itself.
    EXPECT_RUN_ERROR(lines.InsertLineAt(13, "lost", 2), 213);
    EXPECT_EQ(lines.Count, 0);
}

} // namespace
} // namespace merk
