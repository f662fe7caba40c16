// The accuracy suite's cases and the figures of an intersection method over them.
#include "tests/geometry/AccuracyEvaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "geometry/Section.h"

namespace prunik::geometry {

using namespace prunik;
using namespace prunik::geometry;

namespace {

// Runs one intersection method over a fixed list of synthetic cases and tallies how its points
// compare with three references: the surfaces they should lie on, the point each case was built
// around, and an independent count of crossings. The list is drawn once and shared, so a case
// index means the same case for each method evaluated. Evaluate rebuilds the section from a case's
// inputs, calls the method, and folds the outcome into one Evaluation, which PrintEvaluation only
// formats.
std::vector<AccuracyCase> MakeCases() {
    AccuracyCaseGenerator generator(kAccuracySeed);
    std::vector<AccuracyCase> cases;
    cases.reserve(kAccuracyCaseCount);
    for (int i = 0; i < kAccuracyCaseCount; ++i) {
        cases.push_back(generator.Next());
    }
    return cases;
}

}  // namespace

const std::vector<AccuracyCase>& AccuracySuite() {
    static const std::vector<AccuracyCase> cases = MakeCases();
    return cases;
}

Evaluation Evaluate(Intersector intersect) {
    Evaluation e;
    const std::vector<AccuracyCase>& cases = AccuracySuite();
    for (int index = 0; index < int(cases.size()); ++index) {
        const AccuracyCase& c = cases[index];
        ++e.cases;
        Vec4 u = c.u;
        SectionEllipse E;
        ComputeSection(c.F1, c.F2, c.a, u, c.fi, E);
        ResultPoints R;
        intersect(E, c.ag, c.bg, R);

        std::vector<Vec4> points;
        // Each valid line adds both its points, even when they coincide, so the number of points
        // is always even.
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
        // Infinity stands for no usable point: it fails each tolerance below and shows up as an
        // infinite maxKnownError.
        Extended nearest = std::numeric_limits<Extended>::infinity();
        for (const Vec4& P : points) {
            // A non-finite point is kept out of the maxima and the nearest distance, but it stays
            // in points and so still counts towards the number compared with the certified count.
            if (!std::isfinite(P.x) || !std::isfinite(P.y) || !std::isfinite(P.z)) {
                finite = false;
                continue;
            }
            const PointDeviation d = DeviationOf(P, c);
            e.maxGeoid = std::max(e.maxGeoid, d.geoid);
            e.maxSum = std::max(e.maxSum, d.sum);
            e.maxAngle = std::max(e.maxAngle, d.angle);
            // The comparisons are negated so that a NaN deviation counts as spurious; std::max
            // above keeps its first argument when the second is NaN and would hide it. The geoid's
            // limit is 1024·2^-53, about 1.1e-13.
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
            // The tolerance is loose because a touching point is a double root: an error of 1e-16
            // in the residual can move it by the square root, about 1e-8 of the size.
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
                // The ratio is 1 minus the squared distance of the line from the circle's centre.
                // Coefficients (0.5, 0.6, 0.8) give 0.75, a line that cuts the circle; (2, 0.6,
                // 0.8) give -3, one that misses it. Validity is not tested, so a line rounded to
                // just below 0 is still seen. If ν is 0 the ratio is NaN or -infinity and never
                // replaces closest.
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
            // The enumerator's value indexes the per-scale counters, so the order of GeoidScale
            // must match the names in PrintEvaluation.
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
            // An error between the two limits, say 1e-9, counts neither as within nor as lost.
            if (!(nearest <= 1e-6L)) {
                ++e.knownLost;
            }
        }

        // The count uses the same E the method received, so rounding of the case's inputs cannot
        // make the two disagree.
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

void PrintEvaluation(const char* name, const Evaluation& e) {
    std::printf("%s: %ld cases (%ld misses, %ld tangent)\n", name, e.cases, e.misses, e.tangents);
    std::printf(
        "  well-conditioned crossings: %ld; known point within 1e-12 of the size: %ld; "
        "lost (beyond 1e-6): %ld; largest error %.3Le of the size\n",
        e.wellConditioned, e.knownWithin, e.knownLost, e.maxKnownError);
    static const char* const scales[3] = {"unit sphere", "random", "Earth"};
    for (int s = 0; s < 3; ++s) {
        std::printf("    %-11s %ld of %ld within\n", scales[s], e.scaleWithin[s], e.scaleWell[s]);
    }
    // Only even counts are shown, because a smooth periodic residual changes sign an even number
    // of times around the ellipse.
    std::printf("  certified counts: %ld (0: %ld, 2: %ld, 4: %ld); wrong number of points: %ld\n",
                e.certified, e.certifiedByCount[0], e.certifiedByCount[2], e.certifiedByCount[4],
                e.countWrong);
    std::printf("  cases with a point off the surfaces: %ld; with a non-finite value: %ld\n",
                e.spuriousCases, e.nonFinite);
    // In these units the figures compare directly with the deviation factors 1024, 64 and 64.
    std::printf("  largest deviations in units of 2^-53: geoid %.3g, sum %.3g, angle %.3g\n",
                double(e.maxGeoid / kUnitRoundoff), double(e.maxSum / kUnitRoundoff),
                double(e.maxAngle / kUnitRoundoff));
    std::printf(
        "  tangent cases: touching point reported in %ld of %ld, largest error %.3e of the "
        "size; tangent line with Δ/ν in (-1e-8, 0): %ld, in [0, 1e-8): %ld\n",
        e.tangentReported, e.tangents, double(e.maxTangentError), e.tangentJustBelow,
        e.tangentJustAbove);
}

}  // namespace prunik::geometry
