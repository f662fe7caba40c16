// The points where the section ellipse X(θ) = M + cos θ·V1 + sin θ·V2 meets the geoid
// x²/ag² + y²/ag² + z²/bg² = 1 (at most four), from a singular member of the pencil of two conics.
// Accuracy contract: formulas in Extended, rounded once when stored; at any size ratio, a crossing
// of sine s ≥ 1e-3 within 1e-14·max(ag, bg)/s of the true point, every residual below 1024·2^-53.
#pragma once

#include "geometry/Section.h"
#include "geometry/VectorMath.h"

namespace prunik::geometry {

// In the parameter plane ξ = (1, cos θ, sin θ) of the ellipse: a line ℓ0·ξ0 + ℓ1·ξ1 + ℓ2·ξ2 = 0.
struct ResultLine {
    bool valid;          // the line meets the unit circle; only then are param and point set
    double coeffs[3];    // (ℓ0, ℓ1, ℓ2)
    double param[2][2];  // crossing j with the unit circle: (cos θ, sin θ)
    Vec4 point[2];       // crossing j mapped onto the ellipse, w = 1
};

struct ResultPoints {
    bool linesFound;  // the singular conic split into two real lines; when cleared, nothing else is
                      // set
    ResultLine line[2];  // lines 1 and 2
};

// Intersects the ellipse with the geoid. R is cleared first and filled from scratch. Needs ag ≠ 0
// and bg ≠ 0 (CheckGeoidNeeds). A rounded negative discriminant of the line pair counts as 0 (a
// tangent pair), and a line whose coefficients ℓ1, ℓ2 both vanish is not valid, so no NaN arises.
//
// The pencil cubic's root from SolveCubic is used as it comes when the cubic's residual there is a
// rounding of its terms' size; then the result is bit for bit that of the unrefined method. The
// solver's tolerances are absolute, so for an ellipse small against the geoid, or with the root
// formed with cancellation, the root is crude and the member it names is not singular. Then G is
// scaled by a power of two to a largest element in [1, 2) (exact, the same lines), the scaled cubic
// is solved by the same SolveCubic, and the root is polished by a Newton iteration on det(G + λ·C)
// held in a sign bracket. Its member is split like the unrefined one: if it fails the rank or the
// sign test, there are no lines.
//
// A line tangent to the unit circle (the ellipse touching the geoid) has Δ = 0 in exact arithmetic;
// the computed Δ is taken by its sign, so a touching point is reported as two equal points when Δ
// rounds to 0 or above and not at all when it rounds below: either way to within the inputs'
// rounding. A reported touching point is accurate to about the square root of a rounding.
void IntersectWithGeoid(const SectionEllipse& E, double ag, double bg, ResultPoints& R);

struct PencilCubic;  // PencilSplit.h

// The test that the solver's root λ of the pencil cubic is held to: the cubic's residual at λ is at
// most 16 roundings of a double of the size of its terms there.
bool IsRootToRounding(const PencilCubic& c, double lambda);
// Whether the root that SolveCubic gives for c would certainly fail IsRootToRounding, told without
// forming it (a cube-root root that drops the reduced cubic's term 3p·t: for an ellipse small
// against the geoid it misses by far more than a rounding); false where that cannot be told so.
// Where it is true, the pencil goes straight to its scaled cubic.
bool SolverRootIsCertainlyCrude(const PencilCubic& c);
struct ReducedCubic;  // Scalar.h
// The same, from the reduced form that ReduceCubic gives for c (the one the solver forms).
bool SolverRootIsCertainlyCrude(const PencilCubic& c, const ReducedCubic& reduced);

}  // namespace prunik::geometry
