// The fixed costs inside one run of the geometry: the extended cosine and sine of the cone's angle
// that ComputeSection forms, and SolveCubic on each of its branches. They bound from below what
// any rework of the pencil's own arithmetic can save. Beside them, each correctly rounded function
// of ExtendedMath.h against the implementation that its fast path replaced
// (tests/elementary/present) and the C library's own function of long double, on the same
// arguments, interleaved block by block in one benchmark so that the machine's load falls on all
// three alike: the counters give each one's time a call and the ratios. Both throughput (the
// arguments independent) and latency (each argument formed from the last result, as the geometry
// chains them) are measured.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"
#include "geometry/Scalar.h"
#include "tests/elementary/present/ExtendedMath.h"

namespace prunik::bench {

using namespace elementary;

namespace {

// fi = 60 degrees in radians, as the section forms it.
constexpr double kConeAngle = 1.0471975511965976;

void ExtendedCosineAndSine(benchmark::State& state) {
    double phi = kConeAngle;
    for (auto _ : state) {
        benchmark::DoNotOptimize(phi);
        prunik::Extended sinExtended;
        prunik::Extended cosExtended;
        elementary::ExtendedSinCos(phi, sinExtended, cosExtended);
        const double cosPhi = cosExtended;
        const double sinPhi = sinExtended;
        benchmark::DoNotOptimize(cosPhi);
        benchmark::DoNotOptimize(sinPhi);
    }
}
BENCHMARK(ExtendedCosineAndSine);

// The unit-sphere pencil cubic, roots −1, −0.25 and −4: the trigonometric branch.
void SolveCubicThreeRealRoots(benchmark::State& state) {
    double c2 = 5.25;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c2);
        double x = 0;
        geometry::SolveCubic(c2, 5.25, 1.0, x);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(SolveCubicThreeRealRoots);

// x³ + x + 1: one real root, the cube-root branch.
void SolveCubicOneRealRoot(benchmark::State& state) {
    double c2 = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c2);
        double x = 0;
        geometry::SolveCubic(c2, 1.0, 1.0, x);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(SolveCubicOneRealRoot);

using Function = Extended (*)(Extended);

// One function as each of the three implementations gives it, on the range that the geometry
// uses it on; for the latency, the map that turns a result back into an argument of that range
// with one multiplication and one addition, which the measured latency includes.
struct Compared {
    Function ours, present, platform;
    Extended lo, hi;
    Extended scale, shift;  // next argument = scale·result + shift
};

// The arguments of one function: uniform over its range.
std::vector<Extended> Arguments(Extended lo, Extended hi) {
    constexpr std::size_t kCount = 1024;
    std::mt19937_64 generator(20261222);
    std::uniform_real_distribution<Extended> uniform(lo, hi);
    std::vector<Extended> arguments(kCount);
    for (Extended& x : arguments) {
        x = uniform(generator);
    }
    return arguments;
}

// Nanoseconds of one block of calls of f on the arguments, each independent of the others; the
// call goes through a pointer, so that no side is inlined into the loop.
double ThroughputBlock(Function f, const std::vector<Extended>& arguments) {
    const auto start = std::chrono::steady_clock::now();
    for (Extended x : arguments) {
        benchmark::DoNotOptimize(f(x));
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
}

// The same number of calls, each argument formed from the result before.
double LatencyBlock(Function f, const Compared& c, std::size_t calls) {
    Extended x = (c.lo + c.hi) / 2;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < calls; ++i) {
        x = c.scale * f(x) + c.shift;
    }
    benchmark::DoNotOptimize(x);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
}

void Report(benchmark::State& state, const double total[3], double calls) {
    state.counters["ours_ns"] = total[0] / calls;
    state.counters["present_ns"] = total[1] / calls;
    state.counters["libc_ns"] = total[2] / calls;
    state.counters["ours_to_present"] = total[0] / total[1];
    state.counters["ours_to_libc"] = total[0] / total[2];
}

void Throughput(benchmark::State& state, Compared c) {
    const std::vector<Extended> arguments = Arguments(c.lo, c.hi);
    const Function functions[3] = {c.ours, c.present, c.platform};
    double total[3] = {};
    double calls = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            total[k] += ThroughputBlock(functions[k], arguments);
        }
        calls += static_cast<double>(arguments.size());
    }
    Report(state, total, calls);
}

void Latency(benchmark::State& state, Compared c) {
    constexpr std::size_t kCalls = 1024;
    const Function functions[3] = {c.ours, c.present, c.platform};
    double total[3] = {};
    double calls = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            total[k] += LatencyBlock(functions[k], c, kCalls);
        }
        calls += kCalls;
    }
    Report(state, total, calls);
}

Extended PlatformExp(Extended x) {
    return std::exp(x);
}
Extended PlatformLog(Extended x) {
    return std::log(x);
}
Extended PlatformAtan(Extended x) {
    return std::atan(x);
}
Extended PlatformSin(Extended x) {
    return std::sin(x);
}
Extended PlatformCos(Extended x) {
    return std::cos(x);
}

// The values rounded on to double, as ArcCos, SolveCubic and SinH take them; the C library's
// rounded the same way.
Extended AtanToDouble(Extended x) {
    return ExtendedAtanToDouble(x, 0);
}
Extended PresentAtanToDouble(Extended x) {
    return present::ExtendedAtanToDouble(x, 0);
}
Extended PlatformAtanToDouble(Extended x) {
    return static_cast<double>(std::atan(x));
}
Extended CosToDouble(Extended x) {
    return ExtendedCosToDouble(x, -2);
}
Extended PresentCosToDouble(Extended x) {
    return present::ExtendedCosToDouble(x, -2);
}
Extended PlatformCosToDouble(Extended x) {
    return static_cast<double>(-2 * std::cos(x));
}
Extended SinHToDouble(Extended x) {
    return ExtendedExpHalfSumToDouble(x, -1);
}
Extended PresentSinHToDouble(Extended x) {
    return present::ExtendedExpHalfSumToDouble(x, -1);
}
Extended PlatformSinHToDouble(Extended x) {
    return static_cast<double>((std::exp(x) - std::exp(-x)) / 2);
}

// SinH and CosH of ArSinH(ρ)/3 and ArCosH(ρ)/3; the cube root's ln|x|/3.
constexpr Extended kExpLo = -240;
constexpr Extended kExpHi = 240;
// ArSinH, ArCosH and the cube root: from just above 1 to far beyond.
constexpr Extended kLogLo = 1;
constexpr Extended kLogHi = 1e6;
// ArcCos: √(1 − x²)/x over x in (0, 1]; the geodetic coordinates' quotients in [−1, 1].
constexpr Extended kAtanLo = 0;
constexpr Extended kAtanHi = 50;
constexpr Extended kUnitLo = -1;
constexpr Extended kUnitHi = 1;
// φ within a turn.
constexpr Extended kTrigLo = -6.2831853071795864769L;
constexpr Extended kTrigHi = 6.2831853071795864769L;

// Each map keeps a chain inside its range: exp(x)·1e-3 stays below 240 from any start near 0;
// ln x + 3 stays above 1; 0.5·atan x + 0.3 in (−0.5, 1.1); sin x + 0.7 and cos x + 0.7 in
// [−0.3, 1.7].
const Compared kExp{
    elementary::ExtendedExp, present::ExtendedExp, PlatformExp, kExpLo, kExpHi, 1e-3L, 0};
const Compared kLog{
    elementary::ExtendedLog, present::ExtendedLog, PlatformLog, kLogLo, kLogHi, 1, 3};
const Compared kAtan{
    elementary::ExtendedAtan, present::ExtendedAtan, PlatformAtan, kAtanLo, kAtanHi, 0.5L, 0.3L};
const Compared kAtanOfUnit{
    elementary::ExtendedAtan, present::ExtendedAtan, PlatformAtan, kUnitLo, kUnitHi, 0.5L, 0.3L};
const Compared kSin{
    elementary::ExtendedSin, present::ExtendedSin, PlatformSin, kTrigLo, kTrigHi, 1, 0.7L};
const Compared kCos{
    elementary::ExtendedCos, present::ExtendedCos, PlatformCos, kTrigLo, kTrigHi, 1, 0.7L};
const Compared kAtanToDouble{
    AtanToDouble, PresentAtanToDouble, PlatformAtanToDouble, kAtanLo, kAtanHi, 0.5L, 0.3L};
const Compared kCosToDouble{
    CosToDouble, PresentCosToDouble, PlatformCosToDouble, kTrigLo, kTrigHi, 1, 0.7L};
const Compared kSinHToDouble{
    SinHToDouble, PresentSinHToDouble, PlatformSinHToDouble, kExpLo, kExpHi, 1e-3L, 0.5L};

BENCHMARK_CAPTURE(Throughput, Exp, kExp);
BENCHMARK_CAPTURE(Throughput, Log, kLog);
BENCHMARK_CAPTURE(Throughput, Atan, kAtan);
BENCHMARK_CAPTURE(Throughput, AtanOfUnit, kAtanOfUnit);
BENCHMARK_CAPTURE(Throughput, Sin, kSin);
BENCHMARK_CAPTURE(Throughput, Cos, kCos);
BENCHMARK_CAPTURE(Throughput, AtanToDouble, kAtanToDouble);
BENCHMARK_CAPTURE(Throughput, CosToDouble, kCosToDouble);
BENCHMARK_CAPTURE(Throughput, SinHToDouble, kSinHToDouble);
BENCHMARK_CAPTURE(Latency, Exp, kExp);
BENCHMARK_CAPTURE(Latency, Log, kLog);
BENCHMARK_CAPTURE(Latency, Atan, kAtan);
BENCHMARK_CAPTURE(Latency, Sin, kSin);
BENCHMARK_CAPTURE(Latency, Cos, kCos);
BENCHMARK_CAPTURE(Latency, AtanToDouble, kAtanToDouble);
BENCHMARK_CAPTURE(Latency, CosToDouble, kCosToDouble);
BENCHMARK_CAPTURE(Latency, SinHToDouble, kSinHToDouble);

}  // namespace

}  // namespace prunik::bench
