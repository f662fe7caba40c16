// The shortest text of the batch rows' numbers (ShortestDigits, Dragonbox) beside std::to_chars,
// whose bytes it gives, on the numbers of the intersection benchmarks' cases: no geometry timed,
// no CSV.
#include <benchmark/benchmark.h>

#include <charconv>
#include <vector>

#include "bench/BenchCases.h"
#include "digits/ShortestDigits.h"

namespace prunik::bench {

using namespace geometry;

namespace {

// The shortest text of every number in the rows (ShortestDigits, Dragonbox), alone: no geometry,
// no CSV.
void BatchNumbersToTextAlone(benchmark::State& state) {
    std::vector<double> numbers;
    for (const AccuracyCase& c : BenchCases())
        AppendRowNumbers(c, numbers);
    char text[32];
    for (auto _ : state) {
        for (double x : numbers) {
            benchmark::DoNotOptimize(digits::ShortestDigits(x, text, text + sizeof text));
        }
    }
    CountPerCase(state);
    state.counters["numbers_per_case"] = double(numbers.size()) / double(BenchCases().size());
}
BENCHMARK(BatchNumbersToTextAlone);

// std::to_chars on the same numbers, whose bytes ShortestDigits gives.
void BatchNumbersToCharsAlone(benchmark::State& state) {
    std::vector<double> numbers;
    for (const AccuracyCase& c : BenchCases())
        AppendRowNumbers(c, numbers);
    char text[32];
    for (auto _ : state) {
        for (double x : numbers) {
            benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, x).ptr);
        }
    }
    CountPerCase(state);
}
BENCHMARK(BatchNumbersToCharsAlone);

}  // namespace

}  // namespace prunik::bench
