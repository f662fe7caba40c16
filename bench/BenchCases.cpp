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

// Builds the fixed input that the benchmarks share and turns a method's answers into counters. The
// cases are generated once from one seed, and the sections are computed from them in the same
// order, so an index into one list fits the other; ReportAccuracy depends on this when it compares
// a method's points with a certified count of crossings. CountPerCase divides the time by the size
// of the same list, so a benchmark that reports it must go through the whole list in each
// iteration. HardestCases stands apart, a table of literal inputs, and AppendRowNumbers computes
// one case as far as the numbers of its rows.
constexpr int kCaseCount = 2000;
// Another seed gives another set of cases, so times and error counters taken before and after such
// a change can't be compared.
constexpr std::uint64_t kSeed = 4051;

// All cases come from one generator, whose state moves on with each Next, so a case depends on its
// place in the sequence as well as on the seed.
std::vector<AccuracyCase> MakeCases() {
    AccuracyCaseGenerator generator(kSeed);
    std::vector<AccuracyCase> cases;
    for (int i = 0; i < kCaseCount; ++i) {
        cases.push_back(generator.Next());
    }
    return cases;
}

}  // namespace

// The list is built on the first call and kept until the program ends, so callers may hold the
// reference, as the sections and the batch's text lines rely on the same order and size.
const std::vector<AccuracyCase>& BenchCases() {
    static const std::vector<AccuracyCase> cases = MakeCases();
    return cases;
}

const std::vector<prunik::geometry::SectionEllipse>& BenchSections() {
    static const std::vector<prunik::geometry::SectionEllipse> sections = [] {
        std::vector<prunik::geometry::SectionEllipse> all;
        for (const AccuracyCase& c : BenchCases()) {
            // ComputeSection gets a copy of u, so the shared case stays as generated whatever the
            // call does to its argument.
            geometry::Vec4 u = c.u;
            geometry::SectionEllipse E;
            geometry::ComputeSection(c.F1, c.F2, c.a, u, c.fi, E);
            all.push_back(E);
        }
        return all;
    }();
    return sections;
}

// The rate is cases times iterations over time, and kInvert turns it into seconds per case: with
// 2000 cases, an iteration of 2 ms shows as 1 µs.
void CountPerCase(benchmark::State& state) {
    state.counters["per_case"] = benchmark::Counter(
        double(BenchCases().size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs the method once over all cases and keeps the worst error and the number of failures, not
// averages, so one bad case is enough to show.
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
        // Distances are taken relative to the larger semi-axis; for a disc of 7 by 5e-11 that is
        // 7, so the thin direction doesn't inflate the error.
        const Extended size = std::max(c.ag, c.bg);
        // Starting from infinity makes a case for which the method returns no point count as lost,
        // and known_err then becomes infinite.
        prunik::Extended nearest = std::numeric_limits<prunik::Extended>::infinity();
        for (int i = 0; i < points.count; ++i) {
            nearest = std::min(nearest, DistanceToKnownPoint(points.point[i], c) / size);
            const Extended r = DeviationOf(points.point[i], c).geoid / kUnitRoundoff;
            // std::max would drop a NaN, since every comparison with it is false, so a NaN
            // residual is turned into infinity and stays visible.
            residual = std::max(
                residual, std::isnan(r) ? std::numeric_limits<prunik::Extended>::infinity() : r);
        }
        // A miss and a crossing at too small an angle are left out of the known-point figures, but
        // their residuals and counts of points are still checked.
        if (c.kind != CaseKind::Miss && c.sinCrossing >= kWellConditionedSine) {
            knownError = std::max(knownError, nearest);
            // Written as a negation so that a NaN would count as lost too.
            if (!(nearest <= kKnownPointTolerance)) {
                ++knownLost;
            }
        }
        const CrossingCount truth = CountCrossings(BenchSections()[index], c.ag, c.bg);
        // Only a certified count can convict a method. A case adds one whatever the difference:
        // two points found of four, or five of four, each count once.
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

// Each row holds a name, its family, a description and the thirteen numbers in the order F1, F2,
// a, u, fi, ag, bg; the last row reads F1 = (1e14, 0, 0), F2 = (1e14, 1, 0), a = 1e14, u = (-1,
// 0.25, 0.5), then the angle and both semi-axes 1. Keep all the digits: in foci_ulps_apart the
// foci differ only in the last digits of z, and rounding would merge them.
const std::vector<HardBenchCase>& HardestCases() {
    // The slowest of each family, found among 48,000 of its seeded cases (400 a row, six seeds)
    // by the search's own count of its evaluations of the geoid along the ellipse, then among the
    // thousand that evaluate most by time. Each is a disc or a needle of 1e∓12 crossed four times,
    // where the refinements of the roots and of the turns bisect to neighbouring values with g
    // below its own rounding.
    static const std::vector<HardBenchCase> cases = {
        {"far_geoid",
         "far geoids",
         "a disc of 1e-12 1e3 of its size from F1, at 1e-77",
         {-9.3690640978588857e-77, 3.3906155220841862e-77, 6.9251768695959124e-77,
          -2.8488596351876679e-80, -9.4356071637102658e-81, -5.9627782983267426e-77,
          9.04938524123111e-77, 0.013257507394126226, -0.0047903417312728158, -0.004534137595088375,
          16.963795164372293, 5.9627782983267374e-80, 5.9627782983267375e-92}},
        {"disc_or_needle",
         "discs and needles",
         "a needle of 1e12 whose axis's plane holds the section, at 1e144",
         {2.0572815639717112e+144, 0, 1.5982928512873068e+144, 3.9014503273096445e+145, 0,
          4.1068983446692165e+144, 2.0579035673537383e+145, 0, -68.047108060631757, 0, -3690,
          2.8372946214947752e+132, 2.8372946214947751e+144}},
        {"foci_ulps_apart",
         "foci ulps apart",
         "foci a few units in the last place apart at 1e150, a disc of 1e-12",
         {-3.3284855850058695e+149, -1.0663234892185097e+150, -4.7928106951477481e+149,
          -3.3284855850058695e+149, -1.0663234892185097e+150, -4.7928106951477518e+149,
          6.0031274440450813e+149, 0.0073234530225900398, 0.042789198807713452,
          0.013923863492904018, 35.193370870767083, 7.6128808204525924e+149,
          7.6128808204525923e+137}},
        {"thin_spheroid",
         "thin spheroids",
         "a needle of b/a 1e-4 on a disc of 1e-12, at 1e125",
         {-1.8411324559258637e+125, 0, -2.640074484730372e+112, 1.7457196879055418e+126,
          5.7834712246646766e+123, -2.640074484730372e+112, 9.6492080465138219e+125,
          0.0092475691252240193, 0.025177041823251235, -6.2115960524872135e-05, 69.665012820420245,
          9.059457454302727e+125, 9.0594574543027275e+113}},
        {"coaxial_cone",
         "coaxial cones",
         "u along the foci line, a disc of 1e-12, at 1e-33",
         {-7.9793167096373364e-35, 8.8984654384139235e-35, -1.9779430690462462e-34,
          -3.0084819302101435e-33, 8.4059769721216109e-33, 9.0058749371851943e-33,
          6.4373061904289175e-33, -2.9286992311955716e-33, 8.3169957346729512e-33,
          9.2036628252953856e-33, 60.571661060151222, 2.1353969404849713e-34,
          2.1353969404849713e-46}},
        {"horizon",
         "horizons",
         "a cone at the horizon of a disc of 1e-12, at 1e-150",
         {2.9020401541224742e-151, 5.0484410671355612e-151, -4.7090146695093188e-163,
          2.9020401541224742e-151, 5.0484410671355612e-151, -4.7090146695093188e-163,
          5.329388747438801e-151, 0.1180188005555626, 0.10441497398707969, -0.22788451481883876,
          124.66320657270033, 5.2572691146067837e-151, 5.2572691146067839e-163}},
        // Two that once took 4,000 and 1,600 times the Earth case: foci 1e-16 of the case apart
        // beside a disc of 7e-12, and the unit sphere 1e14 of its size from the foci (beyond the
        // 1e10 promised).
        {"foci_beside_a_disc_of_7e-12",
         "foci ulps apart",
         "foci 1e-4 apart at 50 beside a disc of 7 by 5e-11",
         {-8.55, -31.535, 44.2221, -8.55, -31.535, 44.222, 59.1825, -0.23891, -0.69316, -0.68004,
          88.8027, 7, 5e-11}},
        {"sphere_1e14_of_its_size_away",
         "far geoids",
         "the unit sphere 1e14 of its size from the foci",
         {1e14, 0, 0, 1e14, 1, 0, 1e14, -1, 0.25, 0.5, 29.205932247398902, 1, 1}},
    };
    return cases;
}

// Appends without clearing, so the caller chooses between one case's numbers and those of many in
// a row. Each reported point adds ten numbers, so three points add thirty and a case without
// points adds nothing.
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
