// DBF table: header checks, record count, moves, writes, appends and region locks.
#include "damaged_tables.h"
#include "dbase/dbf_table.h"
#include "platform/little_endian.h"
#include "run_outcome.h"
#include "table_fixture.h"
#include "tablegen/table_gen.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace merk {
namespace {

using tablegen::TGenTable;
using test::gErrors;
using test::TErrorList;
using Bytes = std::vector<std::uint8_t>;

using test::kSmallHeaderLen;
using test::kSmallRecordLen;
using test::kSmallRecords;
using test::SmallTable;

// A table that records its errors instead of ending the program.
struct TRecTable : TDbfTable {
    // With this handler a constructor that fails returns as well, and leaves an object in state
    // tsFailed that the tests can go on using.
    explicit TRecTable(const std::string& name) : TDbfTable(name, test::RecordError) {}
};

// The day as the header stores it, in three bytes: years since 1900, month from 1, day. The year
// 2025 is 125. tm_mon counts from 0, hence the added 1.
Bytes Today() {
    const std::time_t now = std::time(nullptr);
    const std::tm* t = std::localtime(&now);
    return {static_cast<std::uint8_t>(t->tm_year), static_cast<std::uint8_t>(t->tm_mon + 1),
            static_cast<std::uint8_t>(t->tm_mday)};
}

// The header's date of the last update is a day from `before` (taken before the write) to
// today: a run over midnight passes too.
::testing::AssertionResult DatedToday(const Bytes& file, const Bytes& before) {
    // The date lies in bytes 1 to 3, right after the version byte.
    const Bytes date(file.begin() + 1, file.begin() + 4);
    if (date == before || date == Today()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "dated " << int{date[0]} << "-" << int{date[1]} << "-" << int{date[2]};
}

// The header's record count is a little-endian number in bytes 4 to 7. Tests use it to see what
// was written, as the table takes its own count from the file size.
std::uint32_t HeaderCount(const Bytes& b) {
    return GetLE32(&b[4]);
}

class DbfTable : public ::testing::Test {
  protected:
    void SetUp() override { gErrors.clear(); }

    // Writes `bytes` as NAME.DBF and returns the name to open it by.
    std::string Put(const Bytes& bytes, const std::string& name = "T") {
        test::WriteBytes(Dir.Path(name + ".DBF"), bytes);
        return Dir.Path(name);
    }
    std::string PutSmall() { return Put(tablegen::BuildDbf(SmallTable(), kSmallRecords)); }
    Bytes File(const std::string& name = "T") { return test::ReadBytes(Dir.Path(name + ".DBF")); }

    test::TScratchDir Dir;
};

TEST_F(DbfTable, OpensTheNameWithDbfAppended) {
    Put(tablegen::BuildDbf(SmallTable(), kSmallRecords), "ORVALO");
    TRecTable t(Dir.Path("ORVALO"));
    EXPECT_TRUE(gErrors.empty());
    EXPECT_EQ(t.FileName, Dir.Path("ORVALO.DBF"));
    EXPECT_EQ(t.State, tsClosed);
    // The constructor opens the file to read the header and closes it again; Open must be called
    // before records are read.
    EXPECT_FALSE(t.FileVar.IsOpen()); // closed again after reading the header
    EXPECT_EQ(t.RecCount, 3);
    EXPECT_EQ(t.FieldCount, 5);
    EXPECT_EQ(t.HeaderLen, kSmallHeaderLen);
    EXPECT_EQ(t.RecordLen, kSmallRecordLen);
    EXPECT_EQ(t.RecNo, 0);
    EXPECT_EQ(t.RecBuf[kSmallRecordLen], kEndMark);

    // With the file renamed to lower case the same upper-case name still finds it.
    std::filesystem::rename(Dir.Path("ORVALO.DBF"), Dir.Path("orvalo.dbf"));
    TRecTable lower(Dir.Path("ORVALO"));
    EXPECT_TRUE(gErrors.empty());
    EXPECT_EQ(lower.State, tsClosed);

    // The extension is added even to a name that has one, so this file does not exist and the
    // error is 2. The failed table has neither a record buffer nor fields.
    TRecTable twice(Dir.Path("orvalo.dbf")); // looks for orvalo.dbf.DBF
    EXPECT_EQ(gErrors, (TErrorList{{2, 1204}}));
    EXPECT_EQ(twice.State, tsFailed);
    EXPECT_EQ(twice.RecBuf, nullptr);
    EXPECT_EQ(twice.Fields, nullptr);
    EXPECT_RUN_ERROR(TDbfTable missing(Dir.Path("none")), 2);
}

// Four version bytes are accepted, three of them with a memo. No memo file is written here and the
// tables still open without an error, so the constructor does not demand one.
TEST_F(DbfTable, VersionByteDecidesMemoOrRefusal) {
    struct Case {
        std::uint8_t Version;
        bool Accepted;
        bool HasMemo;
    } cases[] = {{0x03, true, false}, {0x83, true, true},   {0x8B, true, true},
                 {0xF5, true, true},  {0x30, false, false}, {0x00, false, false}};
    for (const Case& c : cases) {
        gErrors.clear();
        TRecTable t(Put(tablegen::BuildDbf(SmallTable(c.Version), kSmallRecords)));
        SCOPED_TRACE(c.Version);
        EXPECT_EQ(t.HasMemo, c.HasMemo);
        if (c.Accepted) {
            EXPECT_TRUE(gErrors.empty());
            EXPECT_EQ(t.Version, c.Version);
        } else {
            EXPECT_EQ(gErrors, (TErrorList{{1001, 1204}}));
            // A refused version is not kept in the object; Version stays 0.
            EXPECT_EQ(t.Version, 0);
            EXPECT_EQ(t.FieldCount, 0);
        }
    }
}

TEST_F(DbfTable, DamagedHeaderIsRefusedAndNeverUsed) {
    for (const test::TDamagedHeaderCase& c : test::kDamagedHeaderCases) {
        SCOPED_TRACE(c.What);
        Bytes bytes = tablegen::BuildDbf(SmallTable(), kSmallRecords);
        // Each case damages a good table in its own way and names the error code expected for it.
        c.Damage(bytes);
        const std::string name = Put(bytes);
        gErrors.clear();
        TRecTable t(name);
        EXPECT_EQ(gErrors, (TErrorList{{c.Code, 1204}}));
        EXPECT_EQ(t.State, tsFailed);
        EXPECT_EQ(t.FieldCount, 0);
        EXPECT_EQ(t.RecBuf, nullptr);
        // The object stays usable as an empty table.
        t.Open();
        // From here each call must do nothing on the failed table. The moves set both flags, the
        // reads give empty texts, and no write reaches the file.
        t.GoTo(mvFirst);
        EXPECT_TRUE(t.Eof && t.Bof);
        t.GoTo(1);
        t.AppendRecord();
        t.WriteRecord(1);
        t.DeleteRecord();
        t.BlankRecord();
        EXPECT_EQ(t.GetString("NAME"), "");
        EXPECT_EQ(t.GetStringNo(1), "");
        t.Close();
        EXPECT_EQ(t.State, tsFailed);
        // Still the constructor's error alone: the calls on the failed table report nothing
        // further.
        EXPECT_EQ(gErrors.size(), 1u);
        EXPECT_EQ(File(), bytes);

        EXPECT_RUN_ERROR(TDbfTable plain(name), c.Code);
    }
}

TEST_F(DbfTable, RefusalNamesTheFileForTheErrorReport) {
    Bytes bytes = tablegen::BuildDbf(SmallTable(), kSmallRecords);
    // Bytes 10 and 11 hold the record length. A zero there would leave the size of the file
    // nothing to be divided by.
    PutLE16(&bytes[10], 0);
    const std::string name = Put(bytes, "DBF001");
    EXPECT_RUN_ERROR(TDbfTable t(name), 1007);
    EXPECT_EQ(RunErrorDetail(), "DBF001.DBF: damaged table header: record length 0");
    ClearRunErrorDetail();
}

TEST_F(DbfTable, RecordCountComesFromTheFileSize) {
    std::vector<tablegen::TGenRecord> twelve(12, {"x"});
    Bytes bytes = tablegen::BuildDbf(SmallTable(), twelve);
    // The header now says 10 while the file holds twelve records, and the size wins.
    bytes[4] = 10; // the header's count is never read
    EXPECT_EQ(TRecTable(Put(bytes)).RecCount, 12);
    // With or without the end mark the count is 3, because its one byte is less than a record and
    // drops out of the division.
    EXPECT_EQ(TRecTable(Put(tablegen::BuildDbf(SmallTable(), kSmallRecords, true))).RecCount, 3);
    EXPECT_EQ(TRecTable(Put(tablegen::BuildDbf(SmallTable(), kSmallRecords, false))).RecCount, 3);
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(DbfTable, FieldsLieInTheRecordBufferInOrder) {
    TGenTable t;
    t.Fields = {{"A", 'C', 10, 0}, {"B", 'N', 8, 2}, {"C", 'L', 1, 0}};
    TRecTable table(Put(tablegen::BuildDbf(t, {})));
    ASSERT_EQ(table.RecordLen, 20);
    ASSERT_EQ(table.FieldCount, 3);
    // Byte 0 is the deletion flag, so A starts at 1, B at 1 + 10 = 11 and C at 11 + 8 = 19. C's
    // single byte ends the record at 20.
    const int offsets[] = {1, 11, 19};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(table.Fields[i].Data, table.RecBuf.get() + offsets[i]);
        EXPECT_EQ(table.Fields[i].Number, i + 1);
    }
    EXPECT_EQ(table.Fields[1].Decimals, 2);
}

TEST_F(DbfTable, MovesByCodeAndRecordNumber) {
    Bytes bytes = tablegen::BuildDbf(SmallTable(), kSmallRecords);
    // The deletion flag is the first byte of a record, and record 2 starts one record length after
    // the header.
    bytes[kSmallHeaderLen + kSmallRecordLen] = '*'; // record 2 deleted
    TRecTable t(Put(bytes));
    t.Open();
    t.GoTo(mvPrev); // no current record: nothing before it
    EXPECT_TRUE(t.Bof);
    EXPECT_FALSE(t.Eof);
    EXPECT_EQ(t.RecNo, 0);

    t.GoTo(mvFirst);
    EXPECT_EQ(t.RecNo, 1);
    EXPECT_EQ(t.GetString("NAME"), "Alpha     ");
    EXPECT_FALSE(t.Deleted);
    t.GoTo(mvNext);
    EXPECT_EQ(t.RecNo, 2);
    EXPECT_TRUE(t.Deleted); // deleted records are made current like all others
    t.GoTo(mvNext);
    EXPECT_EQ(t.RecNo, 3);
    // A move past either end sets the flag and keeps the current record, so RecNo stays at 3.
    t.GoTo(mvNext);
    EXPECT_TRUE(t.Eof);
    EXPECT_FALSE(t.Bof);
    EXPECT_EQ(t.RecNo, 3);

    t.GoTo(1);
    t.GoTo(mvPrev);
    EXPECT_TRUE(t.Bof);
    EXPECT_EQ(t.RecNo, 1);
    t.GoTo(mvLast);
    EXPECT_EQ(t.RecNo, 3);
    EXPECT_EQ(t.GetString("NAME"), "Gamma     ");
    t.GoTo(mvPrev);
    EXPECT_EQ(t.RecNo, 2);

    // Record 8 of 3: Eof is set, and both RecNo and the buffer stay with record 2.
    t.GoTo(t.RecCount + 5);
    EXPECT_TRUE(t.Eof);
    EXPECT_EQ(t.RecNo, 2);
    EXPECT_EQ(t.GetString("NAME"), "Beta      "); // nothing was read
    EXPECT_TRUE(gErrors.empty());

    // Set by hand to show that a refused number clears the flags too, although it moves nowhere.
    t.Eof = true;
    t.GoTo(0);
    t.GoTo(-5); // not a move code
    EXPECT_EQ(gErrors, (TErrorList{{1002, 1207}, {1002, 1207}}));
    EXPECT_FALSE(t.Eof || t.Bof);
    EXPECT_EQ(t.RecNo, 2);
    // The constructor adds the extension itself, so the four characters of ".DBF" are cut off the
    // file name first.
    EXPECT_RUN_ERROR(TDbfTable(t.FileName.substr(0, t.FileName.size() - 4)).GoTo(0), 1002);
}

TEST_F(DbfTable, EmptyTableSetsBothFlags) {
    TRecTable t(Put(tablegen::BuildDbf(SmallTable(), {})));
    t.Open();
    // On an empty table even record number 1 sets both flags; in a table with records a number
    // past the end sets Eof alone.
    for (std::int32_t n : {mvFirst, mvLast, mvNext, 1}) {
        t.GoTo(n);
        EXPECT_TRUE(t.Eof && t.Bof) << n;
        EXPECT_EQ(t.RecNo, 0);
    }
}

TEST_F(DbfTable, RecountsWhenAnotherProgramAppends) {
    const std::string name = PutSmall();
    TRecTable t(name);
    t.Open();
    Bytes bytes = File();
    // The end mark has to go before the record is added and come back after it, or the new record
    // would start one byte late.
    bytes.pop_back();
    tablegen::AppendRecordBytes(bytes, SmallTable(), {"Delta"});
    bytes.push_back(kEndMark);
    test::WriteBytes(Dir.Path("T.DBF"), bytes);
    // The table still counts 3 records. A number past that makes it look at the file size again
    // before it gives up.
    t.GoTo(4);
    EXPECT_EQ(t.RecNo, 4);
    EXPECT_EQ(t.RecCount, 4);
    EXPECT_EQ(t.GetString("NAME"), "Delta     ");
}

TEST_F(DbfTable, NothingAfterTheEndMarkIsARecord) {
    Bytes bytes = tablegen::BuildDbf(SmallTable(), kSmallRecords);
    // The size now allows for two more records: the end mark and the padding are two record
    // lengths plus 4 bytes, so RecCount is 5. Record 4 would start with the end mark, and there
    // the walk stops after 3.
    bytes.insert(bytes.end(), 2 * kSmallRecordLen + 3, ' '); // padding that looks like records
    TRecTable t(Put(bytes));
    t.Open();
    EXPECT_EQ(t.RecCount, 5);
    int seen = 0;
    for (t.GoTo(mvFirst); !t.Eof; t.GoTo(mvNext))
        ++seen;
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(t.RecNo, 3);
    // Going straight to a number within RecCount finds the end mark as well, and record 3 stays
    // current.
    t.GoTo(4);
    EXPECT_TRUE(t.Eof);
    EXPECT_EQ(t.RecNo, 3);
}

// Move codes and record numbers share one parameter. The table is longer than 16 bits can count,
// and the numbers 65532 to 65535, which in 16 bits look like -4 to -1, must still be records.
TEST_F(DbfTable, EveryPositiveNumberIsARecordNumber) {
    TGenTable small;
    small.Fields = {{"C", 'C', 1, 0}};
    constexpr int kCount = 65540;
    std::vector<tablegen::TGenRecord> records;
    for (int i = 0; i < kCount; ++i)
        records.push_back({std::string(1, char('A' + i % 26))});
    TRecTable t(Put(tablegen::BuildDbf(small, records)));
    t.Open();
    int seen = 0;
    bool inOrder = true;
    for (t.GoTo(mvFirst); !t.Eof; t.GoTo(mvNext)) {
        ++seen;
        // Record n holds the letter at (n - 1) % 26, so record 65532 holds L: 65531 % 26 is 11.
        // This proves that the right record was read, not merely that RecNo moved.
        inOrder = inOrder && t.RecNo == seen && t.GetStringNo(1)[0] == char('A' + (seen - 1) % 26);
    }
    EXPECT_EQ(seen, kCount);
    EXPECT_TRUE(inOrder);
    for (std::int32_t n : {65532, 65533, 65534, 65535}) {
        t.GoTo(n);
        EXPECT_EQ(t.RecNo, n);
        EXPECT_EQ(t.GetStringNo(1)[0], char('A' + (n - 1) % 26));
    }
}

TEST_F(DbfTable, TablesLargerThan2GiBAreReadAtTheRightOffsets) {
    TGenTable wide;
    wide.Fields = {{"TEXT", 'C', 99, 0}};
    constexpr std::int64_t kRecords = 50'000'000; // 5 GB, sparse
    constexpr std::int64_t kHeaderLen = 32 + 32 + 1;
    const std::string path = Dir.Path("BIG.DBF");
    test::WriteBytes(path, tablegen::HeaderBytes(wide, 0));
    // The file is stretched without writing its records, which then read as zeros. The added 1 is
    // the place of the end mark.
    std::filesystem::resize_file(path, kHeaderLen + kRecords * 100 + 1);
    // Record 25,000,000 starts at byte 2,499,999,965, past 2^31, and record 45,000,000 at
    // 4,499,999,965, past 2^32. An offset held in 32 bits would go wrong at one or the other.
    auto offset = [](std::int64_t n) { return kHeaderLen + (n - 1) * 100; };
    auto put = [&](std::int64_t n, const std::string& text) {
        // Opened for reading as well as writing, since writing alone would empty the file.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(offset(n));
        f << ' ' << text;
    };
    auto at = [&](std::int64_t pos, std::size_t len) {
        std::ifstream f(path, std::ios::binary);
        f.seekg(pos);
        std::string s(len, '\0');
        f.read(s.data(), static_cast<std::streamsize>(len));
        return s;
    };
    put(25'000'000, "past 2 GiB");
    put(45'000'000, "past 4 GiB");
    put(kRecords, "last");

    TRecTable t(Dir.Path("BIG"));
    EXPECT_EQ(t.RecCount, kRecords);
    t.Open();
    t.GoTo(25'000'000);
    EXPECT_EQ(t.GetString("TEXT").substr(0, 10), "past 2 GiB");
    t.GoTo(45'000'000);
    EXPECT_EQ(t.GetString("TEXT").substr(0, 10), "past 4 GiB");
    t.GoTo(mvLast);
    EXPECT_EQ(t.RecNo, kRecords);
    EXPECT_EQ(t.GetString("TEXT").substr(0, 4), "last");

    t.GoTo(45'000'001);
    t.PutString("TEXT", "written");
    t.WriteCurrent();
    // The added 1 steps over the deletion flag to the text.
    EXPECT_EQ(at(offset(45'000'001) + 1, 7), "written");
    t.PutString("TEXT", "appended");
    t.AppendRecord();
    EXPECT_EQ(t.RecNo, kRecords + 1);
    EXPECT_EQ(at(offset(kRecords + 1) + 1, 8), "appended");
    // The file ends one byte after the place where the next record would start, and that byte is
    // the end mark.
    EXPECT_EQ(std::filesystem::file_size(path), offset(kRecords + 2) + 1);
    EXPECT_EQ(at(offset(kRecords + 2), 1), "\x1A");
    t.Close();
    const std::string header = at(0, 8);
    EXPECT_EQ(HeaderCount(Bytes(header.begin(), header.end())), kRecords + 1);
    EXPECT_TRUE(gErrors.empty());
}

// A file that holds more records than a record number counts is a damaged table, whether it
// is that large when opened or grows past the limit later (the record after the last could
// not be numbered).
TEST_F(DbfTable, MoreRecordsThanARecordNumberHoldsIs1007) {
    // One character and the deletion flag make 2 bytes, the shortest record that has a field,
    // which keeps the file near 4 GiB. The end mark is left out, so the sizes below are exact.
    TGenTable tiny;
    tiny.Fields = {{"C", 'C', 1, 0}}; // records of 2 bytes, a header of 65
    constexpr std::int64_t kMax = 2147483647;
    const std::string path = Dir.Path("HUGE.DBF");
    const std::string detail =
        "HUGE.DBF: 2147483648 records do not fit a record number (at most 2147483647)";
    struct TCase {
        const char* What;
        std::int64_t AtOpen; // records when opened
        std::int64_t Later;  // records when it counts again (mvLast), 0: not grown
        TErrorList Errors;
    };
    // The code is the same in both failing cases; the second number tells whether the constructor
    // (1204) or a move (1207) found it.
    const TCase cases[] = {
        {"the most a record number holds", kMax, 0, {}},
        {"one more at the open", kMax + 1, 0, {{1007, 1204}}},
        {"one more when it counts again", 10, kMax + 1, {{1007, 1207}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Writing the header anew cuts the file back to its 65 bytes before each case.
        test::WriteBytes(path, tablegen::HeaderBytes(tiny, 0));
        std::filesystem::resize_file(path, 65 + c.AtOpen * 2);
        gErrors.clear();
        TRecTable t(Dir.Path("HUGE"));
        t.Open();
        if (c.Later > 0) {
            // The file grows while the table is open with its count of 10. The move to the last
            // record counts again and finds one record too many.
            std::filesystem::resize_file(path, 65 + c.Later * 2);
            t.GoTo(mvLast);
            EXPECT_TRUE(t.Eof);
        }
        EXPECT_EQ(gErrors, c.Errors);
        // A count that does not fit is dropped, not cut to the limit: the table then has no
        // records.
        EXPECT_EQ(t.RecCount, c.Errors.empty() ? kMax : 0);
        t.Close();
    }
    // The last case has left the file one record too long, so the default handler ends the program
    // in the constructor.
    auto out = test::RunAsProgram([&] { TDbfTable plain(Dir.Path("HUGE")); });
    EXPECT_EQ(out.Code, 1007);
    EXPECT_EQ(out.Detail, detail);
}

TEST_F(DbfTable, WritesRecordsAndRewritesTheHeaderOnClose) {
    const Bytes original = tablegen::BuildDbf(SmallTable(), kSmallRecords);
    const std::string name = Put(original);
    {
        // Closing a table that is not open, then opening, reading and closing it, must leave the
        // file as it was, its date included.
        TRecTable t(name);
        t.Close();
        t.Open();
        t.GoTo(mvFirst);
        t.GoTo(mvNext);
        t.Close();
    }
    EXPECT_EQ(File(), original); // reading changes no byte

    const Bytes day = Today();
    TRecTable t(name);
    t.Open();
    t.GoTo(2);
    t.PutString("NAME", "Bravo");
    t.WriteCurrent();
    // This state is what makes Close rewrite the header; a table that was merely read stays
    // tsOpen.
    EXPECT_EQ(t.State, tsChanged);
    t.GoTo(3);
    t.DeleteRecord();
    t.Close();
    EXPECT_EQ(t.State, tsClosed);
    const Bytes after = File();
    ASSERT_EQ(after.size(), original.size());
    // The ten bytes of NAME in record 2, after its deletion flag. The store has padded "Bravo"
    // with blanks.
    EXPECT_EQ(std::string(after.begin() + kSmallHeaderLen + kSmallRecordLen + 1,
                          after.begin() + kSmallHeaderLen + kSmallRecordLen + 11),
              "Bravo     ");
    EXPECT_EQ(after[kSmallHeaderLen + 2 * kSmallRecordLen], '*');
    EXPECT_TRUE(DatedToday(after, day));
    EXPECT_EQ(HeaderCount(after), 3u);
    // A rewrite touches the first 8 bytes at most, the version, date and count; the lengths and
    // field descriptors after them stay as they were.
    EXPECT_TRUE(
        std::equal(after.begin() + 8, after.begin() + kSmallHeaderLen, original.begin() + 8));

    t.Open();
    t.GoTo(3);
    EXPECT_TRUE(t.Deleted);
    // Deleting and recalling change the flag byte alone, so the record is there to be taken back.
    t.RecallRecord();
    EXPECT_FALSE(t.Deleted);
    t.Close();
    EXPECT_EQ(File()[kSmallHeaderLen + 2 * kSmallRecordLen], ' ');
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(DbfTable, AppendsOverTheEndMark) {
    const Bytes day = Today();
    TRecTable t(PutSmall());
    t.Open();
    t.BlankRecord();
    t.PutString("NAME", "Delta");
    t.AppendRecord();
    EXPECT_EQ(t.RecNo, 4);
    EXPECT_EQ(t.RecCount, 4);
    // An append writes the header's date and count at once, as the bytes read below show before
    // any Close, so nothing is left for Close to write.
    EXPECT_EQ(t.State, tsOpen);
    Bytes bytes = File();
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kSmallHeaderLen + 4 * kSmallRecordLen + 1));
    EXPECT_EQ(bytes.back(), kEndMark);
    EXPECT_EQ(bytes[kSmallHeaderLen + 3 * kSmallRecordLen], ' '); // a blank deletion flag
    EXPECT_EQ(HeaderCount(bytes), 4u);
    EXPECT_TRUE(DatedToday(bytes, day));

    // A number outside 1 to RecCount appends. After the 0 the table has 5 records, so the next
    // call asks for 6 and appends again.
    t.WriteRecord(0); // out of range: appended
    t.WriteRecord(t.RecCount + 1);
    EXPECT_EQ(t.RecCount, 6);
    t.Close();

    TRecTable fresh(Dir.Path("T"));
    fresh.Open();
    fresh.BlankRecord();
    // RecNo is 0 in a table just opened. The blank buffer is then added as record 7 with its flag
    // set.
    fresh.DeleteRecord(); // no current record: appends a deleted record
    EXPECT_EQ(fresh.RecNo, 7);
    fresh.GoTo(7);
    EXPECT_TRUE(fresh.Deleted);
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(DbfTable, AppendOverwritesAPartialTail) {
    Bytes bytes = tablegen::BuildDbf(SmallTable(), kSmallRecords, false);
    // Five bytes are less than a record, so the count is still 3 and the new record belongs where
    // they begin.
    bytes.insert(bytes.end(), {'x', 'x', 'x', 'x', 'x'});
    TRecTable t(Put(bytes));
    t.Open();
    // The buffer holds record 1 when it is appended, so the new record is a copy of it and its
    // name starts with the A of "Alpha".
    t.GoTo(1);
    t.AppendRecord();
    const Bytes after = File();
    ASSERT_EQ(after.size(), static_cast<std::size_t>(kSmallHeaderLen + 4 * kSmallRecordLen + 1));
    EXPECT_EQ(after[kSmallHeaderLen + 3 * kSmallRecordLen + 1], 'A');
    EXPECT_EQ(after.back(), kEndMark);
}

TEST_F(DbfTable, AppendToAFileEndingInItsHeader) {
    Bytes bytes = tablegen::BuildDbf(SmallTable(), {}, false);
    // The file is now one byte shorter than the header length it states. The first record must
    // still start at that length, not at the end of the file.
    bytes.pop_back(); // not even the header's last byte
    TRecTable t(Put(bytes));
    t.Open();
    t.BlankRecord();
    t.PutString("NAME", "First");
    t.AppendRecord();
    t.GoTo(1);
    EXPECT_EQ(t.GetString("NAME"), "First     ");
    EXPECT_EQ(File().size(), static_cast<std::size_t>(kSmallHeaderLen + kSmallRecordLen + 1));
}

TEST_F(DbfTable, WritesWaitForNoLockAndGiveUpWithError5) {
    const std::string path = Dir.Path("T.DBF");
    const std::string name = PutSmall();
    const Bytes original = File();
    TRecTable t(name);
    t.Open();
    t.GoTo(1);
    {
        // A record's lock is set at LockBase plus its offset in the file, not on its bytes. The
        // peer holds the first byte of record 2's region.
        test::TLockPeer peer(path, LockBase + kSmallHeaderLen + kSmallRecordLen, 1);
        ASSERT_EQ(peer.Code, 0);
        t.WriteRecord(2);
        EXPECT_EQ(t.RecNo, 1);
        // This write goes through and marks the table changed, so the Close below has a header to
        // write.
        t.WriteRecord(1); // another record is free
    }
    {
        // This byte lies inside the region of the record to be appended, so the append is given up
        // and the file does not grow.
        test::TLockPeer peer(path, LockBase + static_cast<std::int64_t>(original.size()), 1);
        t.AppendRecord();
    }
    {
        // The header is locked on its own first 8 bytes, without LockBase.
        test::TLockPeer peer(path, 0, 8);
        t.Close(); // the header is locked
    }
    // One error for each of the three refused writes, in order: the record, the append and the
    // header. Code 5 is the same for all, and the second number tells them apart.
    EXPECT_EQ(gErrors, (TErrorList{{5, 1202}, {5, 1206}, {5, 1201}}));
    const Bytes after = File();
    EXPECT_EQ(after.size(), original.size());
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 8, original.begin()));
}

TEST_F(DbfTable, LockTableCoversEveryRecordAndNests) {
    const std::string path = Dir.Path("T.DBF");
    TRecTable t(PutSmall());
    t.Open();
    t.GoTo(2);
    ASSERT_TRUE(t.LockTable());
    EXPECT_TRUE(t.FileLocked);
    EXPECT_EQ(test::LockElsewhere(path, LockBase + kSmallHeaderLen, 1), 33);
    // 3 GiB past LockBase lies far behind this small file. The table lock covers the places of
    // records still to come, so it keeps appends out too.
    EXPECT_EQ(test::LockElsewhere(path, LockBase + (std::int64_t{3} << 30), 1), 33);
    EXPECT_TRUE(t.LockRecord()); // no region of its own under the table lock
    EXPECT_EQ(t.LockCount, 2);
    // The write takes a lock and releases it again; under the table lock that raises and lowers
    // the count and must leave it at 2.
    t.WriteCurrent();
    EXPECT_TRUE(t.FileLocked);
    EXPECT_EQ(t.LockCount, 2);
    // Each lock needs its own release. The first lowers the count from 2 to 1, and the region is
    // freed by the second.
    t.ReleaseLock();
    EXPECT_TRUE(t.Locked);
    t.ReleaseLock();
    EXPECT_FALSE(t.Locked);
    EXPECT_FALSE(t.FileLocked);
    EXPECT_EQ(t.LockCount, 0);
    EXPECT_EQ(test::LockElsewhere(path, LockBase + kSmallHeaderLen, 1), 0);

    EXPECT_TRUE(t.LockRecord());
    EXPECT_TRUE(t.LockRecord()); // the same region again
    EXPECT_EQ(t.LockCount, 2);
    t.GoTo(3);
    // Record 2 is still locked, so a lock on record 3 is refused with false and no error, and the
    // lock already held stays as it is.
    EXPECT_FALSE(t.LockRecord()); // one region at a time
    EXPECT_EQ(test::LockElsewhere(path, LockBase + kSmallHeaderLen + kSmallRecordLen, 1), 33);
    t.ReleaseLock();
    t.ReleaseLock();
    EXPECT_FALSE(t.Locked);
    EXPECT_TRUE(gErrors.empty());
}

// The table goes out of scope without a Close. The header must get its date and count all the
// same, or the change would be in the records alone.
TEST_F(DbfTable, DestructorStillRewritesAChangedHeader) {
    const std::string name = PutSmall();
    const Bytes day = Today();
    {
        TRecTable t(name);
        t.Open();
        t.GoTo(1);
        t.WriteCurrent();
    }
    const Bytes after = File();
    EXPECT_TRUE(DatedToday(after, day));
    EXPECT_EQ(HeaderCount(after), 3u);
}

} // namespace
} // namespace merk
