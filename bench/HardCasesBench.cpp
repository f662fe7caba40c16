// The hard cases beside the usual one: ComputeCase on the slowest case found of each hard family
// (tests/geometry/HardCases.h: far geoids, discs and needles, foci ulps apart at the ends of the
// scales, thin spheroids, coaxial cones, horizons), and on every case of a seeded sweep of each
// family, timed against the README's Earth case in the same rounds, interleaved, and reported as
// ratios of their times: a hard case's cost in Earth cases. Measured, never asserted.
//
// Counters: ratio, the least time of a call of the case over the rounds against the least of the
// Earth case's (the least, so that a round another process took does not count); case_us and
// earth_us, those least times; for a sweep, worst_ratio and mean_ratio over its cases, and cases.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchCases.h"
#include "case/Case.h"
#include "platform/threads/Clock.h"
#include "tests/geometry/HardCases.h"

namespace prunik::bench {

using namespace geometry;

using platform::PlatformClock;

namespace {

// Calls of the Earth case in each round, timed together: far above the clock's own cost and
// resolution, some tens of nanoseconds, against the 1 µs of a call.
constexpr int kEarthCalls = 16;
// Cases of each row of a family in its sweep.
constexpr int kSweepCasesPerRow = 20;

void Compute(const double (&values)[13]) {
    cases::RunInputsRecord inputs;
    cases::BindValues(values, inputs);
    cases::CaseResult result;
    cases::ComputeCase(inputs, result);
    benchmark::DoNotOptimize(result);
}

// The time of a call of the case, in µs, over the given number of calls.
double MicrosecondsOf(const double (&values)[13], int calls) {
    const PlatformClock::time_point start = PlatformClock::now();
    for (int k = 0; k < calls; ++k)
        Compute(values);
    const std::chrono::duration<double, std::micro> spent = PlatformClock::now() - start;
    return spent.count() / calls;
}

void HardestCase(benchmark::State& state, const HardBenchCase* hard) {
    double earth = INFINITY, hardest = INFINITY;
    for (auto _ : state) {
        earth = std::min(earth, MicrosecondsOf(kEarthCase, kEarthCalls));
        hardest = std::min(hardest, MicrosecondsOf(hard->values, 1));
    }
    state.counters["earth_us"] = earth;
    state.counters["case_us"] = hardest;
    state.counters["ratio"] = hardest / earth;
    state.SetLabel(std::string(hard->family) + ": " + hard->what);
}

// The sweep's cases of a family: kSweepCasesPerRow of each row, each from a seed of its own.
std::vector<FamilyCase> SweepCases(HardFamily family) {
    std::vector<FamilyCase> all;
    for (int row = 0; row < HardFamilyRows(family); ++row)
        for (int k = 0; k < kSweepCasesPerRow; ++k) {
            EngineDraws draws(7'000'000 + std::uint64_t(family) * 10'000 + std::uint64_t(row) * 10 +
                              std::uint64_t(k));
            FamilyCase c;
            while (!ConstructHardCase(family, row, draws, c)) {
            }
            all.push_back(c);
        }
    return all;
}

void HardFamilySweep(benchmark::State& state, HardFamily family) {
    const std::vector<FamilyCase> cases = SweepCases(family);
    std::vector<double> least(cases.size(), INFINITY);
    double earth = INFINITY;
    for (auto _ : state) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            // The Earth case beside every few of the family's, so that both see the same machine.
            if (k % 8 == 0)
                earth = std::min(earth, MicrosecondsOf(kEarthCase, kEarthCalls));
            least[k] = std::min(least[k], MicrosecondsOf(cases[k].values, 1));
        }
    }
    double worst = 0, sum = 0;
    std::size_t worstAt = 0;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        sum += least[k];
        if (least[k] > worst) {
            worst = least[k];
            worstAt = k;
        }
    }
    state.counters["earth_us"] = earth;
    state.counters["worst_ratio"] = worst / earth;
    state.counters["mean_ratio"] = sum / double(cases.size()) / earth;
    state.counters["cases"] = double(cases.size());
    state.SetLabel(std::string(HardFamilyName(family)) + ", slowest in row " +
                   HardFamilyRowLabel(family, int(worstAt) / kSweepCasesPerRow));
}

// The Earth case against itself: the ratio of two interleaved timings of one case, the noise of
// the ratios above.
void EarthBesideItself(benchmark::State& state) {
    double first = INFINITY, second = INFINITY;
    for (auto _ : state) {
        first = std::min(first, MicrosecondsOf(kEarthCase, kEarthCalls));
        second = std::min(second, MicrosecondsOf(kEarthCase, 1));
    }
    state.counters["earth_us"] = first;
    state.counters["ratio"] = second / first;
}

// A family's name in the benchmarks' names.
const char* ShortName(HardFamily family) {
    switch (family) {
        case HardFamily::FarGeoid:
            return "far_geoids";
        case HardFamily::ThinGeoid:
            return "discs_and_needles";
        case HardFamily::NearFoci:
            return "foci_ulps_apart";
        case HardFamily::ThinSpheroid:
            return "thin_spheroids";
        case HardFamily::Coaxial:
            return "coaxial_cones";
        case HardFamily::Horizon:
            return "horizons";
    }
    return "";
}

int RegisterHardCases() {
    for (const HardBenchCase& hard : HardestCases())
        benchmark::RegisterBenchmark((std::string("HardestCase/") + hard.name).c_str(), HardestCase,
                                     &hard);
    benchmark::RegisterBenchmark("HardestCase/earth_beside_itself", EarthBesideItself);
    for (HardFamily family : kHardFamilies)
        benchmark::RegisterBenchmark((std::string("HardFamilySweep/") + ShortName(family)).c_str(),
                                     HardFamilySweep, family);
    return 0;
}

const int kRegistered = RegisterHardCases();

}  // namespace

}  // namespace prunik::bench
