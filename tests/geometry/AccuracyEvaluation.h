// The accuracy suite of the section–geoid intersection: synthetic cases with a known point, from
// the unit sphere to the Earth in metres, and the figures of one intersection method over them:
// whether the known point is found, whether a reported point is spurious, whether the number of
// points is right. The test asserts them for IntersectWithGeoid; the report prints them.
#pragma once

#include <cstdint>
#include <vector>

#include "elementary/Extended.h"
#include "geometry/Intersection.h"
#include "tests/geometry/AccuracyCases.h"

namespace prunik::geometry {

inline constexpr int kAccuracyCaseCount = 24000;
inline constexpr std::uint64_t kAccuracySeed = 20240611;

// A reported point is on the three surfaces to rounding when its deviations (each relative to its
// scale: 1 for the quadric, max(|F1|, |F2|, a) for the sum and the angle) stay below these
// multiples of the double's unit roundoff kUnitRoundoff. The sum and the angle are the section's,
// formed in some ten roundings of coordinates of the inputs' size. The geoid's residual comes
// through the line pair, some twenty roundings each amplified by the pair's conditioning: a large
// four-point ellipse on the unrefined path, whose result is the unrefined method's own, leaves a
// few hundred. A point of a member that is not singular leaves 1e10 and more.
inline constexpr Extended kGeoidDeviationFactor = 1024;
inline constexpr Extended kSumDeviationFactor = 64;
inline constexpr Extended kAngleDeviationFactor = 64;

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

// The suite's cases, drawn once from kAccuracySeed.
const std::vector<AccuracyCase>& AccuracySuite();

Evaluation Evaluate(Intersector intersect);

// The figures of one method, under its name, on standard output.
void PrintEvaluation(const char* name, const Evaluation& e);

}  // namespace prunik::geometry
