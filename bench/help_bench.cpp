// F1 on the largest help file accepted: parsing it and laying out its topics at the help
// window's width, one topic at a time as the window shows them. Beside the time, the peak of
// the heap during it, per byte of the file (operator new is counted in this program).
#include "ui/help_file.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<std::size_t> Live{0};
std::atomic<std::size_t> Peak{0};

void* Allocate(std::size_t n) {
    // The size sits in front of the block, so that delete knows what it gives back.
    auto* p = static_cast<std::size_t*>(std::malloc(n + 16));
    if (!p) throw std::bad_alloc();
    *p = n;
    const std::size_t now = Live += n;
    std::size_t peak = Peak;
    while (now > peak && !Peak.compare_exchange_weak(peak, now)) {
    }
    return reinterpret_cast<char*>(p) + 16;
}

void Release(void* q) noexcept {
    if (!q) return;
    auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(q) - 16);
    Live -= *p;
    std::free(p);
}

} // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

using merk::ui::THelpFile;
using merk::ui::THelpTopic;

constexpr std::size_t kSize = THelpFile::kMaxSize;

// `unit` repeated after `head` up to the largest size accepted.
std::string Fill(std::string head, std::string_view unit) {
    while (head.size() + unit.size() <= kSize)
        head += unit;
    return head;
}

// 300,000 cross-references that lead nowhere among 380,000 that do.
std::string ManyReferences() {
    std::string text = ".topic 0 start\nStart.\n.topic 1\n";
    std::size_t line = 0;
    for (int i = 0; text.size() < kSize - 16; ++i) {
        text += i % 9 < 4 ? "{a:q} " : "{b:0} ";
        if (++line % 40 == 0) text += '\n';
    }
    return text;
}

std::string ShortParagraphs() { return Fill(".topic 0 start\n", "a\n\n"); }
std::string EmptyLines() { return Fill(".topic 0 start\na\n", "\n") + "a"; }
std::string FixedLines() { return Fill(".topic 0 start\n", " a\n"); }
std::string TinyTopics() { return Fill(".topic 0 start\n", ".topic\n"); }
std::string OneLetterRefs() {
    std::string line;
    while (line.size() < 250)
        line += "{a:0}";
    return Fill(".topic 0 start\n", line + "\n");
}
std::string UnknownDirectives() { return Fill(".topic 0 start\n", ".\n"); }
std::string EmptyReferences() {
    std::string line;
    while (line.size() < 254)
        line += "{}";
    return Fill(".topic 0 start\n", line + "\n");
}
std::string Tabs() { return Fill(".topic 0 start\n", " " + std::string(253, '\t') + "a\n"); }

void BM_HelpOpen(benchmark::State& state, std::string (*make)()) {
    const std::string text = make();
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = Live;
        Peak = before;
        {
            const THelpFile file = THelpFile::FromText(text);
            std::size_t lines = 0;
            for (const THelpTopic& topic : file.Topics())
                lines += topic.Layout(58).size();
            benchmark::DoNotOptimize(lines);
        }
        peak = std::max(peak, Peak - before);
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["bytes_per_byte"] = static_cast<double>(peak) / static_cast<double>(text.size());
}
BENCHMARK_CAPTURE(BM_HelpOpen, many_references, ManyReferences)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HelpOpen, short_paragraphs, ShortParagraphs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HelpOpen, empty_lines, EmptyLines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HelpOpen, fixed_lines, FixedLines)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HelpOpen, tiny_topics, TinyTopics)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HelpOpen, one_letter_refs, OneLetterRefs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HelpOpen, unknown_directives, UnknownDirectives)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HelpOpen, empty_references, EmptyReferences)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HelpOpen, tabs, Tabs)->Unit(benchmark::kMillisecond);

} // namespace
