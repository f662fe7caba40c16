// The fixed costs inside one run of the geometry: the extended cosine and sine of the cone's angle
// that ComputeSection forms, and SolveCubic on each of its branches. They bound from below what
// any rework of the pencil's own arithmetic can save.
#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/Extended.h"
#include "geometry/Scalar.h"

namespace {

// fi = 60 degrees in radians, as the section forms it.
constexpr double kConeAngle = 1.0471975511965976;

void ExtendedCosineAndSine(benchmark::State& state) {
    double phi = kConeAngle;
    for (auto _ : state) {
        benchmark::DoNotOptimize(phi);
        const double cosPhi = std::cos(Extended(phi));
        const double sinPhi = std::sin(Extended(phi));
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
        SolveCubic(c2, 5.25, 1.0, x);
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
        SolveCubic(c2, 1.0, 1.0, x);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(SolveCubicOneRealRoot);

}  // namespace
