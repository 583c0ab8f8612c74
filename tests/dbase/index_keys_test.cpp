// Key expressions and values; navigation, seeks and key refresh through an index.
#include "area_fixture.h"
#include "run_outcome.h"

#include <gtest/gtest.h>

namespace merk::test {
namespace {

using tablegen::TGenTable;

// Tests how a table turns key expressions into keys and how an attached index steers its movement.
// CompileKey fills a descriptor with type, length and field numbers, and KeyValue applies that
// descriptor to the current record. Once AttachIndex has put a map-backed index in place, GoTo,
// Skip and the seeks take their record order from it, and writes send it fresh keys. The table and
// the index each hold a position, and several tests check that the two agree.
class IndexTest : public TAreaTest {
  protected:
    void SetUp() override {
        TAreaTest::SetUp();
        TGenTable table;
        table.Fields = {{"NAME", 'C', 8, 0}, {"PRICE", 'N', 10, 2}, {"DAY", 'D', 8, 0}};
        // File order is pear, apple, fig, kiwi, while order by name gives records 2, 3, 4, 1, so a
        // walk reveals which order was followed.
        Name = WriteTable(Dir, "FRUIT", table,
                          {{"pear", "3.50", "20240105"},
                           {"apple", "12.00", "20231231"},
                           {"fig", "0.75", "20240101"},
                           {"kiwi", "5.00", "20240102"}});
        Table = std::make_unique<TWorkAreaTable>(Name);
        Table->Open();
    }

    // Collects record numbers until a move sets Eof or Bof. The flags must end the loop, because
    // RecNo stays on the last record reached when a move runs off either end.
    std::vector<std::int32_t> Walk(std::int32_t from, std::int32_t step) {
        std::vector<std::int32_t> seen;
        for (Table->GoTo(from); !Table->Eof && !Table->Bof; Table->Skip(step))
            seen.push_back(Table->RecNo);
        return seen;
    }

    std::string Name;
    std::unique_ptr<TWorkAreaTable> Table;
};

TEST_F(IndexTest, CompileKey) {
    struct TCase {
        const char* Expr;
        char KeyType;
        int KeyDecimals;
        int KeyLength;
        // One-based field numbers in the order of the terms; the entries after them are expected
        // to be 0.
        std::vector<std::uint16_t> Fields;
    };
    // Lengths add up over the terms: DTOS(DAY) and NAME give 8 + 8 = 16. A bare PRICE makes a
    // numeric key with its 2 decimals, whereas STR(PRICE) makes a character key with none.
    const TCase cases[] = {
        {"name", 'C', 0, 8, {1}},
        {"PRICE", 'N', 2, 10, {2}},
        // A numeric first term ends the expression.
        {"PRICE+NAME", 'N', 2, 10, {2}},
        {"NAME+PRICE", 'C', 0, 18, {1, 2}},
        {"STR(PRICE)+NAME", 'C', 0, 18, {2, 1}},
        {"  dtos(day) +  name ", 'C', 0, 16, {3, 1}},
        {"DTOC(DAY)", 'C', 0, 8, {3}},
        {"DAY", 'D', 0, 8, {3}},
        {"NAME+DAY", 'C', 0, 16, {1, 3}},
        {"STR(PRICE)  trailing text", 'C', 0, 10, {2}},
        // An empty term keeps its entry 0.
        {"NAME++PRICE", 'C', 0, 18, {1, 0, 2}},
        {"", 'C', 0, 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expr);
        TKeyDesc desc;
        // Stale values in every entry show that CompileKey also clears those behind the last term.
        desc.KeyFields.fill(9);
        Table->CompileKey(c.Expr, desc);
        EXPECT_EQ(desc.KeyType, c.KeyType);
        EXPECT_EQ(desc.KeyDecimals, c.KeyDecimals);
        EXPECT_EQ(desc.KeyLength, c.KeyLength);
        std::array<std::uint16_t, kMaxKeyFields + 1> fields{};
        std::copy(c.Fields.begin(), c.Fields.end(), fields.begin());
        EXPECT_EQ(desc.KeyFields, fields);
    }
}

TEST_F(IndexTest, CompileKeyOfUnknownFieldIsError1006At2101) {
    TKeyDesc desc;
    {
        // The scope ends the recording of errors, so the calls after it meet the unhandled error.
        TRecordedErrors errors;
        // STR accepts just a field name, so the added width and decimals make it unknown. Its
        // entry stays 0 and compiling goes on: NAME still lands in entry 1.
        Table->CompileKey("STR(PRICE,10,2)+NAME", desc);
        EXPECT_EQ(TRecordedErrors::Errors(), (std::vector<std::pair<int, int>>{{1006, 2101}}));
        EXPECT_EQ(desc.KeyFields[0], 0);
        EXPECT_EQ(desc.KeyFields[1], 1);
    }
    EXPECT_RUN_ERROR(Table->CompileKey(" NAME", desc), 0);
    // Blanks before a term are skipped, but one after the opening parenthesis counts as part of
    // the name.
    EXPECT_RUN_ERROR(Table->CompileKey("STR( NAME)", desc), 1006);
}

TEST_F(IndexTest, KeyValueJoinsRawTextsUpTo255) {
    // KeyValue reads the current record, so a record must be loaded first. Here the key is pear
    // padded to 8 characters, then the price right-aligned in 10.
    Table->GoTo(1);
    TKeyDesc desc;
    Table->CompileKey("NAME+STR(PRICE)", desc);
    EXPECT_EQ(Table->KeyValue(desc), "pear          3.50");
    // The 0 left by the empty term ends the key, so PRICE adds nothing to the value although
    // KeyLength counts it.
    Table->CompileKey("NAME++PRICE", desc);
    EXPECT_EQ(Table->KeyValue(desc), "pear    ");
    // 33 terms: the first 32 are compiled, and their 256 characters cut to 255.
    std::string expr = "NAME";
    for (int i = 1; i < 33; ++i)
        expr += "+NAME";
    Table->CompileKey(expr, desc);
    EXPECT_EQ(desc.KeyFields[31], 1);
    EXPECT_EQ(desc.KeyFields[32], 0);
    EXPECT_EQ(desc.KeyLength, 256);
    const std::string key = Table->KeyValue(desc);
    EXPECT_EQ(key.size(), 255u);
    // The 32nd copy starts at 31 * 8 = 248 and loses its last blank to the cut, leaving 7
    // characters.
    EXPECT_EQ(key.substr(248), "pear   ");
}

TEST_F(IndexTest, KeyHooksComeFirst) {
    Table->GoTo(2);
    TKeyDesc desc;
    // The result tells whether the hook handled the call. For NAME it sets 99 but returns false,
    // and the normal compile then overwrites that with 8.
    Table->CompileKeyHook = [](const std::string& expr, TKeyDesc& d) {
        d.KeyLength = 99;
        return expr == "MINE";
    };
    // Likewise, a key written before returning false is discarded and built anew from the record.
    Table->KeyValueHook = [](std::string& key, const TKeyDesc& d) {
        key = "hooked";
        return d.KeyLength == 99;
    };
    Table->CompileKey("MINE", desc);
    EXPECT_EQ(desc.KeyLength, 99);
    EXPECT_EQ(Table->KeyValue(desc), "hooked");
    Table->CompileKey("NAME", desc);
    EXPECT_EQ(desc.KeyLength, 8);
    EXPECT_EQ(Table->KeyValue(desc), "apple   ");
}

TEST_F(IndexTest, MovesAndSkipsFollowTheIndex) {
    AttachIndex(*Table, "NAME");
    EXPECT_EQ(Walk(mvFirst, 1), (std::vector<std::int32_t>{2, 3, 4, 1}));
    EXPECT_TRUE(Table->Eof);
    EXPECT_EQ(Table->RecNo, 1);
    EXPECT_EQ(Walk(mvLast, -1), (std::vector<std::int32_t>{1, 4, 3, 2}));
    EXPECT_TRUE(Table->Bof);
    EXPECT_EQ(Table->RecNo, 2);
    Table->GoTo(mvFirst);
    Table->Skip(2);
    EXPECT_EQ(Table->RecNo, 4);
    // From record 4 one entry remains, so the skip stops on record 1 and sets Eof.
    Table->Skip(5);
    EXPECT_EQ(Table->RecNo, 1);
    EXPECT_TRUE(Table->Eof);
    // The accept test applies along the index.
    Table->AcceptHook = [this] { return Table->RecNo != 2 && Table->RecNo != 3; };
    EXPECT_EQ(Walk(mvFirst, 1), (std::vector<std::int32_t>{4, 1}));
}

TEST_F(IndexTest, IndexMovesSuspendReadAhead) {
    TMapIndex& index = AttachIndex(*Table, "NAME");
    bool readAheadInMove = true;
    // The hook runs in the middle of a move, which makes it the place to observe ReadAhead while
    // it is suspended; the setting is back once GoTo returns.
    Table->AcceptHook = [&] {
        readAheadInMove = Table->ReadAhead;
        return true;
    };
    Table->SetReadAhead(true);
    Table->GoTo(mvFirst);
    EXPECT_FALSE(readAheadInMove);
    EXPECT_TRUE(Table->ReadAhead);
    EXPECT_EQ(Table->RecNo, 2);
    index.Entries.clear();
    // Clearing the map invalidates an iterator to any of its entries, so Pos has to be reset
    // before the next move uses it.
    index.Pos = index.Entries.end();
    Table->GoTo(mvNext);
    EXPECT_TRUE(Table->Eof);
}

TEST_F(IndexTest, Seek) {
    // With no index attached both seeks return false and leave the record where it is.
    Table->GoTo(3);
    EXPECT_FALSE(Table->Seek("apple   "));
    EXPECT_FALSE(Table->SeekNearest("apple   "));
    EXPECT_EQ(Table->RecNo, 3);

    AttachIndex(*Table, "NAME");
    struct TCase {
        const char* Key;
        bool Nearest;
        bool Found;
        std::int32_t RecNo;
        bool Eof;
    };
    // The key banana falls between apple and fig, so the nearest seek lands on record 3 without
    // Eof but still reports not found. Nothing follows zebra, so it ends like a failed exact seek.
    const TCase cases[] = {
        {"apple   ", false, true, 2, false},
        {"kiwi    ", true, true, 4, false},
        // Not found: the last record with Eof, or for the nearest seek the entry after.
        {"banana  ", false, false, 1, true},
        {"banana  ", true, false, 3, false},
        {"zebra   ", true, false, 1, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Key << (c.Nearest ? " nearest" : ""));
        // Starts each case from a valid record, clearing the Eof a previous miss left behind.
        Table->GoTo(2);
        const bool found = c.Nearest ? Table->SeekNearest(c.Key) : Table->Seek(c.Key);
        EXPECT_EQ(found, c.Found);
        EXPECT_EQ(Table->Found, c.Found);
        EXPECT_EQ(Table->RecNo, c.RecNo);
        EXPECT_EQ(Table->Eof, c.Eof);
    }
}

TEST_F(IndexTest, WritesRefreshTheKeysOfEveryIndex) {
    TMapIndex& byName = AttachIndex(*Table, "NAME");
    TMapIndex& byDay = AttachIndex(*Table, "DTOS(DAY)", 5);
    Table->GoTo(2);
    Table->PutString("NAME", "cherry");
    Table->WriteRecord(2);
    Table->BlankRecord();
    Table->PutString("NAME", "banana");
    Table->PutString("DAY", "20240601");
    Table->AppendRecord();
    // A write past the table appends, and refreshes the keys once, as new.
    Table->PutString("NAME", "date");
    // The buffer still holds the day of record 5, so record 6 gets the same day key.
    Table->WriteRecord(0);
    using U = TMapIndex::TUpdate;
    // An update lists the record, its key and whether the record is new.
    EXPECT_EQ(
        byName.Updates,
        (std::vector<U>{{2, "cherry  ", false}, {5, "banana  ", true}, {6, "date    ", true}}));
    // Record 2 is reported here too, although its day did not change.
    EXPECT_EQ(
        byDay.Updates,
        (std::vector<U>{{2, "20231231", false}, {5, "20240601", true}, {6, "20240601", true}}));
    // The index attached last is the current one, so the walk runs by day; by name it would start
    // with record 5.
    EXPECT_EQ(Walk(mvFirst, 1), (std::vector<std::int32_t>{2, 3, 4, 1, 5, 6}));

    // With order 0 the write sends byName no key, so its count stays at three.
    Table->IndexOrder = 0;
    Table->WriteRecord(3);
    EXPECT_EQ(byName.Updates.size(), 3u);
}

TEST_F(IndexTest, CloseDropsTheIndexes) {
    AttachIndex(*Table, "NAME", 1);
    AttachIndex(*Table, "PRICE", 64);
    Table->Close();
    EXPECT_EQ(Table->CurrentIndex, nullptr);
    EXPECT_EQ(Table->IndexOrder, -1);
    for (const auto& slot : Table->Indexes)
        EXPECT_EQ(slot, nullptr);
    Table->Open();
    EXPECT_EQ(Walk(mvFirst, 1), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST_F(IndexTest, SelectingAnAreaRealignsItsIndex) {
    Table.reset();
    AreaUse(Name);
    TWorkAreaTable& table = *AreaTable(1);
    TMapIndex& index = AttachIndex(table, "NAME");
    table.GoTo(3);
    // Moves the index alone: it now points at record 2 while the table stays on record 3.
    // Selecting the area again must bring the index to the table, not the reverse.
    index.Move(mvFirst);
    AreaSelect(2);
    AreaSelect(1);
    EXPECT_EQ(table.RecNo, 3);
    EXPECT_EQ(index.Pos->second, 3);
    // Without a current record the area goes to its first record in index order.
    table.RecNo = 0;
    // The area is already selected, yet selecting it again still repositions the table, here to
    // apple in record 2.
    AreaSelect(1);
    EXPECT_EQ(table.RecNo, 2);
}

} // namespace
} // namespace merk::test
