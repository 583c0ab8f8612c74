// The indexed table: memo file per version, accept test, skips, memo lines and read-ahead.
#include "area_fixture.h"
#include "dbase/text_utils.h"
#include "run_outcome.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>

namespace merk::test {
namespace {

using tablegen::TGenTable;

// The memo lines of the loaded memo, each with its end tag.
std::vector<std::pair<std::string, int>> Lines(TIndexedTable& t) {
    std::vector<std::pair<std::string, int>> lines;
    for (std::uint16_t n = 1; n <= t.MemoLineCount(); ++n) {
        // MemoLine counts from 1 and leaves the end tag of the line it fetched in Memo->LineTag,
        // so the text has to be fetched before the tag is read.
        std::string text = t.MemoLine(n);
        lines.push_back({text, t.Memo->LineTag});
    }
    return lines;
}

// The layout hangs on the version byte alone: the same two fields are written for every version,
// and NOTE holds the memo's block number as text.
TGenTable MemoTable(std::uint8_t version) {
    TGenTable table;
    table.Version = version;
    table.Fields = {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}};
    return table;
}

TEST(IndexedTable, MemoFileObjectFollowsVersion) {
    struct TCase {
        std::uint8_t Version;
        bool HasMemo;
        bool Dbase3;
        bool Dbase4;
    };
    // The flag and the object are separate: 0xF5 sets HasMemo but gets no memo object, while 0x03
    // has an M field in its field list and still leaves HasMemo false.
    for (const TCase c : {TCase{0x03, false, false, false}, TCase{0x83, true, true, false},
                          TCase{0x8B, true, false, true}, TCase{0xF5, true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "version " << int(c.Version));
        TTempDir dir;
        // Only the versions that get a memo object need the .DBT file.
        std::vector<std::uint8_t> dbt;
        if (c.Dbase3 || c.Dbase4) dbt = TDbtBuilder(c.Dbase4).Finish();
        const std::string name = WriteTable(dir, "T", MemoTable(c.Version), {{"a", ""}}, dbt);
        TIndexedTable t(name);
        EXPECT_EQ(t.HasMemo, c.HasMemo);
        EXPECT_EQ(t.Memo != nullptr, c.Dbase3 || c.Dbase4);
        // A dynamic_cast of a null pointer gives null, so the versions without a memo object pass
        // this check too.
        EXPECT_EQ(dynamic_cast<TMemoFile4*>(t.Memo.get()) != nullptr, c.Dbase4);
        t.Open();
        // The memo file is opened and closed along with the table, but the object exists from
        // construction on and outlives Close, which is why it can still be asked for its state
        // below.
        if (t.Memo) {
            EXPECT_EQ(t.Memo->MemoState, msOpen);
        }
        t.GoTo(mvFirst);
        EXPECT_EQ(t.RecNo, 1);
        t.Close();
        if (t.Memo) {
            EXPECT_EQ(t.Memo->MemoState, msClosed);
        }
    }
}

TEST(IndexedTable, MissingMemoFileEndsConstruction) {
    TTempDir dir;
    // No .DBT bytes are passed here, so the constructor itself ends with run-time error 2; Open is
    // never reached.
    const std::string name = WriteTable(dir, "T", MemoTable(0x83), {{"a", ""}});
    EXPECT_RUN_ERROR(TIndexedTable t(name), 2);
}

// A table of records 1 to 6 whose accept hook rejects a chosen set of them.
class AcceptTest : public TAreaTest {
  protected:
    void Open(int count) {
        Table = std::make_unique<TWorkAreaTable>(WriteNumbered(Dir, "T", count));
        Table->Open();
        // True accepts the record. The hook looks at RecNo and Rejected when it is called, so a
        // test can change the set between two moves without installing a new hook.
        Table->AcceptHook = [this] { return Rejected.count(Table->RecNo) == 0; };
    }
    std::unique_ptr<TWorkAreaTable> Table;
    std::set<std::int32_t> Rejected;
};

// A move code picks a first candidate and a direction, then goes on that way past rejected
// records. From 2, mvNext with 3 and 4 rejected ends on 5. When the records run out, RecNo stays
// on the end record and only the flag of that direction is set: mvLast with all rejected walks
// from 6 down to 1 and sets Bof.
TEST_F(AcceptTest, GoToWalksOnUntilAccepted) {
    struct TCase {
        std::int32_t Start; // 0: just opened
        std::int32_t N;
        std::set<std::int32_t> Rejected;
        std::int32_t RecNo;
        bool Eof;
        bool Bof;
    };
    const std::set<std::int32_t> all{1, 2, 3, 4, 5, 6};
    const TCase cases[] = {
        {0, mvFirst, {}, 1, false, false},
        {0, mvFirst, {1, 2}, 3, false, false},
        {0, mvLast, {5, 6}, 4, false, false},
        {2, mvNext, {3, 4}, 5, false, false},
        {5, mvPrev, {4, 3}, 2, false, false},
        {0, mvFirst, all, 6, true, false},
        {0, mvLast, all, 1, false, true},
        {2, mvNext, {3, 4, 5, 6}, 6, true, false},
        {6, mvNext, {}, 6, true, false},
        // An explicit record number is never filtered.
        {0, 2, {2}, 2, false, false},
        // Only the values -1 to -4 are move codes: these are record numbers past the end.
        {0, 65533, {}, 0, true, false},
        {3, 65535, {}, 3, true, false},
    };
    Open(6);
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.Start << ", GoTo(" << c.N << ")");
        Rejected.clear();
        Table->Open();
        // A GoTo past the end leaves RecNo alone, so the record of the previous case must not
        // linger: GoTo(65533) expects the 0 set here, and GoTo(65535) after a start at 3 expects
        // 3. Cut to 16 bits these numbers would be -3 and -1, which are move codes.
        Table->RecNo = 0;
        if (c.Start > 0) Table->GoTo(c.Start);
        Rejected = c.Rejected;
        Table->GoTo(c.N);
        EXPECT_EQ(Table->RecNo, c.RecNo);
        EXPECT_EQ(Table->Eof, c.Eof);
        EXPECT_EQ(Table->Bof, c.Bof);
    }
}

// Skip counts rejected records like any others and only then looks for an accepted one, in the
// same direction. From 1, Skip(2) lands on 3; with 2 and 3 rejected it goes on to 4.
// Skip(INT32_MAX) from 1 has a target that does not fit in 32 bits and must still end at the last
// record.
TEST_F(AcceptTest, SkipCountsRecordsAndStopsAtTheEnds) {
    struct TCase {
        std::int32_t Start;
        std::int32_t N;
        std::set<std::int32_t> Rejected;
        std::int32_t RecNo;
        bool Eof;
        bool Bof;
    };
    const TCase cases[] = {
        {1, 1, {}, 2, false, false},
        {1, 2, {}, 3, false, false},
        {1, 10, {}, 6, true, false},
        {6, -10, {}, 1, false, true},
        {1, INT32_MAX, {}, 6, true, false},
        {6, INT32_MIN, {}, 1, false, true},
        // Only where the skip lands does the accept test count.
        {1, 2, {2, 3}, 4, false, false},
        {6, -2, {4, 3}, 2, false, false},
        {1, 4, {5, 6}, 6, true, false},
    };
    Open(6);
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.Start << ", Skip(" << c.N << ")");
        Rejected.clear();
        // The table is not reopened between cases, so flags have to be cleared by the moves: the
        // third case ends with Eof, and the fourth expects Bof alone.
        Table->GoTo(c.Start);
        Rejected = c.Rejected;
        Table->Skip(c.N);
        EXPECT_EQ(Table->RecNo, c.RecNo);
        EXPECT_EQ(Table->Eof, c.Eof);
        EXPECT_EQ(Table->Bof, c.Bof);
    }
}

TEST_F(AcceptTest, SkipZeroDoesNotReread) {
    Open(3);
    Table->GoTo(2);
    // The change is made only in the record buffer. A second read of record 2 would bring back the
    // byte from the file.
    Table->RecBuf[1] = 'X';
    Table->Skip(0);
    EXPECT_EQ(Table->RecBuf[1], 'X');
    EXPECT_EQ(Table->RecNo, 2);
}

TEST_F(AcceptTest, EmptyTableSetsBothFlags) {
    Open(0);
    // Direction makes no difference without records, and the later skips start with both flags
    // already set. This differs from a table whose records are all rejected, where one flag is
    // set.
    for (std::int32_t n : {1, -1, 5}) {
        Table->Skip(n);
        EXPECT_TRUE(Table->Eof && Table->Bof) << "Skip(" << n << ")";
    }
    Table->GoTo(mvFirst);
    EXPECT_TRUE(Table->Eof && Table->Bof);
    EXPECT_EQ(Table->RecNo, 0);
}

TEST(IndexedTable, DeletedRecordsPassUnlessExcluded) {
    TTempDir dir;
    const std::string name = WriteNumbered(dir, "T", 4, {false, true, true, false});
    TIndexedTable t(name);
    t.Open();
    auto walk = [&t] {
        std::vector<std::int32_t> seen;
        // The loop has to test Eof: a skip past the last record leaves RecNo on that record, so
        // the number alone would not show the end.
        for (t.GoTo(mvFirst); !t.Eof; t.Skip(1))
            seen.push_back(t.RecNo);
        return seen;
    };
    EXPECT_EQ(walk(), (std::vector<std::int32_t>{1, 2, 3, 4}));
    // The setting lies outside the table and acts on one that is already open. It is put back
    // before the result is checked, so that later tests find it on.
    IncludeDeleted = false;
    const std::vector<std::int32_t> live = walk();
    IncludeDeleted = true;
    EXPECT_EQ(live, (std::vector<std::int32_t>{1, 4}));
}

TEST(IndexedTable, ReadAheadBufferHoldsWholeRecords) {
    struct TCase {
        int Fields;
        int Length;
        std::int32_t Size;
        std::uint16_t Records;
    };
    // Records of 7, 256 and 33151 bytes.
    for (const TCase c :
         {TCase{1, 6, 32767, 4681}, TCase{1, 255, 32768, 128}, TCase{130, 255, 33151, 1}}) {
        // A record is one flag byte plus its fields, and the buffer takes as many whole records as
        // fit in 32,768 bytes, but at least one. With 7 bytes that is 4,681 records or 32,767
        // bytes; a record of 1 + 130 * 255 = 33,151 bytes exceeds the limit and gets a buffer of
        // its own size.
        SCOPED_TRACE(testing::Message() << c.Fields << " fields of " << c.Length);
        TTempDir dir;
        TGenTable table;
        for (int i = 0; i < c.Fields; ++i)
            table.Fields.push_back(
                {"F" + std::to_string(i), 'C', static_cast<std::uint8_t>(c.Length), 0});
        TIndexedTable t(WriteTable(dir, "T", table, {{"x"}, {"y"}}));
        t.Open();
        t.SetReadAhead(true);
        EXPECT_TRUE(t.ReadAhead);
        EXPECT_EQ(t.BufferSize, c.Size);
        EXPECT_EQ(t.BufferRecords, c.Records);
        // In the last case the buffer has room for one record, so reaching the second one needs
        // another fill.
        t.GoTo(2);
        EXPECT_EQ(t.GetStringNo(1)[0], 'y');
        t.SetReadAhead(false);
        EXPECT_EQ(t.ReadBuffer, nullptr);
        EXPECT_EQ(t.BufferSize, 0);
    }
}

TEST(IndexedTable, ReadAheadServesTheSameRecordsAndSeesWrites) {
    TTempDir dir;
    const std::string name = WriteNumbered(dir, "T", 10000);
    // A partial record at the end is no record, read ahead or not.
    std::filesystem::resize_file(name + ".DBF", std::filesystem::file_size(name + ".DBF") - 3);
    TIndexedTable t(name);
    t.Open();
    t.SetReadAhead(true);
    std::int32_t expected = 0;
    // N is 6 characters wide, so a record takes at least 7 bytes and one fill holds at most 4,681
    // of them. The walk therefore crosses the end of the buffer at least twice.
    for (t.GoTo(mvFirst); !t.Eof; t.Skip(1)) {
        ++expected;
        ASSERT_EQ(TrimLeft(TrimRight(t.GetString("N"))), std::to_string(expected));
    }
    EXPECT_EQ(expected, 9999);
    EXPECT_EQ(t.RecNo, 9999);

    t.GoTo(5000);
    t.PutString("N", "X");
    t.WriteRecord(5000);
    // Moving away and back makes the table load record 5000 again, so the X must come from what
    // was written and not from the old RecBuf or a stale read-ahead buffer.
    t.GoTo(4999);
    t.GoTo(5000);
    EXPECT_EQ(t.GetString("N"), "X     ");
    // Reads of other sizes and below the records go to the file.
    std::uint8_t header[4] = {};
    // Read-ahead is still on here. Offset 0 is the table header, whose first byte is the version.
    t.Read(0, header, 4);
    EXPECT_EQ(header[0], 0x03);
    EXPECT_EQ(t.Transferred, 4u);
    t.Close();
    EXPECT_FALSE(t.ReadAhead);
    EXPECT_EQ(t.ReadBuffer, nullptr);
}

// A table with a memo field over a memo file of either layout.
class MemoTest : public TAreaTest, public testing::WithParamInterface<std::uint8_t> {
  protected:
    // The given texts become records 1 to n, followed by two records without a memo: one with a
    // blank field and one with a negative block number. An empty text also leaves its field blank.
    // Finish comes after the last Add, since it gives the bytes of the whole memo file.
    void Build(const std::vector<std::string>& texts) {
        TDbtBuilder dbt(GetParam() == 0x8B);
        std::vector<tablegen::TGenRecord> records;
        for (const std::string& text : texts)
            records.push_back({"r", text.empty() ? "" : Block(dbt.Add(text))});
        records.push_back({"blank", ""});
        records.push_back({"negative", "-5"});
        Table = std::make_unique<TWorkAreaTable>(
            WriteTable(Dir, "T", MemoTable(GetParam()), records, dbt.Finish()));
        Table->Open();
    }
    std::unique_ptr<TWorkAreaTable> Table;
};

TEST_P(MemoTest, LoadsWrappedLines) {
    Build({"The quick brown fox\r\nsecond", std::string(600, 'a') + "\r\nend"});
    // Lines are wrapped when the memo is loaded, so the width must be set first. At width 10 "The
    // quick " fills a line with its space and gets the soft tag 141; the lines that end at a hard
    // return or at the end of the text get 13.
    Table->SetMemoWidth(10);
    Table->GoTo(1);
    Table->LoadMemo("note");
    EXPECT_EQ(Lines(*Table), (std::vector<std::pair<std::string, int>>{
                                 {"The quick ", 141}, {"brown fox", 13}, {"second", 13}}));
    // At the largest width the 600 characters make lines of 254, 254 and 92, and "end" is the
    // fourth.
    Table->SetMemoWidth(254);
    Table->GoTo(2);
    Table->LoadMemo("NOTE");
    const auto lines = Lines(*Table);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].first, std::string(254, 'a'));
    EXPECT_EQ(lines[2].first, std::string(92, 'a'));
    EXPECT_EQ(lines[3].first, "end");
    for (const char* record : {"blank", "negative"}) {
        SCOPED_TRACE(record);
        // From record 2 the skips reach the two records without a memo. Loading there must also
        // drop the four lines still held from before.
        Table->Skip(1);
        EXPECT_EQ(TrimRight(Table->GetString("NAME")), record);
        Table->LoadMemo("NOTE");
        EXPECT_EQ(Table->MemoLineCount(), 0);
    }
}

TEST_P(MemoTest, MemoLineOutsideTheLinesIsRunTimeError213) {
    Build({"one\r\ntwo"});
    Table->GoTo(1);
    Table->LoadMemo("NOTE");
    ASSERT_EQ(Table->MemoLineCount(), 2);
    EXPECT_RUN_ERROR(Table->MemoLine(0), 213);
    EXPECT_RUN_ERROR(Table->MemoLine(3), 213);
    // As a signed 16-bit number 65535 is -1, so this checks that the range test sees the whole
    // value. The refused calls leave the loaded lines as they were.
    EXPECT_RUN_ERROR(Table->MemoLine(65535), 213);
    EXPECT_EQ(Table->MemoLine(2), "two");
}

TEST_P(MemoTest, MemoWidthStaysWithinTheLineBuffer) {
    // The text is longer than the widest line, so the first line always shows the full width that
    // was kept.
    Build({std::string(300, 'w')});
    Table->GoTo(1);
    for (auto [width, kept] : {std::pair<int, int>{0, 1},
                               {1, 1},
                               {72, 72},
                               {254, 254},
                               {255, 254},
                               {300, 254},
                               {65535, 254}}) {
        SCOPED_TRACE(width);
        Table->SetMemoWidth(static_cast<std::uint16_t>(width));
        EXPECT_EQ(Table->Memo->Width, kept);
        Table->LoadMemo("NOTE");
        EXPECT_EQ(Table->MemoLine(1).size(), static_cast<std::size_t>(kept));
    }
}

TEST_P(MemoTest, PutMemoLineInsertsAppendsOrIgnores) {
    Build({"one\r\ntwo"});
    Table->GoTo(1);
    Table->LoadMemo("NOTE");
    // Zero or a negative number appends, 1 up to the line count inserts before that line, and a
    // larger number is ignored. Starting with one, two, the appends give one, two, last, later;
    // the insertion at 1 shifts the rest, so 3 then names "two" and "third" goes before it. That
    // makes six lines, and 7 is dropped.
    Table->PutMemoLine(0, "last");
    Table->PutMemoLine(-3, "later");
    Table->PutMemoLine(1, "first");
    Table->PutMemoLine(3, "third");
    Table->PutMemoLine(7, "nowhere");
    EXPECT_EQ(
        Lines(*Table),
        (std::vector<std::pair<std::string, int>>{
            {"first", 13}, {"one", 13}, {"third", 13}, {"two", 13}, {"last", 13}, {"later", 13}}));
}

TEST_P(MemoTest, NoMemoFieldIsError1004At2102) {
    Build({"one"});
    Table->GoTo(1);
    // While this object lives an error is recorded and the call returns, so both loads are
    // reached: one names a character field, the other no field at all.
    TRecordedErrors errors;
    Table->LoadMemo("NAME");
    Table->LoadMemo("NOSUCH");
    EXPECT_EQ(TRecordedErrors::Errors(),
              (std::vector<std::pair<int, int>>{{1004, 2102}, {1004, 2102}}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, MemoTest, testing::Values(0x83, 0x8B),
                         [](const auto& info) { return info.param == 0x83 ? "dBase3" : "dBase4"; });

TEST(IndexedTable, MemoOperationsWithoutMemoFileAreError1004At2102) {
    for (std::uint8_t version : {0xF5, 0x03}) {
        SCOPED_TRACE(int(version));
        TTempDir dir;
        TWorkAreaTable t(WriteTable(dir, "T", MemoTable(version), {{"a", "1"}}));
        t.Open();
        t.GoTo(1);
        {
            // The scope matters: each of the five calls reports its error and returns, with 0 or
            // an empty text where a value is due. Once the recorder is gone, the same error ends
            // the program, as the two checks after the block expect.
            TRecordedErrors errors;
            t.LoadMemo("NOTE");
            t.SetMemoWidth(70);
            t.PutMemoLine(1, "x");
            EXPECT_EQ(t.MemoLineCount(), 0);
            EXPECT_EQ(t.MemoLine(1), "");
            EXPECT_EQ(TRecordedErrors::Errors(),
                      (std::vector<std::pair<int, int>>(5, {1004, 2102})));
        }
        EXPECT_RUN_ERROR(t.LoadMemo("NOTE"), 1004);
        EXPECT_RUN_ERROR(t.MemoLine(1), 1004);
    }
}

// A memo file of more than 65,536 blocks, sparse: memos at blocks that a 16-bit block
// number would turn into negative numbers or other blocks.
TEST(IndexedTable, BlockNumbersKeepAllTheirBits) {
    TTempDir dir;
    // Block 32768 starts at 32768 * 512 bytes, exactly 16 MiB. In 16 signed bits it would be
    // -32768 and 40000 would be -25536, while 70000 would become block 4464.
    const std::vector<std::pair<std::int32_t, std::string>> memos = {
        {1, "near"}, {32768, "past 16 MiB"}, {40000, "forty thousand"}, {70000, "far away"}};
    std::vector<tablegen::TGenRecord> records;
    for (const auto& [block, text] : memos)
        records.push_back({text, Block(block)});
    const std::string name = WriteTable(dir, "T", MemoTable(0x83), records);
    {
        // The stream is closed at the end of this block, so the memos are in the file before the
        // table opens it.
        std::ofstream dbt(name + ".DBT", std::ios::binary);
        std::vector<std::uint8_t> header(512, 0);
        // The header starts with the next free block, here the one after the last memo.
        PutLE32(&header[0], 70001);
        dbt.write(reinterpret_cast<const char*>(header.data()), 512);
        for (const auto& [block, text] : memos) {
            dbt.seekp(static_cast<std::streamoff>(block) * 512);
            dbt << text << "\x1A\x1A";
        }
    }
    TIndexedTable t(name);
    t.Open();
    for (const auto& [block, text] : memos) {
        SCOPED_TRACE(block);
        t.GoTo(mvFirst);
        // GetString returns the field at its full width, so the block number is padded to 10 for
        // the comparison. The Eof test ends the search if no record matches.
        while (!t.Eof && t.GetString("NOTE") != PadLeft(Block(block), 10))
            t.Skip(1);
        t.LoadMemo("NOTE");
        ASSERT_EQ(t.MemoLineCount(), 1);
        EXPECT_EQ(t.MemoLine(1), text);
    }
}

} // namespace
} // namespace merk::test
