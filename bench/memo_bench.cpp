// Benchmarks of the memo files: every memo of a file of 200,000 memos of about 1.5 KB read
// into wrapped lines and fetched, in both layouts, beside a plain sequential read of the file.
#include "dbase/memo_file.h"
#include "platform/dos_files.h"
#include "tablegen/memo_gen.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using merk::tablegen::TDbtLayout;

constexpr std::uint32_t kMemos = 200000;
constexpr std::size_t kMemoBytes = 1500;
constexpr std::uint16_t kMemoWidth = 72;

std::filesystem::path DataDir() {
    const char* dir = std::getenv("MERK_BENCH_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

// Fixed, so that MemoText gives the same text for an index on every call and every run. MemoSet
// depends on that when it works out the blocks of a kept file.
constexpr std::uint64_t kSeed = 3;

std::string MemoText(std::uint32_t index) {
    return merk::tablegen::ProductMemoText(kSeed, index, kMemoBytes);
}

struct TMemoSet {
    std::string Base; // path without extension
    std::vector<std::int32_t> Blocks;
    std::int64_t Bytes = 0;
};

// The memo file of a layout, written on first use (and kept for later runs).
const TMemoSet& MemoSet(TDbtLayout layout) {
    static std::map<TDbtLayout, TMemoSet> sets;
    if (auto it = sets.find(layout); it != sets.end()) return it->second;
    TMemoSet set;
    set.Base = (DataDir() / ("merk_memo_bench_product_" +
                             std::string(layout == TDbtLayout::Dbase4 ? "4" : "3") + "_" +
                             std::to_string(kMemos)))
                   .string();
    const std::string path = set.Base + ".DBT";
    // The block numbers follow from the texts alone, so a kept file needs no index.
    std::uint32_t block = 1;
    // Each memo starts where the one before it ended, with the first at block 1. If the first two
    // take 3 and 2 blocks, they start at 1 and 4 and block ends at 6, the block count of the file
    // with block 0 included.
    for (std::uint32_t i = 0; i < kMemos; ++i) {
        set.Blocks.push_back(std::int32_t(block));
        block += merk::tablegen::DbtBlocksFor(layout, MemoText(i).size());
    }
    // A kept file is accepted on its size alone, so one cut short is written again. Its name holds
    // the layout and the memo count but not the seed or the text length; after a change to those,
    // delete the kept files.
    if (!std::filesystem::exists(path) ||
        std::filesystem::file_size(path) != std::uintmax_t(block) * merk::kMemoBlockSize) {
        // The memos must go in by rising index, as in the loop above, or the numbers in Blocks
        // would not point at their starts.
        merk::tablegen::TDbtWriter writer(path, layout);
        for (std::uint32_t i = 0; i < kMemos; ++i)
            writer.Add(MemoText(i));
        if (!writer.Finish()) std::abort();
    }
    set.Bytes = std::int64_t(std::filesystem::file_size(path));
    // References into a std::map stay valid when other layouts are added later, so callers may
    // hold on to the result.
    return sets.emplace(layout, std::move(set)).first->second;
}

void BM_ReadEveryMemo(benchmark::State& state, TDbtLayout layout) {
    const TMemoSet& set = MemoSet(layout);
    std::unique_ptr<merk::TMemoFile> file;
    if (layout == TDbtLayout::Dbase4) {
        file = std::make_unique<merk::TMemoFile4>(set.Base, 0x8B);
    } else {
        file = std::make_unique<merk::TMemoFile>(set.Base, 0x83);
    }
    merk::TMemoFile& memo = *file;
    // Opening and setting the width happen once, outside the timing.
    memo.OpenMemo();
    memo.SetWidth(kMemoWidth);
    std::int64_t lines = 0;
    for (auto _ : state) {
        std::size_t chars = 0;
        for (const std::int32_t block : set.Blocks) {
            memo.ReadMemo(block);
            const std::int16_t count = memo.LineCount();
            for (std::int16_t n = 0; n < count; ++n)
                chars += memo.GetLine(n).size();
            lines += count;
        }
        benchmark::DoNotOptimize(chars);
    }
    memo.Close();
    state.SetItemsProcessed(state.iterations() * kMemos);
    state.SetBytesProcessed(state.iterations() * set.Bytes);
    // lines adds up over all iterations, hence the division by iterations times memos; the max
    // keeps the divisor from being zero.
    state.counters["lines/memo"] =
        double(lines) / double(std::max<std::int64_t>(1, state.iterations() * kMemos));
}

// The floor: the same file read front to back in 64 KiB pieces.
void BM_PlainRead(benchmark::State& state, TDbtLayout layout) {
    const TMemoSet& set = MemoSet(layout);
    std::vector<char> buf(1 << 16);
    for (auto _ : state) {
        int handle = -1;
        // Here the open and the close are timed too, once for each pass over the file.
        if (merk::DosOpen(set.Base + ".DBT", 0, handle) != 0) std::abort();
        std::int64_t pos = 0;
        std::size_t done = 0;
        do {
            merk::DosReadAt(handle, pos, buf.data(), buf.size(), done);
            // A read that does not fill the buffer ends the loop. A file of 150,000 bytes takes
            // reads of 65,536, 65,536 and 18,928; one that is an exact multiple of the buffer
            // takes a last read of 0 bytes.
            pos += std::int64_t(done);
        } while (done == buf.size());
        merk::DosClose(handle);
        benchmark::DoNotOptimize(pos);
    }
    state.SetItemsProcessed(state.iterations() * kMemos);
    state.SetBytesProcessed(state.iterations() * set.Bytes);
}

BENCHMARK_CAPTURE(BM_ReadEveryMemo, dBase3, TDbtLayout::Dbase3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadEveryMemo, dBase4, TDbtLayout::Dbase4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainRead, dBase3, TDbtLayout::Dbase3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainRead, dBase4, TDbtLayout::Dbase4)->Unit(benchmark::kMillisecond);

} // namespace
