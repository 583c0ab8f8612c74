// F1 on the largest help files accepted: parsing one and laying out its topics at the help
// window's width, one topic at a time as the window shows them. Beside the time, the peak of
// the heap during it, per byte of the file.
#include "heap_counter.h"
#include "help_cases.h"

#include <benchmark/benchmark.h>

namespace {

using merk::ui::THelpFile;
using merk::ui::THelpTopic;

void BM_HelpOpen(benchmark::State& state, std::string (*make)()) {
    const std::string text = make();
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = merk::heap::StartPeak();
        {
            const THelpFile file = THelpFile::FromText(text);
            std::size_t lines = 0;
            for (const THelpTopic& topic : file.Topics())
                lines += topic.Layout(58).size();
            benchmark::DoNotOptimize(lines);
        }
        peak = std::max(peak, merk::heap::Peak - before);
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["bytes_per_byte"] = static_cast<double>(peak) / static_cast<double>(text.size());
}

const bool kRegistered = [] {
    for (const merk::helpcases::TCase& c : merk::helpcases::Cases())
        benchmark::RegisterBenchmark((std::string("BM_HelpOpen/") + c.Name).c_str(), BM_HelpOpen,
                                     c.Make)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
