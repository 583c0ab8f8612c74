// The converters' walk on helper threads against the same walk on one thread: the same bytes
// for every kind of table, the same run-time error at the same record for damaged ones.
#include "conversion_fixture.h"
#include "damaged_tables.h"
#include "dbase/disk_file.h"
#include "dbase/work_area.h"
#include "extract/converters.h"
#include "extract/progress.h"
#include "extract/table_walk.h"
#include "platform/dos_files.h"
#include "run_outcome.h"
#include "tablegen/memo_gen.h"
#include "tablegen/shop_tables.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace merk {
namespace {

namespace fs = std::filesystem;
using tablegen::TMerkatoStyle;
using tablegen::TShopRecord;

using test::ReadFile;

// The memo block of record `index` (from 0) of a generated Merkato table.
std::uint32_t MemoBlockOf(const std::string& table, std::uint8_t version, std::uint32_t index) {
    const tablegen::TGenTable layout = tablegen::MerkatoTable(version);
    std::size_t at = tablegen::HeaderLength(layout) + index * tablegen::RecordLength(layout) + 1;
    for (const tablegen::TGenField& f : layout.Fields) {
        if (f.Name == "ARTICLE") break;
        at += f.Length;
    }
    return static_cast<std::uint32_t>(std::stoul(ReadFile(table).substr(at, 10)));
}

// Overwrites bytes of a file.
void Patch(const std::string& path, std::size_t at, std::string_view bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The detail of the run-time error, taken by an exit handler before the test helper resets it.
std::string gSeenDetail;
TExitProc gSavedExit = nullptr;
void KeepDetail() {
    ExitProc = gSavedExit;
    gSeenDetail = RunErrorDetail();
}

// How one conversion ended.
struct TResult {
    bool Ended = false;
    int Code = 0;
    TErrorAddr Addr;
    std::string Detail;
    bool Written = false; // the .CVT exists
    std::string Output;
};

// The records of a conversion's output: each block ends with the line "@".
std::size_t BlocksIn(const std::string& output) {
    std::size_t blocks = 0;
    for (std::size_t at = output.find("\r\n@\r\n"); at != std::string::npos;
         at = output.find("\r\n@\r\n", at + 1))
        ++blocks;
    return blocks;
}

// Reads of records that start at or before record gShortFrom end there; reads that start
// after it get the whole file: a file cut short at that record while the ranges after it had
// already been read, as helpers reading ahead of a truncation would have read them.
std::int32_t gShortFrom = 0;
std::int32_t ShortFromK(std::int32_t first, std::int32_t count) {
    return first <= gShortFrom ? std::min(count, gShortFrom - first) : count;
}

class TableWalk : public test::TConversionTest {
  protected:
    TableWalk() : TConversionTest("merk_walk") {}

    void TearDown() override {
        SetWalkSizes({});
        SetRecordReadLimit(nullptr);
        TConversionTest::TearDown();
    }

    // The byte where record `recNo` (from 1) of a table of `layout` starts.
    static std::size_t RecordAt(const tablegen::TGenTable& layout, std::int32_t recNo) {
        return tablegen::HeaderLength(layout) +
               std::size_t(recNo - 1) * tablegen::RecordLength(layout);
    }

    // Writes NAME.DBF (and .DBT) from `count` generated records, each passed through `edit`.
    std::string WriteTable(const std::string& name, const tablegen::TGenTable& layout,
                           std::uint32_t count,
                           const std::function<TShopRecord(std::uint32_t)>& record) {
        const std::string base = (root_ / name).string();
        tablegen::TShopTableWriter writer(base, layout);
        for (std::uint32_t i = 0; i < count; ++i)
            writer.Add(record(i));
        EXPECT_TRUE(writer.Finish());
        return base + ".DBF";
    }

    std::string WriteMerkato(const TMerkatoStyle& style, std::uint32_t count,
                             const std::function<void(std::uint32_t, TShopRecord&)>& edit = {}) {
        return WriteTable("DBF001", tablegen::MerkatoTable(style.Version), count,
                          [&](std::uint32_t i) {
                              TShopRecord r = tablegen::MerkatoRecord(style, 7, i);
                              if (edit) edit(i, r);
                              return r;
                          });
    }

    TResult Convert(const std::function<void()>& body, int jobs, const std::string& name) {
        SetConversionJobs(jobs);
        fs::remove(root_ / "out" / name);
        TResult r;
        gSeenDetail.clear();
        test::TRunOutcome out = test::RunAsProgram(body, [] {
            InitWorkAreas();
            InstallExitProc(gSavedExit, KeepDetail);
        });
        r.Ended = out.Ended;
        r.Code = out.Code;
        r.Addr = out.Addr;
        r.Detail = gSeenDetail;
        r.Written = fs::exists(root_ / "out" / name);
        if (r.Written) r.Output = ReadFile(root_ / "out" / name);
        return r;
    }

    // The conversion on one thread and on helpers of several counts: each must end as the
    // one-thread walk does. Returns the one-thread result.
    TResult ConvertBothWays(const std::function<void()>& body, const std::string& name) {
        const TResult one = Convert(body, 1, name);
        for (int jobs : {2, 4, 8}) {
            const TResult many = Convert(body, jobs, name);
            EXPECT_EQ(many.Ended, one.Ended) << jobs << " jobs";
            EXPECT_EQ(many.Code, one.Code) << jobs << " jobs";
            EXPECT_EQ(many.Addr.Segment, one.Addr.Segment) << jobs << " jobs";
            EXPECT_EQ(many.Addr.Offset, one.Addr.Offset) << jobs << " jobs";
            EXPECT_EQ(many.Detail, one.Detail) << jobs << " jobs";
            EXPECT_EQ(many.Written, one.Written) << jobs << " jobs";
            EXPECT_TRUE(many.Output == one.Output) << jobs << " jobs: outputs differ";
        }
        return one;
    }

    TResult MerkatoBothWays(const std::string& path) {
        return ConvertBothWays([&] { ExtractMerkato(path); }, "DBF001.CVT");
    }
};

// Tables of every kind, over many batches: uniform and per-record values, both memo layouts,
// deleted records, empty memos, a memo too long to copy (written from the table), and
// batches that close on their record count or on their bytes.
TEST_F(TableWalk, HelpersWriteTheSameBytesAsOneThread) {
    struct TCase {
        const char* Label;
        TMerkatoStyle Style;
        std::uint32_t Records;
    };
    TMerkatoStyle wide = tablegen::Dbase3Style();
    wide.ShopType = "PICKLIST";
    wide.Colours = {7, 1, -1, 3};
    const TCase cases[] = {
        {"dBASE III, uniform values", tablegen::Dbase3Style(), 2500},
        {"dBASE IV, values per record, deleted records", tablegen::Dbase4Style(), 2500},
        {"dBASE III, width 78, colours", wide, 700},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::string path =
            WriteMerkato(c.Style, c.Records, [](std::uint32_t i, TShopRecord& r) {
                if (i % 97 == 5) r.Memo.clear();
                if (i == 1000) r.Memo = tablegen::ProductMemoText(3, i, 300 * 1024);
                if (i == 1001) r.Memo = std::string(1200, 'x'); // no blank: broken at the width
            });
        const TResult one = MerkatoBothWays(path);
        ASSERT_FALSE(one.Ended) << one.Code << " " << one.Detail;
        EXPECT_GT(one.Output.size(), c.Records * 100u);
    }

    const std::string orvalo =
        WriteTable("ORVALO", tablegen::OrvaloTable(), 5000,
                   [](std::uint32_t i) { return tablegen::OrvaloRecord(9, i); });
    const TResult one = ConvertBothWays([&] { ExtractOrvalo(orvalo); }, "ORVALO.CVT");
    ASSERT_FALSE(one.Ended) << one.Code << " " << one.Detail;
    EXPECT_GT(one.Output.size(), 5000u * 100u);
}

TEST_F(TableWalk, EmptyAndOneRecordTables) {
    for (std::uint32_t count : {0u, 1u, 2u}) {
        SCOPED_TRACE(count);
        const TResult one = MerkatoBothWays(WriteMerkato(tablegen::Dbase4Style(), count));
        EXPECT_FALSE(one.Ended);
        EXPECT_TRUE(one.Written);
        EXPECT_EQ(one.Output.empty(), count == 0);
    }
}

// Memos far larger than the others fill a batch's bytes before its records are all read:
// the rest of its range follows in order, a memo too long to copy in its place, and a
// damaged memo among them is still the first failure, named by its record.
TEST_F(TableWalk, LargeMemosInTheMiddleOfARange) {
    const TMerkatoStyle style = tablegen::Dbase4Style();
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        const std::string path = WriteMerkato(style, 2500, [](std::uint32_t i, TShopRecord& r) {
            if (i >= 1200 && i < 1220) r.Memo = tablegen::ProductMemoText(3, i, 120 * 1024);
            if (i == 1221) r.Memo = tablegen::ProductMemoText(3, i, 300 * 1024);
        });
        std::string detail;
        if (damaged) {
            const std::uint32_t block = MemoBlockOf(path, style.Version, 1215);
            Patch((root_ / "DBF001.DBT").string(), std::size_t(block) * 512,
                  std::string_view("\0\0", 2));
            detail = "DBF001.DBT: record 1216, block " + std::to_string(block) + ": ";
        }
        const TResult one = MerkatoBothWays(path);
        EXPECT_EQ(one.Ended, damaged);
        if (damaged) {
            EXPECT_EQ(one.Code, 1005);
            EXPECT_TRUE(one.Detail.starts_with(detail)) << one.Detail;
            continue;
        }
        EXPECT_EQ(BlocksIn(one.Output), 2500u);
        EXPECT_GT(one.Output.size(), 20u * 120 * 1024 + 300 * 1024);
    }
}

// A damaged memo or a sale price that overflows in the middle of a batch ends the conversion
// at that record, after every record before it, with no .CVT left, on helpers as on one
// thread; the first failure in order counts.
TEST_F(TableWalk, DamageInTheMiddleOfABatch) {
    for (const test::TBatchDamageCase& c : test::BatchDamageCases()) {
        SCOPED_TRACE(c.Name);
        const std::string path = c.Write(root_.string());
        const TResult one = c.Orvalo ? ConvertBothWays([&] { ExtractOrvalo(path); }, "ORVALO.CVT")
                                     : MerkatoBothWays(path);
        EXPECT_TRUE(one.Ended);
        EXPECT_EQ(one.Code, c.Code);
        EXPECT_FALSE(one.Written);
        const std::string at = "record " + std::to_string(c.Record);
        const std::size_t found = one.Detail.find(at);
        ASSERT_NE(found, std::string::npos) << one.Detail;
        EXPECT_NE(std::string_view(",:").find(one.Detail[found + at.size()]),
                  std::string_view::npos)
            << one.Detail;
    }
}

// A conversion that fails at chosen records: on a helper thread, the first failure in record
// order is the one raised, whatever the program's thread has read meanwhile.
class TFailingConversion final : public TConversion {
  public:
    TFailingConversion(std::int32_t failAt, bool withMemo, bool hook = false)
        : FailAt_(failAt), WithMemo_(withMemo), Hook_(hook) {}
    void Prepare() override {
        Item_.Locate();
        Article_.Locate();
        // An accept hook of its own (that accepts every record): the table is then walked
        // through the work areas, not read in ranges.
        if (Hook_) AreaTable(CurrentArea)->AcceptHook = [] { return true; };
    }
    void WriteHeader(const TRecordView&, TImportWriter&) override {}
    void WriteRecord(const TRecordView& rec, TImportWriter& out) override {
        out.Line(rec.Raw(Item_));
        if (WithMemo_) {
            TLines lines(out);
            rec.MemoLines(Article_, lines);
        }
        if (rec.RecNo() == FailAt_) {
            TProblem problem;
            problem.Code = 250;
            problem.What = "record " + std::to_string(FailAt_) + " failed";
            RaiseProblem(std::move(problem));
        }
        out.Line("@");
    }
    TRecordField* MemoField() override { return WithMemo_ ? &Article_ : nullptr; }

  private:
    class TLines final : public TMemoLineSink {
      public:
        explicit TLines(TImportWriter& out) : Out_(out) {}
        void AddLine(std::uint8_t, std::string_view text) override { Out_.Line(text); }

      private:
        TImportWriter& Out_;
    };
    TRecordField Item_{"ITEM"};
    TRecordField Article_{"ARTICLE"};
    std::int32_t FailAt_;
    bool WithMemo_;
    bool Hook_;
};

// Where the table cannot be read in ranges (here: an accept hook is set), it is walked
// through the work areas as before: the same bytes, and the same first failure.
TEST_F(TableWalk, WalkThroughTheWorkAreasGivesTheSameResult) {
    const TMerkatoStyle style = tablegen::Dbase4Style();
    const std::string path = WriteMerkato(style, 2500, [](std::uint32_t i, TShopRecord& r) {
        if (i == 700) r.Memo = tablegen::ProductMemoText(3, i, 300 * 1024);
    });
    for (const std::int32_t failAt : {0, 1800}) {
        SCOPED_TRACE(failAt);
        TResult results[2];
        for (const bool hook : {false, true}) {
            TFailingConversion conversion(failAt, true, hook);
            std::string created;
            results[hook] =
                ConvertBothWays([&] { ConvertTable(path, created, conversion); }, "DBF001.CVT");
        }
        EXPECT_EQ(results[1].Ended, failAt > 0);
        EXPECT_EQ(results[1].Code, results[0].Code);
        EXPECT_EQ(results[1].Detail, results[0].Detail);
        EXPECT_TRUE(results[1].Output == results[0].Output);
        if (failAt == 0) {
            EXPECT_GT(results[1].Output.size(), 300u * 1024);
        }
    }
}

TEST_F(TableWalk, FirstFailureInRecordOrderWins) {
    const std::string path = test::WriteMemoDamagedTable(root_.string(), 2000);
    struct TCase {
        std::int32_t FailAt;
        bool WithMemo;
        int Code;
    };
    const TCase cases[] = {
        {1500, true, 250},  // a helper's failure before the damaged memo
        {2500, true, 1005}, // the damaged memo before the helper's failure
        {2000, true, 1005}, // the memo is read before the record is written
        {1, true, 250},     // the first record, written from the table
        {2999, false, 250}, // no memo read: the damage is not seen
        {3001, false, 0},   // no such record
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FailAt);
        TFailingConversion conversion(c.FailAt, c.WithMemo);
        std::string created;
        const TResult one =
            ConvertBothWays([&] { ConvertTable(path, created, conversion); }, "DBF001.CVT");
        EXPECT_EQ(one.Code, c.Code);
        EXPECT_EQ(one.Written, c.Code == 0);
        if (c.Code == 250) {
            EXPECT_EQ(one.Detail, "record " + std::to_string(c.FailAt) + " failed");
        }
    }
}

// The counter sees every record in order, as the walk reads them.
TEST_F(TableWalk, CounterSeesEveryRecord) {
    class TCounted : public TProgressSink {
      public:
        void Start(std::int32_t) override { Seen.clear(); }
        void Counter(std::int32_t recNo) override { Seen.push_back(recNo); }
        std::vector<std::int32_t> Seen;
    } counted;
    const std::string path = WriteMerkato(tablegen::Dbase3Style(), 1000);
    SetProgressSink(&counted);
    const TResult r = Convert([&] { ExtractMerkato(path); }, 4, "DBF001.CVT");
    ASSERT_FALSE(r.Ended);
    ASSERT_EQ(counted.Seen.size(), 1000u);
    for (std::size_t i = 0; i < counted.Seen.size(); ++i)
        ASSERT_EQ(counted.Seen[i], static_cast<std::int32_t>(i + 1));
}

// Damage placed late in tables of many small batches, so that helpers read ahead of it: end
// marks, deleted records (converted too), damaged memos behind an end mark or before it, a header
// count that disagrees with the file and a file cut in the middle of a record. Every number of jobs
// ends as one thread does, with the same bytes; an end mark ends the table for every range.
TEST_F(TableWalk, TheTablesEndIsOneFactForEveryRange) {
    SetWalkSizes(test::SmallSizes());
    const tablegen::TGenTable orvaloLayout = tablegen::OrvaloTable();
    const TMerkatoStyle style3 = tablegen::Dbase3Style();
    const TMerkatoStyle style4 = tablegen::Dbase4Style();
    const tablegen::TGenTable merkato3 = tablegen::MerkatoTable(style3.Version);
    const tablegen::TGenTable merkato4 = tablegen::MerkatoTable(style4.Version);
    // 300 Orvalo records, `bytes` written at `at`.
    const auto orvalo = [&](std::size_t at, std::string_view bytes) {
        const std::string path = WriteTable("ORVALO", orvaloLayout, 300, [](std::uint32_t i) {
            return tablegen::OrvaloRecord(9, i);
        });
        Patch(path, at, bytes);
        return path;
    };
    const auto memoBlock = [&](const std::string& path, std::uint32_t index) {
        Patch((root_ / "DBF001.DBT").string(), std::size_t(MemoBlockOf(path, 0x8B, index)) * 512,
              std::string_view("\0\0", 2));
    };
    struct TCase {
        const char* Name;
        bool Orvalo;
        std::function<std::string()> Write; // the table's path
        int Code;                           // the run-time error expected, 0 for none
        std::size_t Blocks;                 // the records written when it converts
    };
    const TCase cases[] = {
        {"Orvalo, end mark at record 100 of 300", true,
         [&] { return orvalo(RecordAt(orvaloLayout, 100), "\x1A"); }, 0, 99},
        {"Orvalo, end mark at the last record", true,
         [&] { return orvalo(RecordAt(orvaloLayout, 300), "\x1A"); }, 0, 299},
        {"dBASE IV memos, end mark at record 120, a damaged memo at record 250", false,
         [&] {
             const std::string path = WriteMerkato(style4, 300);
             Patch(path, RecordAt(merkato4, 120), "\x1A");
             memoBlock(path, 249);
             return path;
         },
         0, 0},
        {"dBASE IV memos, a damaged memo at record 230", false,
         [&] {
             const std::string path = WriteMerkato(style4, 300);
             memoBlock(path, 229);
             return path;
         },
         1005, 0},
        {"dBASE III memos, deleted records late", false,
         [&] {
             const std::string path = WriteMerkato(style3, 300);
             for (std::int32_t rec : {200, 201, 202, 203, 204, 260, 299, 300})
                 Patch(path, RecordAt(merkato3, rec), "*");
             return path;
         },
         0, 300},
        {"Orvalo, the header counts 500 records of 300", true,
         [&] { return orvalo(4, test::Le32(500)); }, 0, 300},
        {"Orvalo, the header counts 100 records of 300", true,
         [&] { return orvalo(4, test::Le32(100)); }, 0, 300},
        {"dBASE III memos, the file cut in the middle of record 250", false,
         [&] {
             const std::string path = WriteMerkato(style3, 300);
             fs::resize_file(path, RecordAt(merkato3, 250) + 7);
             return path;
         },
         0, 249},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(root_ / "DBF001.DBT");
        const std::string path = c.Write();
        const TResult one = c.Orvalo ? ConvertBothWays([&] { ExtractOrvalo(path); }, "ORVALO.CVT")
                                     : MerkatoBothWays(path);
        EXPECT_EQ(one.Code, c.Code) << one.Detail;
        if (c.Code == 0 && c.Blocks > 0) {
            EXPECT_EQ(BlocksIn(one.Output), c.Blocks);
        }
    }
}

// A table whose file is cut short while it is converted, here from record K on for every read
// that starts at or before K while the ranges after K were read before: every number of jobs
// writes the records before K, the whole table's output up to there, and never those after
// a gap.
TEST_F(TableWalk, AShrinkingTableGivesAPrefixOfTheWholeOutput) {
    SetWalkSizes(test::SmallSizes());
    // The cut begins with the walk, after the scans of the whole table.
    class TCutAtTheFirstRecord : public TProgressSink {
      public:
        void Start(std::int32_t) override { SetRecordReadLimit(nullptr); }
        void Counter(std::int32_t) override { SetRecordReadLimit(ShortFromK); }
    } cut;
    struct TKind {
        const char* Name;
        std::function<void(const std::string&)> Extract;
        std::string Table;
        std::string Output;
    };
    TKind kinds[] = {
        {"Orvalo", [](const std::string& p) { ExtractOrvalo(p); },
         WriteTable("ORVALO", tablegen::OrvaloTable(), 300,
                    [](std::uint32_t i) { return tablegen::OrvaloRecord(9, i); }),
         "ORVALO.CVT"},
        {"dBASE IV memos", [](const std::string& p) { ExtractMerkato(p); },
         WriteMerkato(tablegen::Dbase4Style(), 300), "DBF001.CVT"},
    };
    for (const TKind& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        const auto body = [&] { kind.Extract(kind.Table); };
        const TResult whole = Convert(body, 1, kind.Output);
        ASSERT_FALSE(whole.Ended) << whole.Detail;
        SetProgressSink(&cut);
        for (const std::int32_t k : {2, 5, 37, 150, 299, 300}) {
            SCOPED_TRACE(k);
            gShortFrom = k;
            const TResult one = ConvertBothWays(body, kind.Output);
            SetRecordReadLimit(nullptr);
            ASSERT_FALSE(one.Ended) << one.Detail;
            EXPECT_EQ(BlocksIn(one.Output), std::size_t(k - 1));
            EXPECT_TRUE(whole.Output.starts_with(one.Output)) << "not a prefix";
            EXPECT_TRUE(one.Output.ends_with("\r\n@\r\n")) << "not a whole record";
        }
        SetProgressSink(&quiet_);
    }
}

// A user break while helpers format ends the walk as a break, with no .CVT: in the middle, and
// at the last record, which comes while the last batches are handed on.
TEST_F(TableWalk, BreakWhileHelpersFormat) {
    class TBreakAt : public TProgressSink {
      public:
        void Start(std::int32_t) override {}
        void Counter(std::int32_t recNo) override {
            if (recNo == At) RequestBreak();
        }
        std::int32_t At = 0;
    } breaker;
    SetProgressSink(&breaker);
    // Memos of many runs of blocks too: the helpers reading them never end the program
    // themselves, the break is the program's thread's.
    for (const std::size_t memo : {std::size_t(0), std::size_t(8 * 1024)}) {
        const std::string path =
            WriteMerkato(tablegen::Dbase3Style(), 3000, [&](std::uint32_t i, TShopRecord& r) {
                if (memo > 0) r.Memo = tablegen::ProductMemoText(3, i, memo);
            });
        for (const bool small : {false, true}) {
            SetWalkSizes(small ? test::SmallSizes() : TWalkSizes{});
            for (const std::int32_t at : {1700, 3000}) {
                breaker.At = at;
                for (int jobs : {1, 4}) {
                    SCOPED_TRACE(testing::Message() << "memo " << memo << ", small " << small
                                                    << ", break at " << at << ", jobs " << jobs);
                    std::ofstream(root_ / "out" / "DBF001.CVT") << "earlier";
                    SetConversionJobs(jobs);
                    const test::TRunOutcome out =
                        test::RunAsProgram([&] { ExtractMerkato(path); }, [] { InitWorkAreas(); });
                    EXPECT_TRUE(out.Ended);
                    EXPECT_EQ(out.Code, 255);
                    EXPECT_EQ(ReadFile(root_ / "out" / "DBF001.CVT"), "earlier");
                    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "out"),
                                            fs::directory_iterator()),
                              1);
                    ResetRuntime();
                }
            }
        }
    }
}

} // namespace
} // namespace merk
