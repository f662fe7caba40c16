// The benchmark cases and the accuracy counters.
#include "bench/BenchCases.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "case/Case.h"
#include "case/ReportedPoints.h"

namespace prunik::bench {

using namespace cases;

using namespace geometry;

namespace {

constexpr int kCaseCount = 2000;
constexpr std::uint64_t kSeed = 4051;

std::vector<AccuracyCase> MakeCases() {
    AccuracyCaseGenerator generator(kSeed);
    std::vector<AccuracyCase> cases;
    for (int i = 0; i < kCaseCount; ++i) {
        cases.push_back(generator.Next());
    }
    return cases;
}

}  // namespace

const std::vector<AccuracyCase>& BenchCases() {
    static const std::vector<AccuracyCase> cases = MakeCases();
    return cases;
}

const std::vector<prunik::geometry::SectionEllipse>& BenchSections() {
    static const std::vector<prunik::geometry::SectionEllipse> sections = [] {
        std::vector<prunik::geometry::SectionEllipse> all;
        for (const AccuracyCase& c : BenchCases()) {
            geometry::Vec4 u = c.u;
            geometry::SectionEllipse E;
            geometry::ComputeSection(c.F1, c.F2, c.a, u, c.fi, E);
            all.push_back(E);
        }
        return all;
    }();
    return sections;
}

void CountPerCase(benchmark::State& state) {
    state.counters["per_case"] = benchmark::Counter(
        double(BenchCases().size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void ReportAccuracy(benchmark::State& state, Method method) {
    const std::vector<AccuracyCase>& cases = BenchCases();
    prunik::Extended knownError = 0;
    long knownLost = 0;
    prunik::Extended residual = 0;
    long miscount = 0;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const AccuracyCase& c = cases[index];
        MethodPoints points;
        method(c, points);
        const Extended size = std::max(c.ag, c.bg);
        prunik::Extended nearest = std::numeric_limits<prunik::Extended>::infinity();
        for (int i = 0; i < points.count; ++i) {
            nearest = std::min(nearest, DistanceToKnownPoint(points.point[i], c) / size);
            const Extended r = DeviationOf(points.point[i], c).geoid / kUnitRoundoff;
            residual = std::max(
                residual, std::isnan(r) ? std::numeric_limits<prunik::Extended>::infinity() : r);
        }
        if (c.kind != CaseKind::Miss && c.sinCrossing >= kWellConditionedSine) {
            knownError = std::max(knownError, nearest);
            if (!(nearest <= kKnownPointTolerance)) {
                ++knownLost;
            }
        }
        const CrossingCount truth = CountCrossings(BenchSections()[index], c.ag, c.bg);
        if (truth.certified && truth.count != points.count) {
            ++miscount;
        }
    }
    state.counters["known_err"] = double(knownError);
    state.counters["known_lost"] = double(knownLost);
    state.counters["resid_u"] = double(residual);
    state.counters["miscount"] = double(miscount);
    CountPerCase(state);
}

void AppendRowNumbers(const AccuracyCase& c, std::vector<double>& numbers) {
    cases::RunInputsRecord inputs{c.F1, c.F2, c.a, c.u, c.fi, c.ag, c.bg};
    cases::CaseResult result;
    cases::ComputeCase(inputs, result);
    cases::ReportedPoints list;
    cases::ListReportedPoints(result, c.ag, c.bg, list);
    for (int k = 0; k < list.count; ++k) {
        const ReportedPoint& p = list.points[k];
        const double row[] = {p.x,   p.y,     p.z,        p.PF1,      p.PF2,
                              p.sum, p.angle, p.residual, p.latitude, p.longitude};
        numbers.insert(numbers.end(), std::begin(row), std::end(row));
    }
}

}  // namespace prunik::bench
