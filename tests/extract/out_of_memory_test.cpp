// A conversion that runs out of memory half-way ends as run-time error 203, with the exit
// chain run and no output file left, instead of aborting.
#include "dbase/disk_file.h"
#include "dbase/work_area.h"
#include "extract/converters.h"
#include "extract/progress.h"
#include "platform/dos_files.h"
#include "run_outcome.h"
#include "tablegen/table_gen.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

namespace {

// Once armed, the allocations of this process may take this many bytes in all; the one that
// would go past it fails as an exhausted address space makes it fail.
std::atomic<bool> gArmed{false};
std::atomic<std::size_t> gBudget{0};

void* Allocate(std::size_t size) {
    if (gArmed.load()) {
        std::size_t left = gBudget.load();
        do {
            if (size > left) throw std::bad_alloc();
        } while (!gBudget.compare_exchange_weak(left, left - size));
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace merk {
namespace {

namespace fs = std::filesystem;

class TQuiet : public TProgressSink {
  public:
    void Start() override {}
    void Counter(std::int32_t) override {}
};

TEST(OutOfMemory, AConversionEndsWithHeapOverflowAndLeavesNoFile) {
    const fs::path root = test::FreshTempDir("merk_oom");
    fs::create_directories(root / "out");
    const std::string table = (root / "DBF001.DBF").string();
    // 400 records that share one long memo: several MiB of output.
    tablegen::TDbfWriter w(table, tablegen::ProductTable());
    for (std::uint32_t i = 0; i < 400; ++i) {
        tablegen::TGenRecord record = tablegen::ProductRecord(7, i);
        record[23] = "1"; // ARTICLE
        w.Add(record);
    }
    ASSERT_TRUE(w.Finish());
    std::string memo(512, '\0');
    memo[0] = 2;
    for (int i = 0; i < 400; ++i)
        memo += "A long line of the article's description text. ";
    memo += "\x1A\x1A";
    std::ofstream(root / "DBF001.DBT", std::ios::binary) << memo;
    std::ofstream(root / "out" / "DBF001.CVT") << "earlier";

    std::string saved;
    DosGetDir(saved);
    DosChDir((root / "out").string());
    TQuiet quiet;
    SetProgressSink(&quiet);
    auto out = test::RunAsProgram(
        [&] {
            // Enough to open the table and the output, not enough for the whole conversion.
            gBudget = 3 * 1024 * 1024;
            gArmed = true;
            ExtractMerkato(table);
        },
        [] {
            InitDiskFiles();
            InitWorkAreas();
        });
    gArmed = false;
    SetProgressSink(nullptr);
    DosChDir(saved);

    EXPECT_TRUE(out.Ended);
    EXPECT_EQ(out.Code, 203);
    EXPECT_EQ(out.Status, 1);
    // Half-way: some records were converted before memory ran out.
    EXPECT_TRUE(out.Detail.starts_with("DBF001.DBF: record ")) << out.Detail;
    EXPECT_TRUE(out.Detail.ends_with(": out of memory")) << out.Detail;
    EXPECT_NE(out.Detail, "DBF001.DBF: record 1: out of memory");
    std::ifstream in(root / "out" / "DBF001.CVT");
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "out"), {}), 1);
    fs::remove_all(root);
}

} // namespace
} // namespace merk
