// Benchmarks of the DBF table: a walk through 200,000 generated product records reading every
// field, beside plain reads of the same file.
#include "dbase/dbf_table.h"
#include "tablegen/table_gen.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kRecords = 200000;
constexpr std::uint64_t kSeed = 1;

struct TBenchTable {
    std::string Base; // path without extension, as TDbfTable takes it
    std::string File;
    std::int64_t Bytes = 0;
    std::vector<std::string> Names;   // every field
    std::vector<std::string> Numbers; // the numeric fields
};

// The generated table, written once into MERK_BENCH_DIR (or the temporary directory) and
// kept for later runs.
const TBenchTable& Table() {
    static const TBenchTable table = [] {
        const char* dir = std::getenv("MERK_BENCH_DIR");
        const std::filesystem::path base =
            (dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path()) /
            ("merk_table_bench_" + std::to_string(kRecords));
        TBenchTable t;
        t.Base = base.string();
        t.File = t.Base + ".DBF";
        if (!std::filesystem::exists(t.File) &&
            !merk::tablegen::WriteProductTable(t.File, kRecords, kSeed)) {
            std::abort();
        }
        t.Bytes = static_cast<std::int64_t>(std::filesystem::file_size(t.File));
        for (const auto& f : merk::tablegen::ProductTable().Fields) {
            t.Names.push_back(f.Name);
            if (f.Type == 'N') t.Numbers.push_back(f.Name);
        }
        return t;
    }();
    return table;
}

void Report(benchmark::State& state, std::int64_t records) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * records);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Table().Bytes);
}

// What a converter does: every record with GoTo(-1), every field by name as text, the
// numeric ones also as numbers.
void BM_WalkFieldsByName(benchmark::State& state) {
    const TBenchTable& b = Table();
    merk::TDbfTable t(b.Base);
    t.Open();
    std::int64_t seen = 0;
    for (auto _ : state) {
        seen = 0;
        for (t.GoTo(merk::mvFirst); !t.Eof; t.GoTo(merk::mvNext)) {
            for (const std::string& name : b.Names)
                benchmark::DoNotOptimize(t.GetString(name));
            for (const std::string& name : b.Numbers)
                benchmark::DoNotOptimize(t.GetNumber(name));
            ++seen;
        }
    }
    if (seen != kRecords) state.SkipWithError("walk did not see every record");
    Report(state, seen);
    t.Close();
}
BENCHMARK(BM_WalkFieldsByName)->Unit(benchmark::kMillisecond);

// The same walk with the fields by number: the cost of the look-up by name is the difference.
void BM_WalkFieldsByNumber(benchmark::State& state) {
    const TBenchTable& b = Table();
    merk::TDbfTable t(b.Base);
    t.Open();
    std::vector<int> numbers;
    for (int n = 1; n <= t.FieldCount; ++n) {
        if (t.FieldType(n) == 'N') numbers.push_back(n);
    }
    std::int64_t seen = 0;
    for (auto _ : state) {
        seen = 0;
        for (t.GoTo(merk::mvFirst); !t.Eof; t.GoTo(merk::mvNext)) {
            for (int n = 1; n <= t.FieldCount; ++n)
                benchmark::DoNotOptimize(t.GetStringNo(n));
            for (int n : numbers)
                benchmark::DoNotOptimize(t.GetNumberNo(n));
            ++seen;
        }
    }
    Report(state, seen);
    t.Close();
}
BENCHMARK(BM_WalkFieldsByNumber)->Unit(benchmark::kMillisecond);

// Only the moves: one positioned read a record.
void BM_WalkRecordsOnly(benchmark::State& state) {
    merk::TDbfTable t(Table().Base);
    t.Open();
    std::int64_t seen = 0;
    for (auto _ : state) {
        seen = 0;
        for (t.GoTo(merk::mvFirst); !t.Eof; t.GoTo(merk::mvNext))
            ++seen;
    }
    Report(state, seen);
    t.Close();
}
BENCHMARK(BM_WalkRecordsOnly)->Unit(benchmark::kMillisecond);

// The floor of a walk that reads each record from the file: one pread per record.
void BM_PlainReadPerRecord(benchmark::State& state) {
    merk::TDbfTable probe(Table().Base);
    const std::int64_t headerLen = probe.HeaderLen;
    const std::size_t recordLen = probe.RecordLen;
    const int fd = open(Table().File.c_str(), O_RDONLY);
    std::vector<char> buf(recordLen);
    for (auto _ : state) {
        for (std::int64_t n = 0; n < kRecords; ++n) {
            if (pread(fd, buf.data(), recordLen,
                      headerLen + n * static_cast<std::int64_t>(recordLen)) !=
                static_cast<ssize_t>(recordLen))
                state.SkipWithError("short read");
            benchmark::DoNotOptimize(buf.data());
        }
    }
    close(fd);
    Report(state, kRecords);
}
BENCHMARK(BM_PlainReadPerRecord)->Unit(benchmark::kMillisecond);

// A plain sequential read of the whole file in blocks of 64 KiB.
void BM_PlainSequentialRead(benchmark::State& state) {
    std::vector<char> buf(64 * 1024);
    for (auto _ : state) {
        const int fd = open(Table().File.c_str(), O_RDONLY);
        while (read(fd, buf.data(), buf.size()) > 0)
            benchmark::DoNotOptimize(buf.data());
        close(fd);
    }
    Report(state, kRecords);
}
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond);

} // namespace
