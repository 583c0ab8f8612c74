// The work areas: use, select, fields, memos, errors, exit handler, the real tables.
#include "area_fixture.h"
#include "dbase/disk_file.h"
#include "run_outcome.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace merk::test {
namespace {

using tablegen::TGenTable;

// Runs the work area functions the way a program does: select an area, use a table in it, move,
// read fields and memos. The functions act on the table of CurrentArea, so tests that switch areas
// check that each keeps its own table and position. Errors are seen either as run-time errors or,
// while a TRecordedErrors exists, as a list, with the calls returning. Some tests read the same
// data by two routes, such as single skips and taken batches, and demand equal results. The last
// ones cover program end and the fixture tables.
class WorkAreaTest : public TAreaTest {
  protected:
    std::string Products() {
        TGenTable table;
        table.Version = 0x83;
        table.Fields = {{"CODE", 'C', 10, 0}, {"PRICE", 'N', 10, 2}, {"ARTICLE", 'M', 10, 0}};
        TDbtBuilder dbt(false);
        // Add returns the block number the first record stores in ARTICLE, so it has to come
        // before the rows are written. The second record leaves the field blank and has no memo.
        const std::int32_t block = dbt.Add("first line\r\nsecond line");
        return WriteTable(Dir, "PRODUCTS", table,
                          {{"ABC", "12.50", Block(block)}, {"XYZ", "7", ""}}, dbt.Finish());
    }
};

// A reader's table and memo file are open for reading only: nothing it does can write them.
TEST_F(WorkAreaTest, UseReadOnlyOpensTableAndMemoForReadingOnly) {
    const std::string products = Products();
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        readOnly ? AreaUseReadOnly(products) : AreaUse(products);
        TWorkAreaTable& table = *AreaTable(CurrentArea);
        ASSERT_NE(table.Memo, nullptr);
        const int expected = readOnly ? O_RDONLY : O_RDWR;
        EXPECT_EQ(fcntl(table.Handle, F_GETFL) & O_ACCMODE, expected);
        EXPECT_EQ(fcntl(table.Memo->Handle, F_GETFL) & O_ACCMODE, expected);
        AreaGoTop();
        AreaLoadMemo("ARTICLE");
        EXPECT_EQ(AreaMemoLine(2), "second line");
        AreaUse("");
    }
}

TEST_F(WorkAreaTest, SelectIgnoresNumbersOutsideTheAreas) {
    AreaSelect(5);
    for (int n : {0, 41, 255}) {
        AreaSelect(static_cast<std::uint8_t>(n));
        EXPECT_EQ(CurrentArea, 5) << n;
    }
    AreaSelect(40);
    EXPECT_EQ(CurrentArea, 40);
}

TEST_F(WorkAreaTest, EmptyAreaIsRunTimeError1008) {
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"AreaGoTop", [] { AreaGoTop(); }},
        {"AreaSkip", [] { AreaSkip(1); }},
        {"AreaEof", [] { AreaEof(); }},
        {"AreaRecNo", [] { AreaRecNo(); }},
        {"AreaFieldString", [] { AreaFieldString("CODE"); }},
        {"AreaFieldNumber", [] { AreaFieldNumber("PRICE"); }},
        {"AreaLoadMemo", [] { AreaLoadMemo("ARTICLE"); }},
        {"AreaSetMemoWidth", [] { AreaSetMemoWidth(70); }},
        {"AreaMemoLineCount", [] { AreaMemoLineCount(); }},
        {"AreaMemoLine", [] { AreaMemoLine(1); }},
    };
    AreaSelect(3);
    for (const auto& [name, operation] : operations)
        EXPECT_RUN_ERROR(operation(), 1008) << name;
}

TEST_F(WorkAreaTest, UseOpensClosesAndReplaces) {
    const std::string products = Products();
    const std::string numbers = WriteNumbered(Dir, "NUMBERS", 3);
    AreaUse(products);
    AreaSelect(2);
    AreaUse(numbers);
    AreaGoTop();
    AreaSkip(2);
    AreaSelect(1);
    AreaGoTop();
    EXPECT_EQ(AreaFieldString("CODE"), "ABC       ");
    // The record position belongs to the area: moves in area 1 left area 2 at record 3.
    AreaSelect(2);
    EXPECT_EQ(AreaRecNo(), 3);
    // Another table in the same area replaces the first; an empty name only closes.
    AreaUse(products);
    AreaGoTop();
    EXPECT_EQ(AreaFieldString("CODE"), "ABC       ");
    AreaUse("");
    EXPECT_EQ(AreaTable(2), nullptr);
    EXPECT_RUN_ERROR(AreaEof(), 1008);
    AreaSelect(1);
    AreaCloseAll();
    EXPECT_EQ(CurrentArea, 1);
    EXPECT_EQ(AreaTable(1), nullptr);
    EXPECT_RUN_ERROR(AreaEof(), 1008);
}

TEST_F(WorkAreaTest, UseOfAMissingTableIsRunTimeError2) {
    EXPECT_RUN_ERROR(AreaUse(Dir / "MISSING"), 2);
    EXPECT_EQ(AreaTable(1), nullptr);
    // The table is there but its memo file is not.
    TGenTable table;
    table.Version = 0x83;
    table.Fields = {{"ARTICLE", 'M', 10, 0}};
    EXPECT_RUN_ERROR(AreaUse(WriteTable(Dir, "NOMEMO", table, {{""}})), 2);
    // The table file exists, yet the missing memo file leaves the area empty rather than holding a
    // table without its memo.
    EXPECT_EQ(AreaTable(1), nullptr);
}

TEST_F(WorkAreaTest, FieldsAndMemoLines) {
    AreaUse(Products());
    AreaGoTop();
    EXPECT_EQ(AreaFieldString("CODE"), "ABC       ");
    // Names match regardless of case and of trailing blanks.
    EXPECT_EQ(AreaFieldString("code "), "ABC       ");
    // A missing field reads as empty text without an error, but as a number it raises 1003; a
    // field of the wrong type raises 1004.
    EXPECT_EQ(AreaFieldString("NOSUCH"), "");
    EXPECT_EQ(AreaFieldString("PRICE"), "     12.50");
    EXPECT_DOUBLE_EQ(AreaFieldNumber("PRICE"), 12.5);
    EXPECT_RUN_ERROR(AreaFieldNumber("NOSUCH"), 1003);
    EXPECT_RUN_ERROR(AreaFieldNumber("CODE"), 1004);
    AreaSetMemoWidth(6);
    AreaLoadMemo("ARTICLE");
    ASSERT_EQ(AreaMemoLineCount(), 4);
    EXPECT_EQ(AreaMemoLine(1), "first ");
    EXPECT_EQ(AreaMemoLine(4), "line");
    EXPECT_RUN_ERROR(AreaMemoLine(5), 213);
    EXPECT_RUN_ERROR(AreaLoadMemo("CODE"), 1004);
    // Looked up by name on every record: the second record gives its own values.
    AreaSkip(1);
    EXPECT_EQ(AreaFieldString("CODE"), "XYZ       ");
    EXPECT_DOUBLE_EQ(AreaFieldNumber("PRICE"), 7);
    AreaLoadMemo("ARTICLE");
    EXPECT_EQ(AreaMemoLineCount(), 0);
}

// A field named once reads as by name, errors included, and finds its field again in the
// table the current area holds at each use: after another table in the same area, and in
// another area.
TEST_F(WorkAreaTest, FieldNamedOnceFollowsTheCurrentTable) {
    TGenTable other;
    // Both fields change place and width against Products, so a position remembered from there
    // would read the wrong bytes.
    other.Fields = {{"PRICE", 'N', 6, 1}, {"CODE", 'C', 3, 0}};
    const std::string prices = WriteTable(Dir, "PRICES", other, {{"  99.5", "QQQ"}});
    TAreaField code("code");
    TAreaField price("PRICE");
    TAreaField article("ARTICLE");
    TAreaField none("NOSUCH");
    AreaUse(Products());
    AreaGoTop();
    EXPECT_EQ(AreaFieldView(code), "ABC       ");
    EXPECT_DOUBLE_EQ(AreaFieldNumber(price), 12.5);
    EXPECT_EQ(AreaFieldView(none), "");
    EXPECT_RUN_ERROR(AreaFieldNumber(none), 1003);
    EXPECT_RUN_ERROR(AreaFieldNumber(code), 1004);
    struct TCount final : TMemoLineSink {
        void AddLine(std::uint8_t, std::string_view) override { ++Lines; }
        int Lines = 0;
    } count;
    EXPECT_RUN_ERROR(AreaMemoLines(code, count), 1004);
    AreaSetMemoWidth(6);
    AreaMemoLines(article, count);
    EXPECT_EQ(count.Lines, 4);
    AreaSkip(1);
    EXPECT_EQ(AreaFieldView(code), "XYZ       ");
    EXPECT_DOUBLE_EQ(AreaFieldNumber(price), 7);

    AreaSelect(2);
    AreaUse(prices);
    AreaGoTop();
    EXPECT_EQ(AreaFieldView(code), "QQQ");
    EXPECT_DOUBLE_EQ(AreaFieldNumber(price), 99.5);
    // PRICES has no ARTICLE, and the memo route reports that as 1004, where a number read gives
    // 1003 for a missing field.
    EXPECT_RUN_ERROR(AreaMemoLines(article, count), 1004);
    AreaSelect(1);
    // The field last resolved in area 2 must find its place in area 1 again, where record 2 is
    // still current.
    EXPECT_EQ(AreaFieldView(code), "XYZ       ");
    // Same area number, another table: remembering the area alone would not show that the field
    // has moved.
    AreaUse(prices);
    AreaGoTop();
    EXPECT_DOUBLE_EQ(AreaFieldNumber(price), 99.5);
    AreaCloseAll();
    EXPECT_RUN_ERROR(AreaFieldView(code), 1008);
}

// Memo lines handed to a sink as they are wrapped: those AreaMemoLine gives, none kept.
TEST_F(WorkAreaTest, MemoLinesToASink) {
    struct TCollect final : TMemoLineSink {
        void AddLine(std::uint8_t tag, std::string_view text) override {
            Lines.emplace_back(tag, std::string(text));
        }
        std::vector<std::pair<int, std::string>> Lines;
    } sink;
    AreaUse(Products());
    AreaSetReadAhead(true);
    AreaGoTop();
    AreaSetMemoWidth(6);
    TAreaField article("ARTICLE");
    AreaMemoLines(article, sink);
    // Tag 141 marks a line broken by the wrapping, and 13 one that ends in the memo itself or is
    // the last. The text "second " has seven characters at width 6: the blank at the break may
    // stand past the width.
    EXPECT_EQ(sink.Lines, (std::vector<std::pair<int, std::string>>{
                              {141, "first "}, {13, "line"}, {141, "second "}, {13, "line"}}));
    EXPECT_EQ(AreaMemoLineCount(), 0);
    TAreaField code("CODE");
    EXPECT_RUN_ERROR(AreaMemoLines(code, sink), 1004);
}

// A memo's text kept by AreaMemoText and wrapped later gives the lines AreaMemoLines hands
// on, for both layouts, every width, and memos that end by their mark, their length or the
// end of the file; a memo longer than the copy's limit is not kept.
TEST_F(WorkAreaTest, KeptMemoTextWrapsToTheLinesOfTheMemo) {
    using TLines = std::vector<std::pair<int, std::string>>;
    struct TCollect final : TMemoLineSink {
        void AddLine(std::uint8_t tag, std::string_view text) override {
            Lines.emplace_back(tag, std::string(text));
        }
        TLines Lines;
    };
    // The texts aim at the edges of wrapping: soft returns, blank lines, lone feeds and returns,
    // an empty memo, and words of 1300 and 700 letters, longer than a 512-byte block and than the
    // widest line of 254.
    const std::vector<std::string> texts = {
        "first line\r\nsecond line",
        "soft\x8D\nreturn and a hyphen-ated word\x8D\n\r\n\r\nblank lines before",
        std::string(1300, 'w') + " " + std::string(700, 'v'),
        "",
        "lone\nline feeds\rand returns\r",
    };
    for (const bool dBase4 : {false, true}) {
        SCOPED_TRACE(dBase4 ? "dBASE IV" : "dBASE III");
        TGenTable table;
        table.Version = dBase4 ? 0x8B : 0x83;
        table.Fields = {{"ARTICLE", 'M', 10, 0}};
        TDbtBuilder dbt(dBase4);
        std::vector<tablegen::TGenRecord> records;
        for (const std::string& text : texts)
            records.push_back({text.empty() ? "" : Block(dbt.Add(text))});
        // The file must come in whole blocks of 512 bytes: the memo appended below starts at
        // file.size(), so for 2048 bytes its block number is 4.
        std::vector<std::uint8_t> file = dbt.Finish();
        // The last memo has no end: no end mark, or a length past the end of the file.
        records.push_back({Block(static_cast<std::int32_t>(file.size() / 512))});
        const std::string tail = "cut off by the end of the file";
        if (dBase4) {
            file.insert(file.end(), {0xFF, 0xFF, 8, 0, 0, 0x10, 0, 0});
        }
        file.insert(file.end(), tail.begin(), tail.end());
        records.push_back({Block(99999)}); // past the end of the file
        AreaUse(WriteTable(Dir, "MEMOS", table, records, file));
        AreaSetReadAhead(true);
        TAreaField article("ARTICLE");
        for (const std::uint16_t width : {1, 7, 56, 254}) {
            AreaSetMemoWidth(width);
            for (AreaGoTop(); !AreaEof(); AreaSkip(1)) {
                SCOPED_TRACE(testing::Message() << "width " << width << ", record " << AreaRecNo());
                TCollect streamed;
                AreaMemoLines(article, streamed);
                // Text already in the store shows that the copy is appended and that copy.Start
                // marks where it begins.
                std::string store = "before";
                TMemoTextCopy copy(store, 1 << 20);
                AreaMemoText(article, copy);
                EXPECT_FALSE(copy.Cut);
                TCollect kept;
                TMemoWrap wrap(kept);
                // Uses the width kept in the copy and reads to the end of the store, so it must
                // run before anything more is appended.
                WrapMemoCopy(wrap, copy.Width, std::string_view(store).substr(copy.Start));
                EXPECT_EQ(kept.Lines, streamed.Lines);
                EXPECT_EQ(store.substr(0, 6), "before");
                TMemoTextCopy small(store, 100);
                // The size is taken while the store ends with the first copy, so size - copy.Start
                // is the memo's length. A length of exactly 100 is not cut.
                const std::size_t size = store.size();
                AreaMemoText(article, small);
                EXPECT_EQ(small.Cut, size - copy.Start > 100);
                if (small.Cut) {
                    EXPECT_EQ(store.size(), size);
                }
            }
        }
        AreaCloseAll();
    }
}

// AreaTakeRecords visits what AreaSkip(1) visits, record by record, and leaves the table where
// the skips would: with deleted records left out or kept, records an accept hook rejects, a
// table whose file ends before its header's count, and runs of every length.
TEST_F(WorkAreaTest, TakenRecordsAreTheRecordsASkipVisits) {
    using TSeen = std::vector<std::pair<std::int32_t, std::string>>;
    std::vector<bool> deleted(40, false);
    // Every seventh record from the first on is deleted: 1, 8, 15, 22, 29 and 36. A walk without
    // deleted records therefore has to skip at its very start.
    for (std::size_t i = 0; i < deleted.size(); i += 7)
        deleted[i] = true;
    const std::string whole = WriteNumbered(Dir, "WHOLE", 40, deleted);
    // The header counts 40 records; the file holds 25 and a half.
    const std::string cutName = WriteNumbered(Dir, "CUT", 40, deleted);
    const std::uintmax_t recordLen = 7;
    // Header 32, one field 32, end byte 1, then 25 records of 7 bytes and 3 bytes of the next: 243
    // bytes in all.
    std::filesystem::resize_file(cutName + ".DBF", 32 + 32 + 1 + 25 * recordLen + 3);
    struct TRestore {
        // IncludeDeleted is global; the destructor resets it even when the test leaves early, so
        // later tests walk all records again.
        ~TRestore() { IncludeDeleted = true; }
    } restore;
    for (const std::string& name : {whole, cutName}) {
        for (const bool include : {true, false}) {
            for (const bool hook : {false, true}) {
                SCOPED_TRACE(testing::Message() << name << (include ? " with" : " without")
                                                << " deleted, hook " << hook);
                IncludeDeleted = include;
                AreaUse(name);
                AreaSetReadAhead(true);
                if (hook) {
                    TWorkAreaTable* table = AreaTable(CurrentArea);
                    // Rejects records 3, 8, 13 and so on. Record 8 is also deleted, so both
                    // reasons meet there. The hook holds a raw pointer and is usable only while
                    // this table stays open.
                    table->AcceptHook = [table] { return table->RecNo % 5 != 3; };
                }
                TSeen skipped;
                for (AreaGoTop(); !AreaEof(); AreaSkip(1))
                    skipped.emplace_back(AreaRecNo(), std::string(AreaRecordView()));
                const std::int32_t endRecNo = AreaRecNo();
                // Two empty walks would compare equal and prove nothing. The smallest case, the
                // cut file without deleted records and with the hook, still has 17 complete ones:
                // 25 less 4 deleted less 4 more rejected.
                EXPECT_GE(skipped.size(), 10u);
                for (const std::int32_t run : {1, 3, 64}) {
                    SCOPED_TRACE(run);
                    std::string bytes;
                    std::vector<std::int32_t> numbers;
                    AreaGoTop();
                    while (!AreaEof()) {
                        const std::size_t before = numbers.size();
                        // Appends to bytes and numbers without clearing them, and may take fewer
                        // than asked, so the outer loop ends on AreaEof and not on the count.
                        const std::int32_t n = AreaTakeRecords(run, bytes, numbers);
                        EXPECT_EQ(static_cast<std::size_t>(n), numbers.size() - before);
                        EXPECT_LE(n, run);
                    }
                    TSeen taken;
                    for (std::size_t i = 0; i < numbers.size(); ++i)
                        taken.emplace_back(numbers[i], bytes.substr(i * recordLen, recordLen));
                    EXPECT_EQ(taken, skipped);
                    EXPECT_EQ(AreaRecNo(), endRecNo);
                }
                AreaCloseAll();
            }
        }
    }
}

// A table reader, on a thread of its own, takes the records a skip visits (deleted ones left
// out or kept, a file that ends before its header's count) with the memo texts AreaMemoText
// copies; it stops at a long memo and at its byte limit, where the caller goes on.
TEST_F(WorkAreaTest, TableReaderTakesTheRecordsASkipVisitsOnAnyThread) {
    std::vector<bool> deleted(40, false);
    for (std::size_t i = 0; i < deleted.size(); i += 7)
        deleted[i] = true;
    const std::string whole = WriteNumbered(Dir, "WHOLE", 40, deleted);
    const std::string cutName = WriteNumbered(Dir, "CUT", 40, deleted);
    std::filesystem::resize_file(cutName + ".DBF", 32 + 32 + 1 + 25 * 7 + 3);
    struct TRestore {
        ~TRestore() { IncludeDeleted = true; }
    } restore;
    for (const std::string& name : {whole, cutName}) {
        for (const bool include : {true, false}) {
            SCOPED_TRACE(testing::Message() << name << (include ? " with" : " without"));
            IncludeDeleted = include;
            AreaUse(name);
            std::vector<std::int32_t> skipped;
            for (AreaGoTop(); !AreaEof(); AreaSkip(1))
                skipped.push_back(AreaRecNo());
            std::unique_ptr<TTableReader> reader = AreaTableReader(nullptr);
            ASSERT_NE(reader, nullptr);
            TRecordRun run;
            TRunEnd end;
            std::thread([&] { end = reader->Read(1, 40, 1 << 20, 1 << 20, run); }).join();
            EXPECT_EQ(run.RecNos, skipped);
            EXPECT_EQ(end.Stop, name == whole ? TRunEnd::kDone : TRunEnd::kTableEnd);
            ASSERT_EQ(run.Records.size(), skipped.size() * 7);
            for (std::size_t i = 0; i < skipped.size(); ++i)
                EXPECT_EQ(std::stoi(run.Records.substr(i * 7 + 1, 6)), skipped[i]);
            // The byte limit ends a run after the record that reaches it.
            run.Clear();
            end = reader->Read(2, 40, 3 * 7, 1 << 20, run);
            EXPECT_EQ(end.Stop, TRunEnd::kFull);
            ASSERT_EQ(run.RecNos.size(), 3u);
            EXPECT_EQ(end.Next, run.RecNos.back() + 1);
            reader.reset();
            AreaCloseAll();
        }
    }

    for (const bool dBase4 : {false, true}) {
        SCOPED_TRACE(dBase4 ? "dBASE IV" : "dBASE III");
        TGenTable table;
        table.Version = dBase4 ? 0x8B : 0x83;
        table.Fields = {{"CODE", 'C', 4, 0}, {"ARTICLE", 'M', 10, 0}};
        TDbtBuilder dbt(dBase4);
        const std::vector<std::string> texts = {"short", "", std::string(3000, 'x'), "after"};
        std::vector<tablegen::TGenRecord> records;
        for (const std::string& text : texts)
            records.push_back({"R", text.empty() ? "" : Block(dbt.Add(text))});
        AreaUse(WriteTable(Dir, "MEMOS", table, records, dbt.Finish()));
        AreaSetMemoWidth(40);
        TAreaField article("ARTICLE");
        std::unique_ptr<TTableReader> reader = AreaTableReader(&article);
        ASSERT_NE(reader, nullptr);
        TRecordRun run;
        TRunEnd end;
        std::thread([&] { end = reader->Read(1, 4, 1 << 20, 1000, run); }).join();
        EXPECT_EQ(end.Stop, TRunEnd::kLongMemo);
        EXPECT_EQ(end.Next, 3);
        ASSERT_EQ(run.RecNos, (std::vector<std::int32_t>{1, 2}));
        // The same text and width as a copy through the table.
        for (std::size_t i = 0; i < run.RecNos.size(); ++i) {
            AreaGoTo(run.RecNos[i]);
            std::string store;
            TMemoTextCopy copy(store, 1000);
            AreaMemoText(article, copy);
            const TMemoSpan& span = run.Memos[i];
            EXPECT_EQ(run.Memo.substr(span.Begin, span.End - span.Begin), store);
            EXPECT_EQ(span.Width, copy.Width);
        }
        run.Clear();
        EXPECT_EQ(reader->Read(3, 4, 1 << 20, 1 << 20, run).Stop, TRunEnd::kDone);
        ASSERT_EQ(run.RecNos, (std::vector<std::int32_t>{3, 4}));
        EXPECT_EQ(run.Memo.substr(run.Memos[0].Begin, texts[2].size()), texts[2]);
        EXPECT_EQ(run.Memo.substr(run.Memos[1].Begin, texts[3].size()), texts[3]);
        reader.reset();
        AreaCloseAll();
    }
}

// Runs that go on where the last one stopped, by any byte limit, take the same records as
// one run, across the reader's positioned reads and up to a file that ends inside one; a run
// that goes back takes its records again.
TEST_F(WorkAreaTest, TableReaderRunsThatGoOnGiveTheSameRecordsAsOne) {
    std::vector<bool> deleted(700, false);
    for (std::size_t i = 3; i < deleted.size(); i += 11)
        deleted[i] = true;
    const std::string whole = WriteNumbered(Dir, "WHOLE", 700, deleted);
    const std::string cutName = WriteNumbered(Dir, "CUT", 700, deleted);
    // 600 records and a half: the file ends inside the third read of 256 records.
    std::filesystem::resize_file(cutName + ".DBF", 32 + 32 + 1 + 600 * 7 + 3);
    struct TRestore {
        ~TRestore() { IncludeDeleted = true; }
    } restore;
    for (const std::string& name : {whole, cutName}) {
        for (const bool include : {true, false}) {
            IncludeDeleted = include;
            AreaUse(name);
            std::unique_ptr<TTableReader> reader = AreaTableReader(nullptr);
            ASSERT_NE(reader, nullptr);
            TRecordRun one;
            const TRunEnd oneEnd = reader->Read(1, 700, 1 << 20, 1 << 20, one);
            for (const std::size_t limit : {7u, 300u * 7, 1000u * 7}) {
                SCOPED_TRACE(testing::Message() << name << (include ? " with" : " without")
                                                << " deleted, limit " << limit);
                TRecordRun all;
                TRunEnd end{TRunEnd::kFull, 1};
                while (end.Stop == TRunEnd::kFull) {
                    TRecordRun run;
                    end = reader->Read(end.Next, 700, limit, 1 << 20, run);
                    all.RecNos.insert(all.RecNos.end(), run.RecNos.begin(), run.RecNos.end());
                    all.Records += run.Records;
                }
                EXPECT_EQ(end.Stop, oneEnd.Stop);
                EXPECT_EQ(end.Next, oneEnd.Next);
                EXPECT_EQ(all.RecNos, one.RecNos);
                EXPECT_EQ(all.Records, one.Records);
            }
            // Back to records read two reads before, and a run ending inside a read.
            TRecordRun back;
            EXPECT_EQ(reader->Read(250, 260, 1 << 20, 1 << 20, back).Stop, TRunEnd::kDone);
            ASSERT_FALSE(back.RecNos.empty());
            EXPECT_EQ(back.RecNos.front(), include ? 250 : 250 + (deleted[249] ? 1 : 0));
            for (std::size_t i = 0; i < back.RecNos.size(); ++i)
                EXPECT_EQ(std::stoi(back.Records.substr(i * 7 + 1, 6)), back.RecNos[i]);
            reader.reset();
            AreaCloseAll();
        }
    }
}

// Tables a reader cannot walk as their walk would: an accept hook, or no memo field.
TEST_F(WorkAreaTest, NoTableReaderWhereTheWalkIsNotTheFileInOrder) {
    AreaUse(Products());
    TAreaField code("CODE");
    EXPECT_EQ(AreaTableReader(&code), nullptr);
    TAreaField article("ARTICLE");
    EXPECT_NE(AreaTableReader(&article), nullptr);
    AreaTable(CurrentArea)->AcceptHook = [] { return true; };
    EXPECT_EQ(AreaTableReader(&article), nullptr);
    AreaCloseAll();
}

// In a debug build, a work-area call on another thread ends with run-time error 1009 naming
// the call.
TEST_F(WorkAreaTest, WorkAreaCallsOnAnotherThreadAreRunTimeError1009) {
#ifdef NDEBUG
    GTEST_SKIP() << "checked in debug builds only";
#else
    AreaUse(Products());
    AreaGoTop();
    TRunFault fault;
    bool failed = false;
    std::thread([&] { failed = CaptureRunError([] { AreaRecNo(); }, fault); }).join();
    EXPECT_TRUE(failed);
    EXPECT_EQ(fault.Code, dbeWrongThread);
    EXPECT_EQ(DetailLine(fault), "AreaRecNo called on a thread that does not own the work areas");
    EXPECT_EQ(AreaRecNo(), 1);
    AreaCloseAll();
#endif
}

TEST_F(WorkAreaTest, ErrorsGoToTheAreaErrorHandler) {
    AreaUse(Products());
    AreaGoTop();
    TRecordedErrors errors;
    AreaFieldNumber("NOSUCH");
    AreaFieldNumber("CODE");
    AreaLoadMemo("PRICE");
    AreaTable(1)->GoTo(0);
    // One entry per call, in call order: missing field, wrong type twice, and record number 0. The
    // second number tells where the error arose: AreaFieldNumber gives 1299 both times.
    EXPECT_EQ(
        TRecordedErrors::Errors(),
        (std::vector<std::pair<int, int>>{{1003, 1299}, {1004, 1299}, {1004, 2102}, {1002, 1207}}));
}

TEST_F(WorkAreaTest, OpenErrorsGoToTheAreaErrorHandlerToo) {
    TGenTable table;
    table.Version = 0x83;
    table.Fields = {{"ARTICLE", 'M', 10, 0}};
    std::string noMemo = WriteTable(Dir, "NOMEMO", table, {{""}});
    TRecordedErrors errors;
    AreaUse(Dir / "MISSING");
    AreaUse(noMemo);
    AreaUse("");
    // The handler returned, so the memo file is still opened with the table and fails again.
    EXPECT_EQ(TRecordedErrors::Errors(),
              (std::vector<std::pair<int, int>>{{2, 1204}, {2, 6101}, {2, 1107}}));
}

TEST_F(WorkAreaTest, WalkVisitsEveryRecordDeletedOnesToo) {
    AreaUse(WriteNumbered(Dir, "T", 5, {true, false, true, false, true}));
    std::vector<std::int32_t> seen;
    for (AreaGoTop(); !AreaEof(); AreaSkip(1))
        seen.push_back(AreaRecNo());
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    // At the end the record number stays on the last record, and skipping back too far stops at
    // the first.
    EXPECT_EQ(AreaRecNo(), 5);
    AreaSkip(-10);
    EXPECT_EQ(AreaRecNo(), 1);
}

TEST_F(WorkAreaTest, EmptyTableIsAtItsEndAtOnce) {
    AreaUse(WriteNumbered(Dir, "T", 0));
    AreaGoTop();
    EXPECT_TRUE(AreaEof());
    EXPECT_EQ(AreaRecNo(), 0);
}

// Stands in for the disk files' handler, which the work areas' handler must run before.
TExitProc gSavedProbe = nullptr;
// Starts true, so a Probe that never runs makes the test fail.
bool gAreaOpenAtProbe = true;
void Probe() {
    // Puts the saved handler back first, so the chain goes on to the disk files' handler after
    // this one.
    ExitProc = gSavedProbe;
    gAreaOpenAtProbe = AreaTable(1) != nullptr || AreaTable(2) != nullptr;
}

TEST_F(WorkAreaTest, ExitHandlerClosesEveryAreaFirst) {
    const std::string products = Products();
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "run-time error" : "normal end");
        gAreaOpenAtProbe = true;
        const TRunOutcome out = RunAsProgram(
            [&] {
                AreaUse(products);
                AreaSelect(2);
                AreaUse(products);
                AreaGoTop();
                if (fails) AreaLoadMemo("CODE");
            },
            [] {
                // Handlers run in the reverse of this order: the work areas' first, Probe second,
                // the disk files' last. Hence Probe is Handlers[1] and must find both areas
                // already closed.
                InitDiskFiles();
                InstallExitProc(gSavedProbe, Probe);
                InitWorkAreas();
            });
        EXPECT_EQ(out.Code, fails ? 1004 : 0);
        EXPECT_EQ(out.Handlers.size(), 3u);
        ASSERT_GE(out.Handlers.size(), 2u);
        EXPECT_EQ(out.Handlers[1], &Probe);
        EXPECT_FALSE(gAreaOpenAtProbe);
    }
}

// The DESC text of a record file: the 12th item of its list, a double-quoted scalar that
// may be folded over several lines.
std::string MemoOfRecordFile(const std::filesystem::path& path) {
    // An unquoted item is returned as it stands; a quoted one is collected across lines until a
    // quote that is not escaped.
    std::ifstream in(path);
    std::string line;
    std::string quoted;
    int item = 0;
    bool inside = false;
    while (std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        if (!inside) {
            if (line.compare(start, 2, "- ") != 0) continue;
            if (++item != 12) continue;
            line = line.substr(start + 2);
            if (line.empty() || line[0] != '"') return line;
            line.erase(0, 1);
            inside = true;
        } else {
            // A fold stands for one blank, and the indentation of the continued line is dropped.
            quoted += ' '; // a folded line break
            line = line.substr(start);
        }
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') return quoted;
            if (line[i] != '\\' || i + 1 == line.size()) {
                quoted += line[i];
                continue;
            }
            const char e = line[++i];
            // Any other escaped character stands for itself, so an escaped quote or backslash
            // enters the text and does not end it.
            quoted += e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
    }
    return quoted;
}

// The loaded memo as text: wrapped lines joined again, hard line ends as CR LF.
std::string LoadedMemoText() {
    std::string text;
    for (std::uint16_t n = 1; n <= AreaMemoLineCount(); ++n) {
        text += AreaMemoLine(n);
        // LineTag belongs to the line fetched last, so it is read after AreaMemoLine; a line with
        // another tag joins the next without a break.
        if (AreaTable(CurrentArea)->Memo->LineTag == 13) text += "\r\n";
    }
    // The last line is tagged 13 even when the memo has no line end there, so the one added for it
    // is taken off.
    if (text.ends_with("\r\n")) text.resize(text.size() - 2);
    return text;
}

TEST_F(WorkAreaTest, RealDbase3TableWithMemos) {
    const std::filesystem::path real = MERK_REAL_FIXTURES;
    if (!std::filesystem::exists(real / "dbase_83.dbt")) FAIL() << "no fixtures";
    AreaUse((real / "dbase_83").string());
    AreaSetMemoWidth(78);
    std::int32_t records = 0;
    int memos = 0;
    for (AreaGoTop(); !AreaEof(); AreaSkip(1)) {
        ++records;
        AreaLoadMemo("DESC");
        if (AreaMemoLineCount() > 0) ++memos;
        // A line may exceed the width of 78 by the one blank at its break.
        for (std::uint16_t n = 1; n <= AreaMemoLineCount(); ++n)
            EXPECT_LE(AreaMemoLine(n).size(), 79u);
        if (AreaRecNo() == 1 || AreaRecNo() == 10) {
            // The record files count from 0, so record 10 belongs to dbase_83_record_9.yml.
            const auto file =
                real / ("dbase_83_record_" + std::to_string(AreaRecNo() - 1) + ".yml");
            EXPECT_EQ(LoadedMemoText(), MemoOfRecordFile(file)) << "record " << AreaRecNo();
        }
    }
    EXPECT_EQ(records, 67);
    EXPECT_EQ(memos, 67);
    // The last memo lies in the partial last block of the file.
    AreaSkip(-1);
    AreaLoadMemo("DESC");
    EXPECT_GT(AreaMemoLineCount(), 0);
}

TEST_F(WorkAreaTest, RealDbase3TableWithoutMemos) {
    const std::filesystem::path real = MERK_REAL_FIXTURES;
    if (!std::filesystem::exists(real / "dbase_03.dbf")) FAIL() << "no fixtures";
    AreaUse((real / "dbase_03").string());
    std::int32_t records = 0;
    for (AreaGoTop(); !AreaEof(); AreaSkip(1))
        ++records;
    EXPECT_GT(records, 0);
    // The table is open, so the error is 1004 for the absent memo and not 1008 for an empty area.
    EXPECT_RUN_ERROR(AreaMemoLineCount(), 1004);
}

} // namespace
} // namespace merk::test
