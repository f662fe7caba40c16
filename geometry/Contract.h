// The contract that every reported point meets: it lies within kContractTolerance·L of each of
// the three surfaces, L = max(|F1|, |F2|, a, ag, bg) the case's size, the distances measured from
// the case's own double inputs to first order: the geoid's |g|/|∇g| for g = x²/ag² + y²/ag² +
// z²/bg² − 1, the spheroid's |PF1 + PF2 − 2a|/|∇(PF1 + PF2)| (or, the same to first order and
// defined on the focal segment too, |f|/|∇f| of its equation f = x²/a² + ρ²/b² − 1 in its own
// frame), the cone's PF1·|sin(β − fi)| with β the angle between P − F1 and u. Accuracy contract of
// the check itself: each distance is formed in Extended from the doubles of P and of the inputs,
// with cos fi and sin fi rounded once, so it errs by a few 2^-53 of L at most, far below the margin
// between kContractCheckTolerance and kContractTolerance.
#pragma once

#include "geometry/Intersection.h"
#include "geometry/VectorMath.h"

namespace prunik::geometry {

// Relative to the case's size L: a reported point is never further than this from a surface.
inline constexpr double kContractTolerance = 1e-12;
// What the program's own check demands: half the contract, so that the check's rounding (a few
// 2^-53 of L) can never let through a point that an exact evaluation would put beyond it.
inline constexpr double kContractCheckTolerance = 0.5e-12;

// The case's size L = max(|F1|, |F2|, a, ag, bg), |F| the Euclidean norm, a, ag and bg taken by
// their magnitude. Infinite when a norm overflows.
double CaseSize(const Vec4& F1, const Vec4& F2, double a, double ag, double bg);
// CaseSize, with the larger of |F1| and |F2| in Extended as it forms them on the way (the one that
// is a number where the other is a NaN, as std::fmax takes them), for a caller that needs it too.
double CaseSize(const Vec4& F1, const Vec4& F2, double a, double ag, double bg,
                Extended& largestFocus);

// True when every reported point lies within kContractCheckTolerance·size of each surface; a point
// or a distance that is not finite fails. cosFi and sinFi are the cosine and sine of the cone's
// angle taken in [0, 180] (ConeAngleCosSin, with |sin|); u has any nonzero length. A P at the
// origin has no geoid normal, and its distance is infinite. On a spheroid thinner than about
// b/a = 2^-9.5 its distance is taken in the spheroid's own frame (geometry/Spheroid.h), where it
// doesn't cancel.
bool PointsMeetContract(const ResultPoints& points, const Vec4& F1, const Vec4& F2, double a,
                        const Vec4& u, double cosFi, double sinFi, double ag, double bg,
                        double size);
// PointsMeetContract, with half the focal distance c as HalfFocalDistance(F1, F2) gives it, for a
// caller that has formed it already: the same verdict.
bool PointsMeetContract(const ResultPoints& points, const Vec4& F1, const Vec4& F2, double a,
                        const Vec4& u, double cosFi, double sinFi, double ag, double bg,
                        double size, Extended c);

}  // namespace prunik::geometry
