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
    std::mt19937_64 Rng(42);
    std::uniform_int_distribution<int> Cents(1, 9999999);
    std::uniform_int_distribution<int> Count(0, 99999);
    std::uniform_int_distribution<int> Grams(1, 999999);
    std::uniform_int_distribution<long long> Amount(1, 99999999999LL);
    const double Rates[] = {0, 7, 16, 19};
    std::vector<TFieldValue> Values;
    for (int I = 0; I < 4096; ++I) {
        switch (I % 5) {
        case 0:
            Values.push_back({Cents(Rng) / 100.0, 10, 2});
            break;
        case 1:
            Values.push_back({static_cast<double>(Count(Rng)), 6, 0});
            break;
        case 2:
            Values.push_back({Rates[I % 4], 5, 2});
            break;
        case 3:
            Values.push_back({Grams(Rng) / 1000.0, 8, 3});
            break;
        default:
            Values.push_back({Amount(Rng) / 100.0 * (I % 2 ? 1 : -1), 14, 2});
            break;
        }
    }
    return Values;
}

void BM_NumToStr(benchmark::State& State) {
    const std::vector<TFieldValue> Values = FieldValues();
    std::size_t I = 0;
    for (auto _ : State) {
        const TFieldValue& V = Values[I++ & 4095];
        benchmark::DoNotOptimize(merk::NumToStr(V.Value, V.Width, V.Decimals));
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_NumToStr);

// The same values without blanks in front into a buffer of the caller, as the converters
// write them.
void BM_NumToChars(benchmark::State& State) {
    const std::vector<TFieldValue> Values = FieldValues();
    std::array<char, merk::MaxNumChars> Out;
    std::size_t I = 0;
    for (auto _ : State) {
        const TFieldValue& V = Values[I++ & 4095];
        benchmark::DoNotOptimize(merk::NumToChars(V.Value, V.Decimals, Out.data()));
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_NumToChars);

// Two-decimal prices only: the commonest field.
void BM_NumToStrPrice(benchmark::State& State) {
    std::mt19937_64 Rng(7);
    std::uniform_int_distribution<int> Cents(1, 9999999);
    std::vector<double> Prices;
    for (int I = 0; I < 4096; ++I)
        Prices.push_back(Cents(Rng) / 100.0);
    std::size_t I = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(merk::NumToStr(Prices[I++ & 4095], 10, 2));
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_NumToStrPrice);

// The raw field texts of the same values: right-aligned, blanks in front.
void BM_StrToReal(benchmark::State& State) {
    std::vector<std::string> Texts;
    for (const TFieldValue& V : FieldValues())
        Texts.push_back(merk::NumToStr(V.Value, V.Width, V.Decimals));
    std::size_t I = 0;
    std::size_t Bytes = 0;
    for (auto _ : State) {
        const std::string& T = Texts[I++ & 4095];
        Bytes += T.size();
        benchmark::DoNotOptimize(merk::StrToReal(T));
    }
    State.SetItemsProcessed(State.iterations());
    State.SetBytesProcessed(static_cast<std::int64_t>(Bytes));
}
BENCHMARK(BM_StrToReal);

// Blank fields and texts that are no number fall back to 0 without parsing.
void BM_StrToRealBlankOrBad(benchmark::State& State) {
    const std::string Texts[] = {"          ", "12.50     ", "     1,50", "   N/A"};
    std::size_t I = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(merk::StrToReal(Texts[I++ & 3]));
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_StrToRealBlankOrBad);

} // namespace
