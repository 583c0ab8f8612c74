// The check of a table: its lines for damaged tables, and its agreement with the conversion on
// every damaged table of the tests.
#include "all_damaged_tables.h"
#include "conversion_fixture.h"
#include "damaged_tables.h"
#include "extract/converters.h"
#include "extract/table_check.h"
#include "platform/little_endian.h"
#include "run_outcome.h"
#include "tablegen/table_gen.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace merk {
namespace {

namespace fs = std::filesystem;
using tablegen::TGenRecord;
using tablegen::TGenTable;
using test::AllDamagedTables;
using test::Text;
using test::TTableFiles;

struct TLines final : TCheckReport {
    void Line(std::string_view text) override { All.emplace_back(text); }
    std::vector<std::string> All;
};

class TableCheck : public test::TConversionTest {
  protected:
    TableCheck() : TConversionTest("merk_check") {}

    std::string Write(const TTableFiles& t, const std::string& name = "DBF001") {
        const fs::path base = root_ / "shop" / name;
        fs::create_directories(base.parent_path());
        fs::remove(base.string() + ".DBT");
        tablegen::WriteFile(base.string() + ".DBF", t.Dbf);
        if (t.Dbt != "-")
            tablegen::WriteFile(base.string() + ".DBT", test::TBytes(t.Dbt.begin(), t.Dbt.end()));
        return base.string() + ".DBF";
    }

    test::TRunOutcome Convert(const std::string& path, bool orvalo) {
        return test::RunAsProgram([&] { orvalo ? ExtractOrvalo(path) : ExtractMerkato(path); },
                                  [] { InitWorkAreas(); });
    }

    TLines Check(const std::string& path, bool orvalo, TCheckCounts* counts = nullptr) {
        TLines lines;
        TCheckCounts got;
        const auto out = test::RunAsProgram(
            [&] { got = orvalo ? CheckOrvalo(path, lines) : CheckMerkato(path, lines); },
            [] { InitWorkAreas(); });
        EXPECT_FALSE(out.Ended) << out.Code << " " << out.Detail;
        if (counts) *counts = got;
        return lines;
    }
};

// The first line of an error, or "".
std::string FirstError(const TLines& lines) {
    for (const std::string& l : lines.All)
        if (l.find("(run-time error ") != std::string::npos) return l;
    return {};
}

// For every damaged table, with either converter: the check finds an error exactly when the
// conversion fails, and its first error has the conversion's code, file, record, block and
// what of the detail line.
TEST_F(TableCheck, AgreesWithTheConversionOnEveryDamagedTable) {
    const std::regex detailForm(
        "([^:]+): (?:(record \\d+)(?:, (block \\d+))?: |(block \\d+): )?(.*)");
    for (const TTableFiles& t : AllDamagedTables()) {
        for (bool orvalo : {false, true}) {
            SCOPED_TRACE(t.Name + (orvalo ? " (Orvalo)" : " (Merkato)"));
            const std::string path = Write(t, orvalo ? "ORVALO" : "DBF001");
            const test::TRunOutcome conv = Convert(path, orvalo);
            TCheckCounts counts;
            const TLines lines = Check(path, orvalo, &counts);
            ASSERT_FALSE(lines.All.empty());
            EXPECT_EQ(counts.Errors > 0, conv.Ended) << conv.Detail << "\n" << lines.All[0];
            if (!conv.Ended) continue;
            const std::string first = FirstError(lines);
            EXPECT_NE(first.find("(run-time error " + std::to_string(conv.Code) + ")"),
                      std::string::npos)
                << first << "\n"
                << conv.Detail;
            std::smatch m;
            ASSERT_TRUE(std::regex_match(conv.Detail, m, detailForm)) << conv.Detail;
            const std::string file = m[1];
            EXPECT_EQ(first.find("/" + file + ": "), first.find(": ") - file.size() - 1) << first;
            for (int part : {2, 3, 4, 5}) {
                if (!m[part].matched) continue;
                EXPECT_NE(first.find(m[part].str()), std::string::npos) << first << "\n"
                                                                        << conv.Detail;
            }
        }
    }
}

// The walk's large damaged tables: the first error is the conversion's, at the same record.
TEST_F(TableCheck, AgreesOnDamageInTheMiddleOfABatch) {
    for (const test::TBatchDamageCase& c : test::BatchDamageCases()) {
        SCOPED_TRACE(c.Name);
        fs::create_directories(root_ / "shop");
        const std::string path = c.Write((root_ / "shop").string());
        const test::TRunOutcome conv = Convert(path, c.Orvalo);
        TCheckCounts counts;
        const TLines lines = Check(path, c.Orvalo, &counts);
        EXPECT_TRUE(conv.Ended);
        const std::string first = FirstError(lines);
        EXPECT_NE(first.find(": record " + std::to_string(c.Record) + (c.Orvalo ? ":" : ",")),
                  std::string::npos)
            << first;
        EXPECT_NE(first.find("(run-time error " + std::to_string(c.Code) + ")"), std::string::npos)
            << first;
        // Every later record is still read; the overflow at record 4000 is the second error.
        EXPECT_EQ(counts.Records, c.Orvalo ? 5000 : 3000);
        EXPECT_EQ(counts.Errors, c.Orvalo ? 2 : 1);
    }
}

// Files that are no tables, or not there: the line says what the conversion's report says.
TEST_F(TableCheck, FilesThatCannotBeReadAreErrorsOfTheirOwn) {
    fs::create_directories(root_ / "shop" / "DIR.DBF");
    const TTableFiles table{"", tablegen::BuildDbf(test::MerkatoLayout(), {})};
    const std::string device = Write(table, "DEVICE");
    fs::create_symlink("/dev/zero", root_ / "shop" / "DEVICE.DBT");
    const std::string noMemo = Write(table);
    struct TCase {
        std::string Path;
        std::string Line;
    };
    const TCase cases[] = {
        {(root_ / "shop" / "DIR.DBF").string(),
         ": not a regular file (directory) (run-time error 2)"},
        {(root_ / "none" / "DBF001.DBF").string(), ": path not found (run-time error 3)"},
        {noMemo, "DBF001.DBT: file not found (run-time error 2)"},
        {device, "DEVICE.DBT: not a regular file (character device) (run-time error 2)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        const test::TRunOutcome conv = Convert(c.Path, false);
        const TLines lines = Check(c.Path, false);
        EXPECT_TRUE(conv.Ended);
        ASSERT_GE(lines.All.size(), 2u);
        EXPECT_TRUE(lines.All[0].ends_with(c.Line)) << lines.All[0];
        EXPECT_EQ(lines.All.size(), 2u) << testing::PrintToString(lines.All);
    }
}

// The lines of a check: every problem with its place, record by record, the summary last.
TEST_F(TableCheck, ListsEveryProblemWithItsPlace) {
    // Three records: a memo whose block has no signature, a TAX that is no number, a memo
    // cut short by the end of the file; the header says 5 records.
    TGenTable layout = test::MerkatoLayout();
    layout.Version = 0x8B;
    std::vector<TGenRecord> rows(3, TGenRecord(layout.Fields.size(), "1"));
    rows[0][12] = "1";
    rows[1][0] = "x.5";
    rows[1][12] = "         ";
    rows[2][12] = "2";
    test::TBytes dbf = tablegen::BuildDbf(layout, rows);
    PutLE32(&dbf[4], 5);
    const std::string memo = test::Block(test::Le32(3)) + test::Block("AB") +
                             std::string("\xFF\xFF\x08\x00", 4) + test::Le32(4000) + "cut";
    const std::string path = Write({"", dbf, memo});
    TCheckCounts counts;
    const TLines lines = Check(path, false, &counts);
    const std::string dbt = (root_ / "shop" / "DBF001.DBT").string();
    EXPECT_EQ(lines.All,
              (std::vector<std::string>{
                  path + ": header: header says 5 records, the file holds 3 (notice)",
                  dbt + ": record 1, field ARTICLE, block 1: no memo signature 0xFF 0xFF: a "
                        "damaged block, or no dBASE IV memo file (table version 0x8B) (run-time "
                        "error 1005)",
                  path + ": record 2, field TAX: text \"x.5\" is not a number (read as 0) (notice)",
                  dbt + ": record 3, field ARTICLE, block 2: memo cut short by the end of the "
                        "file (notice)",
                  path + ": 3 records read, 1 error, 3 notices"}));
    EXPECT_EQ(counts.Records, 3);
    EXPECT_FALSE(counts.Stopped);
    EXPECT_FALSE(fs::exists(root_ / "out" / "DBF001.CVT"));
}

// A field the converter needs is missing: said once, naming no record (the same at every
// record, as the conversion's line names none), and every record is still read.
TEST_F(TableCheck, AProblemOfTheTablesMakeUpIsSaidOnce) {
    TGenTable layout = test::MerkatoLayout();
    layout.Fields[0].Name = "TAXES";
    std::vector<int> blocks;
    const std::string path =
        Write({"", tablegen::BuildDbf(layout, std::vector<TGenRecord>(4, TGenRecord(24, "1"))),
               Text(test::MemoFileIII({"text"}, blocks))});
    TCheckCounts counts;
    const TLines lines = Check(path, false, &counts);
    EXPECT_EQ(lines.All, (std::vector<std::string>{
                             path + ": field TAX: no field \"TAX\" (run-time error 1003)",
                             path + ": 4 records read, 1 error, 0 notices"}));
}

// Where nothing can be read the check of the table stops, and says so.
TEST_F(TableCheck, ADamagedHeaderStopsTheTable) {
    test::TBytes bytes = tablegen::BuildDbf(test::SmallTable(), test::kSmallRecords);
    PutLE16(&bytes[10], 0);
    const std::string path = Write({"", bytes});
    TCheckCounts counts;
    const TLines lines = Check(path, true, &counts);
    EXPECT_EQ(
        lines.All,
        (std::vector<std::string>{
            path + ": header: damaged table header: record length 0 (run-time error 1007)",
            path + ": 0 records read, 1 error, 0 notices; stopped: nothing more can be read"}));
    EXPECT_TRUE(counts.Stopped);
    const TLines missing = Check((root_ / "shop" / "NONE.DBF").string(), true);
    EXPECT_EQ(missing.All.front(),
              (root_ / "shop" / "NONE.DBF").string() + ": file not found (run-time error 2)");
}

// A file of more records than a record number holds (sparse) is refused at its header.
TEST_F(TableCheck, MoreRecordsThanARecordNumberHoldsStopTheTable) {
    test::TBytes header(33, 0);
    header[0] = 0x03;
    PutLE16(&header[8], 33);
    PutLE16(&header[10], 1);
    header[32] = 0x0D;
    const std::string path = Write({"", header, "-"}, "ORVALO");
    fs::resize_file(path, 33 + (std::uintmax_t{1} << 31));
    TCheckCounts counts;
    const TLines lines = Check(path, true, &counts);
    EXPECT_EQ(
        lines.All,
        (std::vector<std::string>{
            path + ": header: 2147483648 records do not fit a record number (at most "
                   "2147483647) (run-time error 1007)",
            path + ": 0 records read, 1 error, 0 notices; stopped: nothing more can be read"}));
    EXPECT_TRUE(Convert(path, true).Ended);
}

// An end mark before the last record and a memo block number that is no number are damage
// the conversion works around: notices, and the check passes.
TEST_F(TableCheck, ToleratedDamageIsANotice) {
    TGenTable layout = test::MerkatoLayout();
    std::vector<TGenRecord> rows(3, TGenRecord(layout.Fields.size(), "1"));
    rows[0][12] = "1x";
    rows[1][12] = "0000000000";
    rows[2][12] = "9";
    test::TBytes dbf = tablegen::BuildDbf(layout, rows);
    dbf[tablegen::HeaderLength(layout) + 2 * tablegen::RecordLength(layout)] = 0x1A;
    std::vector<int> blocks;
    const std::string path = Write({"", dbf, Text(test::MemoFileIII({"text"}, blocks))});
    TCheckCounts counts;
    const TLines lines = Check(path, false, &counts);
    EXPECT_EQ(lines.All,
              (std::vector<std::string>{
                  path + ": record 1, field ARTICLE: memo block number \"1x\" is not a number (no "
                         "memo read) (notice)",
                  path + ": record 3: end mark 0x1A where the record starts: records 3 to 3 of "
                         "the file are not read (notice)",
                  path + ": 2 records read, 0 errors, 2 notices"}));
    EXPECT_FALSE(Convert(path, false).Ended);
}

// The records after the first are read from their bytes where that gives the live reads'
// values: numbers that are no number, and a field read as a number that is of another type,
// give the same lines in the same order at every record.
TEST_F(TableCheck, NumbersOfEveryRecordAreReadAsLive) {
    TGenTable layout = test::OrvaloLayout();
    layout.Fields[6].Type = 'C'; // WEIGHT
    std::vector<TGenRecord> rows;
    for (std::uint32_t i = 0; i < 4; ++i) {
        rows.push_back(test::OrvaloRow(i));
        rows.back()[6] = "   0.125"; // as a number field holds it
    }
    rows[1][1] = "x.25"; // MARKUP
    rows[2][1] = "-";
    rows[2][2] = "1e"; // COST
    const std::string path = Write({"", tablegen::BuildDbf(layout, rows), "-"}, "ORVALO");
    TCheckCounts counts;
    const TLines lines = Check(path, true, &counts);
    EXPECT_EQ(lines.All,
              (std::vector<std::string>{
                  path + ": field WEIGHT: no numeric field \"WEIGHT\" (run-time error "
                         "1004)",
                  path + ": record 2, field MARKUP: text \"x.25\" is not a number (read as 0) "
                         "(notice)",
                  path + ": record 3, field MARKUP: text \"-\" is not a number (read as 0) "
                         "(notice)",
                  path + ": record 3, field COST: text \"1e\" is not a number (read as 0) "
                         "(notice)",
                  path + ": 4 records read, 1 error, 3 notices"}));
}

// A table read in runs of records: a problem met between records of a run (here an end mark)
// comes in its place, after the lines of the records before it.
TEST_F(TableCheck, AProblemBetweenRecordsOfARunComesInItsPlace) {
    const TGenTable layout = test::OrvaloLayout();
    std::vector<TGenRecord> rows;
    for (std::uint32_t i = 0; i < 600; ++i)
        rows.push_back(test::OrvaloRow(i));
    rows[99][1] = "x";  // MARKUP of record 100
    rows[298][2] = "y"; // COST of record 299
    rows[400][1] = "z"; // after the end mark: not read
    test::TBytes dbf = tablegen::BuildDbf(layout, rows);
    const std::size_t start = tablegen::HeaderLength(layout);
    dbf[start + 199 * tablegen::RecordLength(layout)] =
        '*'; // record 200 deleted, read as the walk reads it
    dbf[start + 299 * tablegen::RecordLength(layout)] = 0x1A;
    const std::string path = Write({"", dbf, "-"}, "ORVALO");
    TCheckCounts counts;
    const TLines lines = Check(path, true, &counts);
    EXPECT_EQ(lines.All,
              (std::vector<std::string>{
                  path + ": record 100, field MARKUP: text \"x\" is not a number (read as 0) "
                         "(notice)",
                  path + ": record 299, field COST: text \"y\" is not a number (read as 0) "
                         "(notice)",
                  path + ": record 300: end mark 0x1A where the record starts: records 300 to "
                         "600 of the file are not read (notice)",
                  path + ": 299 records read, 0 errors, 3 notices"}));
    EXPECT_FALSE(Convert(path, true).Ended);
}

// Forty records of a dBASE IV table, damaged over many batches of a walk in small sizes: a
// memo without its signature (an error), a memo length shorter than its block header, a
// text offset inside the header, a negative block number, a TAX that is no number, and a
// WARRANTY that is no number but reads as the others' 0 (so that only the uniform scan
// reads it), and an end mark before the last records.
TTableFiles SpreadDamage(bool withError) {
    TGenTable layout = test::MerkatoLayout();
    layout.Version = 0x8B;
    std::vector<TGenRecord> rows;
    std::string memo = test::Block(test::Le32(42));
    for (int i = 1; i <= 40; ++i) {
        TGenRecord row(layout.Fields.size(), "1");
        row[0] = std::to_string(i % 3); // TAX differs: every record reads it
        row[1] = "0";
        row[12] = std::to_string(i);
        rows.push_back(row);
        const std::string text = "text " + std::to_string(i);
        const auto whole = static_cast<std::uint32_t>(8 + text.size());
        if (i == 7 && withError)
            memo += test::Block("no signature");
        else if (i == 13)
            memo += test::Memo4(8, 4, text);
        else if (i == 19)
            memo += test::Memo4(0, whole, text);
        else
            memo += test::Memo4(8, whole, text);
    }
    rows[22][12] = "-5";
    rows[28][0] = "1,5";
    rows[30][1] = "abc";
    test::TBytes dbf = tablegen::BuildDbf(layout, rows);
    dbf[tablegen::HeaderLength(layout) + 37 * tablegen::RecordLength(layout)] = 0x1A;
    return {"spread", dbf, memo};
}

// The check runs the conversion's walk: its lines do not depend on the number of threads or
// on the sizes the walk hands its work out in, and damage the conversion works around is
// listed where it is, one line each, while the conversion's status stays 0.
TEST_F(TableCheck, TheSameLinesWhateverTheThreadsAndTheirShares) {
    const std::string path = Write(SpreadDamage(true));
    const std::string dbt = (root_ / "shop" / "DBF001.DBT").string();
    const std::vector<std::string> expected{
        dbt + ": record 7, field ARTICLE, block 7: no memo signature 0xFF 0xFF: a damaged block, "
              "or no dBASE IV memo file (table version 0x8B) (run-time error 1005)",
        dbt + ": record 13, field ARTICLE, block 13: memo length 4 is shorter than its 8-byte "
              "block header (no text read) (notice)",
        dbt + ": record 19, field ARTICLE, block 19: text offset 0 is inside the 8-byte block "
              "header (its bytes are read as text) (notice)",
        path + ": record 23, field ARTICLE: memo block number \"-5\" is negative (no memo "
               "read) (notice)",
        path + ": record 29, field TAX: text \"1,5\" is not a number (read as 0) (notice)",
        path + ": record 31, field WARRANTY: text \"abc\" is not a number (read as 0) (notice)",
        path + ": record 38: end mark 0x1A where the record starts: records 38 to 40 of the file "
               "are not read (notice)",
        path + ": 37 records read, 1 error, 6 notices"};
    for (const int jobs : {1, 2, 4, 8}) {
        for (const bool small : {false, true}) {
            SCOPED_TRACE(testing::Message() << jobs << " jobs" << (small ? ", small sizes" : ""));
            SetConversionJobs(jobs);
            SetWalkSizes(small ? test::SmallSizes() : TWalkSizes{});
            EXPECT_EQ(Check(path, false).All, expected);
        }
    }
    Write(SpreadDamage(false));
    const test::TRunOutcome conv = Convert(path, false);
    EXPECT_FALSE(conv.Ended) << conv.Detail;
    EXPECT_EQ(Check(path, false).All.back(), path + ": 37 records read, 0 errors, 6 notices");
}

// The walk's damaged tables of many batches: the lines are the same on helpers in small
// shares as on one thread.
TEST_F(TableCheck, DamageInTheMiddleOfABatchGivesTheSameLinesOnHelpers) {
    for (const test::TBatchDamageCase& c : test::BatchDamageCases()) {
        SCOPED_TRACE(c.Name);
        fs::create_directories(root_ / "shop");
        const std::string path = c.Write((root_ / "shop").string());
        SetConversionJobs(1);
        const std::vector<std::string> one = Check(path, c.Orvalo).All;
        SetConversionJobs(4);
        SetWalkSizes(test::SmallSizes());
        EXPECT_EQ(Check(path, c.Orvalo).All, one);
        SetWalkSizes({});
    }
}

} // namespace
} // namespace merk
