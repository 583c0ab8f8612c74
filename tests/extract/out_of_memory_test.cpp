// A conversion that runs out of memory half-way ends as run-time error 203, with the exit
// chain run and no output file left, instead of aborting: on the program's thread, and on
// its helper threads whatever the number of jobs.
#include "dbase/disk_file.h"
#include "dbase/work_area.h"
#include "extract/converters.h"
#include "extract/progress.h"
#include "extract/table_walk.h"
#include "platform/dos_files.h"
#include "run_outcome.h"
#include "tablegen/table_gen.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>

namespace {

// Once armed, the allocations of this process may take this many bytes in all; the one that
// would go past it fails as an exhausted address space makes it fail.
std::atomic<bool> gArmed{false};
std::atomic<std::size_t> gBudget{0};
// Once armed, allocations on any thread but `gMain` fail from the `gOthersLeft`th on, as they
// do when a helper's arena or stack cannot be had.
std::atomic<bool> gOthersArmed{false};
std::atomic<long> gOthersLeft{0};
std::thread::id gMain;

// The bytes allocated and not yet freed, and the most they came to; once armed, an allocation
// that would take them past `gLimit` fails, as an address-space limit makes it fail.
std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};
std::atomic<bool> gLimitArmed{false};
std::atomic<std::size_t> gLimit{0};
// Each block starts with its size, so that its release is counted.
constexpr std::size_t kHead = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
    if (gArmed.load()) {
        std::size_t left = gBudget.load();
        do {
            if (size > left) throw std::bad_alloc();
        } while (!gBudget.compare_exchange_weak(left, left - size));
    }
    if (gOthersArmed.load() && std::this_thread::get_id() != gMain && gOthersLeft.fetch_sub(1) <= 1)
        throw std::bad_alloc();
    const std::size_t live = gLive.fetch_add(size) + size;
    if (gLimitArmed.load() && live > gLimit.load()) {
        gLive.fetch_sub(size);
        throw std::bad_alloc();
    }
    std::size_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    if (auto* p = static_cast<char*>(std::malloc(size + kHead))) {
        *reinterpret_cast<std::size_t*>(p) = size;
        return p + kHead;
    }
    gLive.fetch_sub(size);
    throw std::bad_alloc();
}

void Release(void* p) {
    if (p == nullptr) return;
    char* block = static_cast<char*>(p) - kHead;
    gLive.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}

namespace merk {
namespace {

namespace fs = std::filesystem;

class TQuiet : public TProgressSink {
  public:
    void Start(std::int32_t) override {}
    void Counter(std::int32_t) override {}
};

// 400 records that share one long memo: several MiB of output. Returns the table's path.
std::string MakeTable(const fs::path& root) {
    fs::create_directories(root / "out");
    const std::string table = (root / "DBF001.DBF").string();
    tablegen::TDbfWriter w(table, tablegen::ProductTable());
    for (std::uint32_t i = 0; i < 400; ++i) {
        tablegen::TGenRecord record = tablegen::ProductRecord(7, i);
        record[23] = "1"; // ARTICLE
        w.Add(record);
    }
    EXPECT_TRUE(w.Finish());
    std::string memo(512, '\0');
    memo[0] = 2;
    for (int i = 0; i < 400; ++i)
        memo += "A long line of the article's description text. ";
    memo += "\x1A\x1A";
    std::ofstream(root / "DBF001.DBT", std::ios::binary) << memo;
    std::ofstream(root / "out" / "DBF001.CVT") << "earlier";
    return table;
}

// Converts the table in `root` with `jobs` jobs, `arm` setting the allocations that fail.
test::TRunOutcome Convert(const fs::path& root, const std::string& table, int jobs,
                          const std::function<void()>& arm) {
    std::string saved;
    DosGetDir(saved);
    DosChDir((root / "out").string());
    TQuiet quiet;
    SetProgressSink(&quiet);
    SetConversionJobs(jobs);
    gMain = std::this_thread::get_id();
    auto out = test::RunAsProgram(
        [&] {
            arm();
            ExtractMerkato(table);
        },
        [] {
            InitDiskFiles();
            InitWorkAreas();
        });
    gArmed = false;
    gOthersArmed = false;
    gLimitArmed = false;
    SetConversionJobs(0);
    SetProgressSink(nullptr);
    DosChDir(saved);
    return out;
}

TEST(OutOfMemory, AConversionEndsWithHeapOverflowAndLeavesNoFile) {
    const test::TTempDir tmp("merk_oom");
    const fs::path root = tmp.Path;
    const std::string table = MakeTable(root);
    for (int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        auto out = Convert(root, table, jobs, [] {
            // Enough to open the table and the output, not enough for the whole conversion.
            gBudget = 3 * 1024 * 1024;
            gArmed = true;
        });
        EXPECT_TRUE(out.Ended);
        EXPECT_EQ(out.Code, 203);
        EXPECT_EQ(out.Status, 1);
        // Half-way: some records were converted before memory ran out.
        EXPECT_TRUE(out.Detail.starts_with("DBF001.DBF: record ")) << out.Detail;
        EXPECT_TRUE(out.Detail.ends_with(": out of memory")) << out.Detail;
        EXPECT_NE(out.Detail, "DBF001.DBF: record 1: out of memory");
        EXPECT_EQ(test::ReadFile(root / "out" / "DBF001.CVT"), "earlier");
        EXPECT_EQ(std::distance(fs::directory_iterator(root / "out"), {}), 1);
    }
}

// An allocation that fails on a thread other than the program's (a helper formatting a batch,
// the file's writer) ends the conversion as 203 as well, never aborting the process; with one
// job nothing is allocated off the program's thread and the conversion completes.
TEST(OutOfMemory, AFailureOnAnotherThreadIsHeapOverflowToo) {
    const test::TTempDir tmp("merk_oom_threads");
    const fs::path root = tmp.Path;
    const std::string table = MakeTable(root);
    const auto complete = Convert(root, table, 1, [] {});
    ASSERT_EQ(complete.Status, 0);
    const std::string converted = test::ReadFile(root / "out" / "DBF001.CVT");
    const struct {
        int Jobs;
        long FailFrom; // the first allocation off the program's thread that fails
    } cases[] = {{1, 1}, {2, 1}, {2, 3}, {4, 1}, {4, 5}, {8, 1}, {8, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Jobs << " jobs, from allocation " << c.FailFrom);
        std::ofstream(root / "out" / "DBF001.CVT") << "earlier";
        auto out = Convert(root, table, c.Jobs, [&] {
            gOthersLeft = c.FailFrom;
            gOthersArmed = true;
        });
        if (c.Jobs == 1) {
            EXPECT_EQ(out.Status, 0);
            EXPECT_TRUE(test::ReadFile(root / "out" / "DBF001.CVT") == converted);
        } else {
            EXPECT_TRUE(out.Ended);
            EXPECT_EQ(out.Code, 203);
            EXPECT_EQ(out.Status, 1);
            EXPECT_TRUE(out.Detail.ends_with("out of memory")) << out.Detail;
            EXPECT_EQ(test::ReadFile(root / "out" / "DBF001.CVT"), "earlier");
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(root / "out"), {}), 1);
    }
}

// Under a memory limit that a conversion on one thread survives, more jobs survive too: the
// helpers' batches are had first, and fewer helpers run (down to none) where they do not fit.
TEST(OutOfMemory, ALimitOneJobSurvivesManyJobsSurviveToo) {
    const test::TTempDir tmp("merk_oom_limit");
    const fs::path root = tmp.Path;
    const std::string table = MakeTable(root);
    // What one job takes beyond what is taken when it starts, and a twentieth more.
    std::size_t start = 0;
    const auto one = Convert(root, table, 1, [&] { gPeak = start = gLive.load(); });
    const std::size_t need = gPeak.load() - start;
    ASSERT_EQ(one.Status, 0);
    const std::string converted = test::ReadFile(root / "out" / "DBF001.CVT");
    for (int jobs : {2, 4, 8}) {
        SCOPED_TRACE(jobs);
        fs::remove(root / "out" / "DBF001.CVT");
        auto out = Convert(root, table, jobs, [&] {
            gLimit = gLive.load() + need + need / 20;
            gLimitArmed = true;
        });
        EXPECT_EQ(out.Status, 0) << out.Detail;
        EXPECT_TRUE(test::ReadFile(root / "out" / "DBF001.CVT") == converted);
    }
}

// A check reads every memo as a conversion does, and keeps no more of it: under the memory
// a conversion of a table with one very long memo needs, the check of it completes too.
TEST(OutOfMemory, ACheckNeedsNoMoreMemoryThanTheConversion) {
    const test::TTempDir tmp("merk_oom_check");
    const fs::path root = tmp.Path;
    fs::create_directories(root / "out");
    const std::string table = (root / "DBF001.DBF").string();
    {
        tablegen::TDbfWriter w(table, tablegen::ProductTable());
        for (std::uint32_t i = 0; i < 2; ++i) {
            tablegen::TGenRecord record = tablegen::ProductRecord(7, i);
            record[23] = "1"; // ARTICLE: both records share the memo
            w.Add(record);
        }
        ASSERT_TRUE(w.Finish());
    }
    // 16 MiB of text in lines, far more than a conversion holds at a time.
    {
        std::ofstream memo(root / "DBF001.DBT", std::ios::binary);
        std::string head(512, '\0');
        head[0] = 2;
        memo << head;
        const std::string line = "A long line of the article's description text.\r\n";
        for (std::size_t n = 0; n < 16 * 1024 * 1024; n += line.size())
            memo << line;
        memo << "\x1A\x1A";
    }
    std::size_t start = 0;
    const auto converted = Convert(root, table, 1, [&] { gPeak = start = gLive.load(); });
    ASSERT_EQ(converted.Status, 0) << converted.Detail;
    const std::size_t need = gPeak.load() - start;
    EXPECT_LT(need, 8u * 1024 * 1024);

    class TLines : public TCheckReport {
      public:
        void Line(std::string_view text) override { Text += std::string(text) + "\n"; }
        std::string Text;
    } lines;
    TCheckCounts counts;
    std::string saved;
    DosGetDir(saved);
    DosChDir((root / "out").string());
    const auto checked = test::RunAsProgram(
        [&] {
            gLimit = gLive.load() + need + need / 20;
            gLimitArmed = true;
            counts = CheckMerkato(table, lines);
        },
        [] {
            InitDiskFiles();
            InitWorkAreas();
        });
    gLimitArmed = false;
    DosChDir(saved);
    EXPECT_EQ(checked.Status, 0) << checked.Detail;
    EXPECT_EQ(counts.Records, 2);
    EXPECT_EQ(counts.Errors, 0) << lines.Text;
}

} // namespace
} // namespace merk
