// Accuracy of the section–geoid intersection on synthetic cases with a known point, from the unit
// sphere to the Earth in metres: the known point is found, no reported point is spurious, and the
// number of points is right. The same cases run through the unrefined algorithm for comparison;
// its figures are printed, not asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "geometry/Extended.h"
#include "geometry/Intersection.h"
#include "geometry/Section.h"
#include "tests/geometry/AccuracyCases.h"
#include "tests/geometry/GeometryTestSupport.h"
#include "tests/geometry/UnrefinedIntersection.h"

namespace {

constexpr int kCaseCount = 24000;
constexpr std::uint64_t kSeed = 20240611;

// A reported point is on the three surfaces to rounding when its deviations (each relative to its
// scale: 1 for the quadric, max(|F1|, |F2|, a) for the sum and the angle) stay below these
// multiples of the double's unit roundoff kUnitRoundoff. The sum and the angle are the section's,
// formed in some ten roundings of coordinates of the inputs' size. The geoid's residual comes
// through the line pair, some twenty roundings each amplified by the pair's conditioning: a large
// four-point ellipse on the unrefined path, whose result is the unrefined method's own, leaves a
// few hundred. A point of a member that is not singular leaves 1e10 and more.
constexpr Extended kGeoidDeviationFactor = 1024;
constexpr Extended kSumDeviationFactor = 64;
constexpr Extended kAngleDeviationFactor = 64;

using Intersector = void (*)(const SectionEllipse&, double, double, ResultPoints&);

struct Evaluation {
    // Counts of cases.
    long cases = 0, misses = 0, tangents = 0;
    long wellConditioned = 0;       // crossings with sine ≥ kWellConditionedSine
    long knownWithin = 0;           // ... whose known point is reported within the tolerance
    long knownLost = 0;             // ... where no reported point is within 1e-6·max(ag, bg)
    long certified = 0;             // cases whose crossing count is certified
    long countWrong = 0;            // ... where the number of reported points differs from it
    long certifiedByCount[5] = {};  // certified cases by their count 0..4
    long spuriousCases = 0;         // cases with a point off the surfaces beyond rounding
    long nonFinite = 0;             // cases with a NaN or infinite reported value
    long tangentReported = 0;   // tangent cases where a point within 1e-6·size of X is reported
    long tangentJustBelow = 0;  // ... whose most nearly tangent line has −1e-8 < Δ/ν < 0
    long tangentJustAbove = 0;  // ... whose most nearly tangent line has 0 ≤ Δ/ν < 1e-8
    // Largest figures.
    Extended maxKnownError = 0;  // over well-conditioned crossings, relative to max(ag, bg)
    Extended maxGeoid = 0, maxSum = 0, maxAngle = 0;  // over all reported points
    Extended maxTangentError = 0;  // over reported tangent points, relative to max(ag, bg)
    // Per geoid scale: well-conditioned crossings and their known point within tolerance.
    long scaleWell[3] = {}, scaleWithin[3] = {};
    // The first offending case of each kind, for the failure message.
    int firstFar = -1, firstWrongCount = -1, firstSpurious = -1;
};

std::vector<AccuracyCase> MakeCases() {
    AccuracyCaseGenerator generator(kSeed);
    std::vector<AccuracyCase> cases;
    cases.reserve(kCaseCount);
    for (int i = 0; i < kCaseCount; ++i) {
        cases.push_back(generator.Next());
    }
    return cases;
}

const std::vector<AccuracyCase>& Cases() {
    static const std::vector<AccuracyCase> cases = MakeCases();
    return cases;
}

Evaluation Evaluate(Intersector intersect) {
    Evaluation e;
    const std::vector<AccuracyCase>& cases = Cases();
    for (int index = 0; index < int(cases.size()); ++index) {
        const AccuracyCase& c = cases[index];
        ++e.cases;
        Vec4 u = c.u;
        SectionEllipse E;
        ComputeSection(c.F1, c.F2, c.a, u, c.fi, E);
        ResultPoints R;
        intersect(E, c.ag, c.bg, R);

        std::vector<Vec4> points;
        if (R.linesFound) {
            for (const ResultLine& line : R.line) {
                if (line.valid) {
                    points.push_back(line.point[0]);
                    points.push_back(line.point[1]);
                }
            }
        }
        const Extended size = std::max(c.ag, c.bg);

        bool finite = true;
        bool spurious = false;
        Extended nearest = std::numeric_limits<Extended>::infinity();
        for (const Vec4& P : points) {
            if (!std::isfinite(P.x) || !std::isfinite(P.y) || !std::isfinite(P.z)) {
                finite = false;
                continue;
            }
            const PointDeviation d = DeviationOf(P, c);
            e.maxGeoid = std::max(e.maxGeoid, d.geoid);
            e.maxSum = std::max(e.maxSum, d.sum);
            e.maxAngle = std::max(e.maxAngle, d.angle);
            if (!(d.geoid <= kGeoidDeviationFactor * kUnitRoundoff) ||
                !(d.sum <= kSumDeviationFactor * kUnitRoundoff) ||
                !(d.angle <= kAngleDeviationFactor * kUnitRoundoff)) {
                spurious = true;
            }
            nearest = std::min(nearest, DistanceToKnownPoint(P, c) / size);
        }
        if (!finite) {
            ++e.nonFinite;
        }
        if (spurious) {
            ++e.spuriousCases;
            if (e.firstSpurious < 0) {
                e.firstSpurious = index;
            }
        }

        if (c.kind == CaseKind::Miss) {
            ++e.misses;
        }
        if (c.kind == CaseKind::Tangent) {
            ++e.tangents;
            if (nearest <= 1e-6L) {
                ++e.tangentReported;
                e.maxTangentError = std::max(e.maxTangentError, nearest);
            }
            // At the touching point the line of the pair that is tangent to the unit circle has
            // Δ = ν − ℓ0² = 0 in exact arithmetic; which side of 0 it rounds to decides the point.
            Extended closest = std::numeric_limits<Extended>::infinity();
            for (const ResultLine& line : R.line) {
                const Extended nu = Extended(line.coeffs[1]) * line.coeffs[1] +
                                    Extended(line.coeffs[2]) * line.coeffs[2];
                const Extended ratio = (nu - Extended(line.coeffs[0]) * line.coeffs[0]) / nu;
                if (R.linesFound && std::fabs(ratio) < std::fabs(closest)) {
                    closest = ratio;
                }
            }
            if (closest < 0 && closest > -1e-8L) {
                ++e.tangentJustBelow;
            } else if (closest >= 0 && closest < 1e-8L) {
                ++e.tangentJustAbove;
            }
        }
        if (c.kind != CaseKind::Miss && c.sinCrossing >= kWellConditionedSine) {
            const int s = int(c.scale);
            ++e.wellConditioned;
            ++e.scaleWell[s];
            e.maxKnownError = std::max(e.maxKnownError, nearest);
            if (nearest <= kKnownPointTolerance) {
                ++e.knownWithin;
                ++e.scaleWithin[s];
            } else if (e.firstFar < 0) {
                e.firstFar = index;
            }
            if (!(nearest <= 1e-6L)) {
                ++e.knownLost;
            }
        }

        const CrossingCount truth = CountCrossings(E, c.ag, c.bg);
        if (truth.certified) {
            ++e.certified;
            if (truth.count >= 0 && truth.count <= 4) {
                ++e.certifiedByCount[truth.count];
            }
            if (int(points.size()) != truth.count) {
                ++e.countWrong;
                if (e.firstWrongCount < 0) {
                    e.firstWrongCount = index;
                }
            }
        }
    }
    return e;
}

void Print(const char* name, const Evaluation& e) {
    std::printf("%s: %ld cases (%ld misses, %ld tangent)\n", name, e.cases, e.misses, e.tangents);
    std::printf(
        "  well-conditioned crossings: %ld; known point within 1e-12 of the size: %ld; "
        "lost (beyond 1e-6): %ld; largest error %.3Le of the size\n",
        e.wellConditioned, e.knownWithin, e.knownLost, e.maxKnownError);
    static const char* const scales[3] = {"unit sphere", "random", "Earth"};
    for (int s = 0; s < 3; ++s) {
        std::printf("    %-11s %ld of %ld within\n", scales[s], e.scaleWithin[s], e.scaleWell[s]);
    }
    std::printf("  certified counts: %ld (0: %ld, 2: %ld, 4: %ld); wrong number of points: %ld\n",
                e.certified, e.certifiedByCount[0], e.certifiedByCount[2], e.certifiedByCount[4],
                e.countWrong);
    std::printf("  cases with a point off the surfaces: %ld; with a non-finite value: %ld\n",
                e.spuriousCases, e.nonFinite);
    std::printf("  largest deviations in units of 2^-53: geoid %.3g, sum %.3g, angle %.3g\n",
                double(e.maxGeoid / kUnitRoundoff), double(e.maxSum / kUnitRoundoff),
                double(e.maxAngle / kUnitRoundoff));
    std::printf(
        "  tangent cases: touching point reported in %ld of %ld, largest error %.3e of the "
        "size; tangent line with Δ/ν in (-1e-8, 0): %ld, in [0, 1e-8): %ld\n",
        e.tangentReported, e.tangents, double(e.maxTangentError), e.tangentJustBelow,
        e.tangentJustAbove);
}

// Wherever the unrefined root is within two units in the last place of a root, at any scale, the
// refinement splits the very member the unrefined algorithm splits. About one case in twelve has
// such a root (most are small ellipses, whose root is crude); fewer than one in twenty would mean
// the test checks little.
TEST(IntersectionAccuracy, CasesWithARootToRoundingSplitTheUnrefinedMember) {
    const std::vector<AccuracyCase>& cases = Cases();
    long checked = 0;
    for (int index = 0; index < int(cases.size()); ++index) {
        const AccuracyCase& c = cases[index];
        Vec4 u = c.u;
        SectionEllipse E;
        ComputeSection(c.F1, c.F2, c.a, u, c.fi, E);
        UnrefinedPencilCubic pencil;
        UnrefinedPencil(E, c.ag, c.bg, pencil);
        if (!IsWithinTwoUlpsOfARoot(pencil)) {
            continue;
        }
        ++checked;
        EXPECT_TRUE(ChoosesTheUnrefinedMember(pencil)) << "case " << index;
    }
    EXPECT_GT(checked, kCaseCount / 20);
}

TEST(IntersectionAccuracy, UnrefinedAlgorithmForComparison) {
    Print("unrefined", Evaluate(UnrefinedIntersectWithGeoid));
}

TEST(IntersectionAccuracy, RefinedAlgorithm) {
    const Evaluation e = Evaluate(IntersectWithGeoid);
    Print("refined", e);
    EXPECT_EQ(e.knownWithin, e.wellConditioned) << "first case " << e.firstFar;
    EXPECT_EQ(e.countWrong, 0) << "first case " << e.firstWrongCount;
    EXPECT_EQ(e.spuriousCases, 0) << "first case " << e.firstSpurious;
    EXPECT_EQ(e.nonFinite, 0);
}

}  // namespace
