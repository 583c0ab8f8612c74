// Benchmarks of the number texts of numeric fields: NumToStr and StrToReal on table values.
#include "dbase/text_utils.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// A numeric field's value and shape, as the product tables hold them.
struct TFieldValue {
    double Value;
    std::int16_t Width;
    std::int16_t Decimals;
};

// Prices with cents, stock counts, tax rates, weights with three decimals and now and then a
// large amount: the mix of the numeric fields of a product record.
std::vector<TFieldValue> FieldValues() {
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<int> cents(1, 9999999);
    std::uniform_int_distribution<int> count(0, 99999);
    std::uniform_int_distribution<int> grams(1, 999999);
    std::uniform_int_distribution<long long> amount(1, 99999999999LL);
    const double rates[] = {0, 7, 16, 19};
    std::vector<TFieldValue> values;
    for (int i = 0; i < 4096; ++i) {
        switch (i % 5) {
        case 0:
            values.push_back({cents(rng) / 100.0, 10, 2});
            break;
        case 1:
            values.push_back({static_cast<double>(count(rng)), 6, 0});
            break;
        case 2:
            values.push_back({rates[i % 4], 5, 2});
            break;
        case 3:
            values.push_back({grams(rng) / 1000.0, 8, 3});
            break;
        default:
            values.push_back({amount(rng) / 100.0 * (i % 2 ? 1 : -1), 14, 2});
            break;
        }
    }
    return values;
}

void BM_NumToStr(benchmark::State& state) {
    const std::vector<TFieldValue> values = FieldValues();
    std::size_t i = 0;
    for (auto _ : state) {
        const TFieldValue& v = values[i++ & 4095];
        benchmark::DoNotOptimize(merk::NumToStr(v.Value, v.Width, v.Decimals));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumToStr);

// The same values without blanks in front into a buffer of the caller, as the converters
// write them.
void BM_NumToChars(benchmark::State& state) {
    const std::vector<TFieldValue> values = FieldValues();
    std::array<char, merk::kMaxNumChars> out;
    std::size_t i = 0;
    for (auto _ : state) {
        const TFieldValue& v = values[i++ & 4095];
        benchmark::DoNotOptimize(merk::NumToChars(v.Value, v.Decimals, out.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumToChars);

// Two-decimal prices only: the commonest field.
void BM_NumToStrPrice(benchmark::State& state) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> cents(1, 9999999);
    std::vector<double> prices;
    for (int i = 0; i < 4096; ++i)
        prices.push_back(cents(rng) / 100.0);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(merk::NumToStr(prices[i++ & 4095], 10, 2));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumToStrPrice);

// The raw field texts of the same values: right-aligned, blanks in front.
void BM_StrToReal(benchmark::State& state) {
    std::vector<std::string> texts;
    for (const TFieldValue& v : FieldValues())
        texts.push_back(merk::NumToStr(v.Value, v.Width, v.Decimals));
    std::size_t i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string& t = texts[i++ & 4095];
        bytes += t.size();
        benchmark::DoNotOptimize(merk::StrToReal(t));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_StrToReal);

// Blank fields and texts that are no number fall back to 0 without parsing.
void BM_StrToRealBlankOrBad(benchmark::State& state) {
    const std::string texts[] = {"          ", "12.50     ", "     1,50", "   N/A"};
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(merk::StrToReal(texts[i++ & 3]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrToRealBlankOrBad);

} // namespace
