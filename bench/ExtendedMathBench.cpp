// The fixed costs inside one run of the geometry: the extended cosine and sine of the cone's angle
// that ComputeSection forms, and SolveCubic on each of its branches. They bound from below what
// any rework of the pencil's own arithmetic can save. Beside them, each correctly rounded function
// of ExtendedMath.h and the platform's own on the same arguments.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"
#include "geometry/Scalar.h"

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

// The arguments of one function: uniform over the range that the geometry uses it on.
std::vector<prunik::Extended> Arguments(prunik::Extended lo, prunik::Extended hi) {
    constexpr std::size_t kCount = 1024;
    std::mt19937_64 generator(20261222);
    std::uniform_real_distribution<prunik::Extended> uniform(lo, hi);
    std::vector<prunik::Extended> arguments(kCount);
    for (prunik::Extended& x : arguments) {
        x = uniform(generator);
    }
    return arguments;
}

// Both sides are called through a pointer, so that neither is inlined into the loop.
void OnArguments(benchmark::State& state, Extended (*f)(Extended), Extended lo, Extended hi) {
    const std::vector<prunik::Extended> arguments = Arguments(lo, hi);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(arguments[i]));
        i = (i + 1) % arguments.size();
    }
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

// The values rounded on to double, as ArcCos, SolveCubic and SinH take them.
Extended AtanToDouble(Extended x) {
    return ExtendedAtanToDouble(x, 0);
}
Extended CosToDouble(Extended x) {
    return ExtendedCosToDouble(x, -2);
}
Extended SinHToDouble(Extended x) {
    return ExtendedExpHalfSumToDouble(x, -1);
}

// SinH and CosH of ArSinH(ρ)/3 and ArCosH(ρ)/3; the cube root's ln|x|/3.
constexpr Extended kExpLo = -240;
constexpr Extended kExpHi = 240;
// ArSinH, ArCosH and the cube root: from just above 1 to far beyond.
constexpr Extended kLogLo = 1;
constexpr Extended kLogHi = 1e6;
// ArcCos: √(1 − x²)/x over x in (0, 1].
constexpr Extended kAtanLo = 0;
constexpr Extended kAtanHi = 50;
// φ within a turn.
constexpr Extended kTrigLo = -6.2831853071795864769L;
constexpr Extended kTrigHi = 6.2831853071795864769L;

BENCHMARK_CAPTURE(OnArguments, ExtendedExp, elementary::ExtendedExp, kExpLo, kExpHi);
BENCHMARK_CAPTURE(OnArguments, PlatformExp, PlatformExp, kExpLo, kExpHi);
BENCHMARK_CAPTURE(OnArguments, ExtendedLog, elementary::ExtendedLog, kLogLo, kLogHi);
BENCHMARK_CAPTURE(OnArguments, PlatformLog, PlatformLog, kLogLo, kLogHi);
BENCHMARK_CAPTURE(OnArguments, ExtendedAtan, elementary::ExtendedAtan, kAtanLo, kAtanHi);
BENCHMARK_CAPTURE(OnArguments, PlatformAtan, PlatformAtan, kAtanLo, kAtanHi);
BENCHMARK_CAPTURE(OnArguments, ExtendedSin, elementary::ExtendedSin, kTrigLo, kTrigHi);
BENCHMARK_CAPTURE(OnArguments, PlatformSin, PlatformSin, kTrigLo, kTrigHi);
BENCHMARK_CAPTURE(OnArguments, ExtendedCos, elementary::ExtendedCos, kTrigLo, kTrigHi);
BENCHMARK_CAPTURE(OnArguments, PlatformCos, PlatformCos, kTrigLo, kTrigHi);
BENCHMARK_CAPTURE(OnArguments, ExtendedAtanToDouble, AtanToDouble, kAtanLo, kAtanHi);
BENCHMARK_CAPTURE(OnArguments, ExtendedCosToDouble, CosToDouble, kTrigLo, kTrigHi);
BENCHMARK_CAPTURE(OnArguments, ExtendedExpHalfSumToDouble, SinHToDouble, kExpLo, kExpHi);

}  // namespace

}  // namespace prunik::bench
// TEMP
#include "elementary/Stages.h"
namespace prunik::bench { namespace {
Extended FastExpOnly(Extended x) { Extended y = 0; elementary::fast::Round(elementary::fast::Exp(x), y); return y; }
BENCHMARK_CAPTURE(OnArguments, FastExp, FastExpOnly, kExpLo, kExpHi);
} }
namespace prunik::bench { namespace {
Extended FastAtanOnly(Extended x) { Extended y = 0; elementary::fast::Round(elementary::fast::Atan(x), y); return y; }
Extended FastLogOnly(Extended x) { Extended y = 0; elementary::fast::Round(elementary::fast::Log(x), y); return y; }
BENCHMARK_CAPTURE(OnArguments, FastAtan, FastAtanOnly, kAtanLo, kAtanHi);
BENCHMARK_CAPTURE(OnArguments, FastLog, FastLogOnly, kLogLo, kLogHi);
} }
namespace prunik::bench { namespace {
Extended FastSinOnly(Extended x) { Extended y = 0; elementary::fast::Round(elementary::fast::Sin(x), y); return y; }
Extended FastCosOnly(Extended x) { Extended y = 0; elementary::fast::Round(elementary::fast::Cos(x), y); return y; }
BENCHMARK_CAPTURE(OnArguments, FastSin, FastSinOnly, kTrigLo, kTrigHi);
BENCHMARK_CAPTURE(OnArguments, FastCos, FastCosOnly, kTrigLo, kTrigHi);
} }
