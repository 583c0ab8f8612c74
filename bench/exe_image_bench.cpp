// The integrity check at start: the built program's own file mapped, its read-only loaded
// bytes digested and compared with its stamp, as every start of merkext does.
#include "platform/exe_image.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <vector>

namespace {

// Opened at its end, so that tellg gives the size for the buffer before the seek back to the
// start.
std::vector<std::uint8_t> ReadProgram() {
    std::ifstream in(MERKEXT_PATH, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void BM_CheckExecutable(benchmark::State& state) {
    const std::vector<std::uint8_t> program = ReadProgram();
    std::size_t at = 0;
    std::string problem;
    // Runs before the timed loop: it finds where the stamp lies, or fills in the text the
    // benchmark is skipped with. The stamp is then copied out once, so that the loop times
    // CheckExecutable alone, which gets the path and not the bytes read here.
    if (!merk::FindStamp(program, at, problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const std::vector<std::uint8_t> stamp(program.begin() + static_cast<std::ptrdiff_t>(at),
                                          program.begin() +
                                              static_cast<std::ptrdiff_t>(at + merk::kStampSize));
    for (auto _ : state) {
        if (!merk::CheckExecutable(MERKEXT_PATH, stamp, problem)) {
            state.SkipWithError(problem.c_str());
            return;
        }
    }
    // The rate counts the whole file for each check, whatever share of it is digested.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(program.size()));
    state.counters["file_bytes"] = static_cast<double>(program.size());
}
BENCHMARK(BM_CheckExecutable)->Unit(benchmark::kMillisecond);

} // namespace
