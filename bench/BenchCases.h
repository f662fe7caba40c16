// The fixed cases of the intersection benchmarks and the accuracy of a method on them, reported as
// benchmark counters. The cases are the accuracy test's kind: each has a known point on all three
// surfaces, from the unit sphere to the Earth in metres.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "geometry/Section.h"
#include "geometry/VectorMath.h"
#include "tests/geometry/AccuracyCases.h"

namespace prunik::bench {

// The points a method reports for one case; at most four.
struct MethodPoints {
    int count;
    geometry::Vec4 point[4];
};

// One run of a method, from the case's inputs (F1, F2, a, u, fi, ag, bg) to its points.
using Method = void (*)(const geometry::AccuracyCase& c, MethodPoints& points);

const std::vector<geometry::AccuracyCase>& BenchCases();
// ComputeSection of each case, for the benchmarks of the intersection alone.
const std::vector<geometry::SectionEllipse>& BenchSections();

// Sets the state's per_case counter, the time of one case.
void CountPerCase(benchmark::State& state);

// Runs the method once over the cases, outside the timing, and sets the state's counters:
//   known_err   largest distance of a well-conditioned crossing's known point (sine ≥ 1e-3) from
//               the nearest reported point, relative to max(ag, bg) (inf when one is not reported)
//   known_lost  well-conditioned crossings whose known point is not within 1e-12·max(ag, bg)
//   resid_u     largest geoid residual of a reported point, in units of 2^-53
//   miscount    cases whose number of points differs from the certified count
// and per_case.
void ReportAccuracy(benchmark::State& state, Method method);

// The README's Earth case: a satellite 700 km above the equator, another 1000 km east of it, the
// place 2000 km from the two together and 10 degrees off the first one's view of the Earth's
// centre, on WGS84. The usual case, beside which the hard cases are timed.
inline constexpr double kEarthCase[13] = {7078137, 0, 0,  7078137, 1000000,       0, 1000000, -1,
                                          0,       0, 10, 6378137, 6356752.314245};

// A case of a hard family (tests/geometry/HardCases.h) found slow, and what it is.
struct HardBenchCase {
    const char* name;  // the benchmark's
    const char* family;
    const char* what;
    double values[13];
};
// The slowest case found of each hard family, and two once a thousand times the Earth case.
const std::vector<HardBenchCase>& HardestCases();

// Appends every number of the case's batch rows: the run's points and control data, and their
// geodetic coordinates, as ComputeCase and ListReportedPoints give them.
void AppendRowNumbers(const geometry::AccuracyCase& c, std::vector<double>& numbers);

}  // namespace prunik::bench
