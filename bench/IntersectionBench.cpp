// The whole geometry of one run, ComputeSection and IntersectWithGeoid, over the fixed cases; and
// IntersectWithGeoid alone, from the sections computed beforehand.
#include <benchmark/benchmark.h>

#include "bench/BenchCases.h"
#include "geometry/Intersection.h"
#include "geometry/Section.h"

namespace prunik::bench {

using namespace geometry;

namespace {

// Each valid line adds both its points, so two valid lines give a count of 4, all that
// MethodPoints has room for.
void Intersect(const SectionEllipse& E, double ag, double bg, MethodPoints& points) {
    geometry::ResultPoints R;
    geometry::IntersectWithGeoid(E, ag, bg, R);
    // Callers pass points uninitialised, so the count is set here even when no lines are found.
    points.count = 0;
    if (R.linesFound) {
        for (const ResultLine& line : R.line) {
            if (line.valid) {
                points.point[points.count++] = line.point[0];
                points.point[points.count++] = line.point[1];
            }
        }
    }
}

void PencilMethod(const AccuracyCase& c, MethodPoints& points) {
    geometry::Vec4 u = c.u;
    geometry::SectionEllipse E;
    geometry::ComputeSection(c.F1, c.F2, c.a, u, c.fi, E);
    Intersect(E, c.ag, c.bg, points);
}

void SectionAndPencil(benchmark::State& state) {
    const std::vector<AccuracyCase>& cases = BenchCases();
    for (auto _ : state) {
        for (const AccuracyCase& c : cases) {
            MethodPoints points;
            PencilMethod(c, points);
            benchmark::DoNotOptimize(points);
        }
    }
    // Runs the same method once more, untimed, for the accuracy counters; it sets per_case too, so
    // CountPerCase isn't called here.
    ReportAccuracy(state, PencilMethod);
}
BENCHMARK(SectionAndPencil);

void PencilAlone(benchmark::State& state) {
    const std::vector<AccuracyCase>& cases = BenchCases();
    // Fetched before the loop, so that forming the sections isn't timed; sections[i] must belong
    // to cases[i], whose ag and bg go with it.
    const std::vector<prunik::geometry::SectionEllipse>& sections = BenchSections();
    for (auto _ : state) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            MethodPoints points;
            Intersect(sections[i], cases[i].ag, cases[i].bg, points);
            benchmark::DoNotOptimize(points);
        }
    }
    CountPerCase(state);
}
BENCHMARK(PencilAlone);

}  // namespace

}  // namespace prunik::bench

// Defines the program's main, which runs the benchmarks registered in every file linked in, so
// only one file may have it.
BENCHMARK_MAIN();
