// Work-area walk of a 200,000-record table with memos, beside a plain read of its files.
#include "dbase/work_area.h"
#include "platform/runtime.h"
#include "tablegen/memo_gen.h"
#include "tablegen/table_gen.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kRecords = 200000;
constexpr std::uint64_t kSeed = 7;
// About 1.5 KB of memo text a record.
constexpr std::size_t kMemoBytes = 1500;
constexpr std::uint16_t kMemoWidth = 72;

struct TBenchTable {
    std::string Base; // path without extension
    std::int64_t Bytes = 0;
};

std::filesystem::path DataDir() {
    const char* dir = std::getenv("MERK_BENCH_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

// A memo of about kMemoBytes bytes of article text: lines of words in paragraphs ended by
// CR LF, the same for the same record on every run.
std::string MemoText(std::uint64_t index) {
    static constexpr const char* kWords[] = {
        "processor", "with",  "fast",    "memory", "expandable", "to",    "and",
        "drive",     "board", "quality", "the",    "for",        "cable", "monitor",
        "keyboard",  "of",    "a",       "modern", "warranty",   "card"};
    std::uint64_t state = index * 6364136223846793005ULL + 1442695040888963407ULL;
    std::string text;
    std::size_t line = 0;
    while (text.size() < kMemoBytes) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::string word = kWords[(state >> 33) % std::size(kWords)];
        if (line > 0) {
            text += ' ';
            ++line;
        }
        text += word;
        line += word.size();
        if (line > 64) {
            text += "\r\n";
            line = 0;
        }
    }
    return text;
}

// The table of a memo layout, written once and kept for later runs.
const TBenchTable& Table(std::uint8_t version) {
    static std::map<std::uint8_t, TBenchTable> tables;
    if (auto it = tables.find(version); it != tables.end()) return it->second;
    TBenchTable t;
    t.Base = (DataDir() /
              ("merk_area_bench_" + std::to_string(version) + "_" + std::to_string(kRecords)))
                 .string();
    const std::string dbf = t.Base + ".DBF";
    const std::string dbt = t.Base + ".DBT";
    if (!std::filesystem::exists(dbf) || !std::filesystem::exists(dbt)) {
        merk::tablegen::TGenTable layout = merk::tablegen::ProductTable();
        layout.Version = version;
        std::size_t memoField = 0;
        while (layout.Fields[memoField].Type != 'M')
            ++memoField;
        merk::tablegen::TDbfWriter table(dbf, layout);
        merk::tablegen::TDbtWriter memos(dbt, merk::tablegen::DbtLayoutOf(version));
        for (std::uint32_t i = 0; i < kRecords; ++i) {
            merk::tablegen::TGenRecord r = merk::tablegen::ProductRecord(kSeed, i);
            r[memoField] = std::to_string(memos.Add(MemoText(i)));
            table.Add(r);
        }
        if (!table.Finish() || !memos.Finish())
            std::fprintf(stderr, "cannot write %s\n", t.Base.c_str());
    }
    t.Bytes = static_cast<std::int64_t>(std::filesystem::file_size(dbf) +
                                        std::filesystem::file_size(dbt));
    return tables.emplace(version, t).first->second;
}

// The converters' way: area 1, the table opened by name, every field read by name on every
// record, each memo loaded and all its lines fetched.
void BM_AreaWalk(benchmark::State& state) {
    const TBenchTable& table = Table(static_cast<std::uint8_t>(state.range(0)));
    merk::InitWorkAreas();
    std::int64_t records = 0;
    for (auto _ : state) {
        merk::AreaSelect(1);
        merk::AreaUse(table.Base);
        merk::TWorkAreaTable& t = *merk::AreaTable(1);
        std::vector<std::pair<std::string, char>> fields;
        for (int i = 1; i <= t.FieldCount; ++i)
            fields.push_back({t.FieldName(i), t.FieldType(i)});
        merk::AreaSetMemoWidth(kMemoWidth);
        std::size_t bytes = 0;
        double sum = 0;
        for (merk::AreaGoTop(); !merk::AreaEof(); merk::AreaSkip(1)) {
            for (const auto& [name, type] : fields) {
                if (type == 'N') {
                    sum += merk::AreaFieldNumber(name);
                } else if (type == 'M') {
                    merk::AreaLoadMemo(name);
                    const std::uint16_t lines = merk::AreaMemoLineCount();
                    for (std::uint16_t n = 1; n <= lines; ++n)
                        bytes += merk::AreaMemoLine(n).size();
                } else {
                    bytes += merk::AreaFieldString(name).size();
                }
            }
            ++records;
        }
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(sum);
        merk::AreaCloseAll();
    }
    state.SetItemsProcessed(records);
    state.SetBytesProcessed(state.iterations() * table.Bytes);
}

// Reads a file front to back in 64 KiB pieces; the bytes read.
std::int64_t ReadWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    std::vector<char> buf(65536);
    std::int64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;)
        total += n;
    ::close(fd);
    return total;
}

void BM_PlainRead(benchmark::State& state) {
    const TBenchTable& table = Table(static_cast<std::uint8_t>(state.range(0)));
    for (auto _ : state) {
        std::int64_t bytes = ReadWhole(table.Base + ".DBF") + ReadWhole(table.Base + ".DBT");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * table.Bytes);
}

// 0x83: dBASE III memo file; 0x8B: dBASE IV memo file.
BENCHMARK(BM_AreaWalk)->Arg(0x83)->Arg(0x8B)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_PlainRead)->Arg(0x83)->Arg(0x8B)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace
