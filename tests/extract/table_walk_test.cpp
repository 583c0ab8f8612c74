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

class TableWalk : public test::TConversionTest {
  protected:
    TableWalk() : TConversionTest("merk_walk") {}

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
        std::size_t records = 0;
        for (std::size_t at = one.Output.find("\r\n@\r\n"); at != std::string::npos;
             at = one.Output.find("\r\n@\r\n", at + 1))
            ++records;
        EXPECT_EQ(records, 2500u);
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
    void WriteRecord(const TRecordView& rec, TImportWriter& out) override {
        out.Line(rec.Raw(Item_));
        if (WithMemo_) {
            TLines lines(out);
            rec.MemoLines(Article_, lines);
        }
        if (rec.RecNo() == FailAt_) {
            SetRunErrorDetail("record " + std::to_string(FailAt_) + " failed");
            RunError(250);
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

// A user break while helpers format ends the walk as a break, with no .CVT.
TEST_F(TableWalk, BreakWhileHelpersFormat) {
    class TBreakAt : public TProgressSink {
      public:
        void Start(std::int32_t) override {}
        void Counter(std::int32_t recNo) override {
            if (recNo == 1700) RequestBreak();
        }
    } breaker;
    SetProgressSink(&breaker);
    // Memos of many runs of blocks too: the helpers reading them never end the program
    // themselves, the break is the program's thread's.
    for (const std::size_t memo : {std::size_t(0), std::size_t(8 * 1024)}) {
        const std::string path =
            WriteMerkato(tablegen::Dbase3Style(), 3000, [&](std::uint32_t i, TShopRecord& r) {
                if (memo > 0) r.Memo = tablegen::ProductMemoText(3, i, memo);
            });
        for (int jobs : {1, 4}) {
            const TResult r = Convert([&] { ExtractMerkato(path); }, jobs, "DBF001.CVT");
            EXPECT_TRUE(r.Ended);
            EXPECT_EQ(r.Code, 255) << jobs;
            EXPECT_FALSE(r.Written) << jobs;
            ResetRuntime();
        }
    }
}

} // namespace
} // namespace merk
