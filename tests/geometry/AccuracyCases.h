// Synthetic section–geoid cases with a known point on all three surfaces, an independent count of
// the crossings of a section ellipse with the geoid, and the checks of a reported point.
// Cases come from a fixed seed through std::mt19937_64 and a uniform mapping of our own, so that
// every standard library draws the same numbers.
#pragma once

#include <cstdint>
#include <random>

#include "elementary/Extended.h"
#include "geometry/Intersection.h"
#include "geometry/Section.h"
#include "geometry/VectorMath.h"

namespace prunik::geometry {

// A crossing is well conditioned when the ellipse meets the geoid at an angle whose sine is at
// least this; there the inputs' rounding moves the point by at most about 1e3 roundings of the
// geoid's size.
inline constexpr Extended kWellConditionedSine = 1e-3L;
// The known point of a well-conditioned crossing must be reported within this times max(ag, bg).
inline constexpr Extended kKnownPointTolerance = 1e-12L;
// The double's unit roundoff 2^-53, the unit of the deviations of a reported point.
inline constexpr Extended kUnitRoundoff = 0x1p-53L;

// How the plane of the section ellipse is chosen through the known point X.
enum class CaseKind {
    Generic,    // a random plane
    FourPoint,  // a plane through X tilted from the geoid's tangent plane, and a spheroid whose
                // foci straddle the centre of the geoid's trace in it: the section is then centred
                // near that centre, with one semi-axis longer and one shorter than the trace's
                // radius
    Tangent,  // the ellipse touches the geoid at X (its tangent lies in the geoid's tangent plane)
    Miss,  // a generic or four-point case, with the geoid then scaled until the ellipse misses it
};

// The scales of the geoid.
enum class GeoidScale {
    UnitSphere,  // ag = bg = 1
    Random,      // ag from 1 to 6.4e6, bg/ag from 0.6 to 1.4
    Earth,       // ag = 6378137, bg = 6356752.314
};

struct AccuracyCase {
    CaseKind kind;
    GeoidScale scale;
    bool polar;  // X within 1e-2 rad of a pole (down to 1e-8 rad)
    // The inputs of one run, as doubles.
    double ag, bg;
    Vec4 F1, F2, u;
    double a, fi;
    // The known point, on the spheroid and the cone and (except for a miss) on the geoid, before
    // the inputs were rounded to doubles.
    Extended X[3];
    // Sine of the angle between the ellipse and the geoid's tangent plane at X (0 for a miss).
    Extended sinCrossing;
};

class AccuracyCaseGenerator {
public:
    explicit AccuracyCaseGenerator(std::uint64_t seed) : engine_(seed) {}
    // The next case. Draws are repeated until the section and its needs are well clear of their
    // degenerate limits, so that what the case measures is the intersection.
    AccuracyCase Next();
    long rejected() const { return rejected_; }

private:
    Extended Uniform();  // in [0, 1), 53 random bits
    Extended Uniform(Extended lo, Extended hi);
    void UnitVector(Extended v[3]);  // uniform on the sphere, by rejection from the cube
    bool TryCase(AccuracyCase& c);

    std::mt19937_64 engine_;
    long rejected_ = 0;
};

// The number of points where M + cos θ·V1 + sin θ·V2 meets the geoid, found without the pencil:
// the residual f(θ) = x²/ag² + y²/ag² + z²/bg² − 1 along the ellipse is a trigonometric
// polynomial of degree 2, sampled in Extended. An interval whose end values share a sign holds no
// root when they clear the bound on f'' times h²/8; an interval with a sign change holds exactly
// one when f' keeps its sign by the same argument one derivative up. Intervals that are neither
// are halved down to kMinimumInterval; when one still is neither, f comes within about 1e-10 of
// the quadric's unit scale of 0 at an extremum: a near-tangency, and the count is not certified.
struct CrossingCount {
    bool certified;
    int count;
};
CrossingCount CountCrossings(const SectionEllipse& E, double ag, double bg);

// Deviations of a reported point P from the three surfaces, each relative to its own scale.
struct PointDeviation {
    Extended geoid;  // |x²/ag² + y²/ag² + z²/bg² − 1|: the quadric's scale is 1
    Extended sum;    // ||PF1| + |PF2| − 2a| / L, with L = max(|F1|, |F2|, a) the inputs' scale
    Extended angle;  // |angle(P − F1, u) − fi| in radians, times |PF1| / L: the error of the
                     // point across the cone's surface, relative to the same scale
};
PointDeviation DeviationOf(const Vec4& P, const AccuracyCase& c);

// Distance from P to the case's known point.
Extended DistanceToKnownPoint(const Vec4& P, const AccuracyCase& c);

}  // namespace prunik::geometry
