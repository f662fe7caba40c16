// The steps of the section–geoid intersection around its choice of λ: the geoid's conic G in the
// ellipse's parameter plane ξ = (1, cos θ, sin θ) with its pencil cubic, and the split of a member
// H = G + λ·C (C = diag(−1, 1, 1), the unit circle) into two lines cut with the unit circle.
// Accuracy contract: each formula in Extended, in the order written, rounded once when stored.
// Internal to the geometry: IntersectWithGeoid and the tests' unrefined reference share these
// steps and differ only in the member they split. Outputs may be the inputs' own objects.
#pragma once

#include "geometry/Intersection.h"
#include "geometry/Scalar.h"
#include "geometry/Section.h"
#include "geometry/VectorMath.h"

namespace prunik::geometry {

// λ³ + c2·λ² + c1·λ + c0 = det(λ·I + C·G): its roots make G + λ·C singular.
struct PencilCubic {
    double c2, c1, c0;
};

// The geoid x²/ag² + y²/ag² + z²/bg² = 1 in the ellipse's parameter plane: the point of parameter
// ξ lies on it exactly when ξᵀ·G·ξ = 0. Needs ag ≠ 0 and bg ≠ 0.
void RestrictedConic(const SectionEllipse& E, double ag, double bg, Mat3& G);

void PencilCubicOf(const Mat3& G, PencilCubic& c);
// PencilCubicOf, with the elements of adj(G) that it forms on the way: (0, 0), (1, 1), (2, 2),
// (0, 1) and (0, 2), in that order.
void PencilCubicAndCofactors(const Mat3& G, PencilCubic& c, double cofactors[5]);

// G·2^k, each element rounded once as ldexp rounds it, and its pencil cubic, for
// −1074 <= k <= 1023: from G's cubic c and cofactors (PencilCubicAndCofactors), scaled, where that
// gives the bits PencilCubicOf would give for G·2^k, otherwise by PencilCubicOf itself.
// True when the scaled cubic is c's coefficients times 2^k, 2^2k and 2^3k (each of them and its
// scaled value a normal double); false when it is formed from scaledG.
bool ScalePencil(const Mat3& G, const PencilCubic& c, const double cofactors[5], int k,
                 Mat3& scaledG, PencilCubic& scaled);

// The reduced form (ReduceCubic, Scalar.h) of the cubic whose coefficients are c2·2^k, c1·2^2k and
// c0·2^3k, from the reduced form r of c2, c1 and c0: h·2^k, p·2^2k and q·2^3k, the bits ReduceCubic
// gives for that cubic, where each of h, p and q and its scaled value is a normal double (scales is
// then true); otherwise scales is false and the result is not to be used.
ReducedCubic ScaledReducedCubic(const ReducedCubic& r, int k, bool& scales);

// Whether x and x·2^k are both normal doubles, a binade away from the subnormals and from ∞; and,
// when they are, that product from the bits of x.
bool ScalesWithin(double x, int k);
double ScaledWithin(double x, int k);

// The member of the pencil that IntersectWithGeoid splits: a conic with the lines of G (G itself,
// or G times a power of two) and the root λ of that conic's pencil cubic. Intersection.cpp chooses
// it; the choice is the one step in which it departs from the unrefined method.
struct PencilMember {
    Mat3 G;
    double lambda;
};
void ChoosePencilMember(const Mat3& G, PencilMember& member);

// H = G + λ·C.
void MemberMatrix(const Mat3& G, double lambda, Mat3& H);

// The rank test and the sign test of H, and the vertex p of its line pair (up to a factor). False
// when H has rank 1 or 0 or its lines are a complex-conjugate pair; p is then not set.
bool LinePairVertex(const Mat3& H, double p[3]);

// The coefficients (ℓ0, ℓ1, ℓ2) of the two lines of H through its vertex p, lines 1 and 2.
void SplitLinePair(const Mat3& H, const double p[3], double coeffs[2][3]);

// Cuts the line of line.coeffs with the unit circle: sets valid and, when it meets the circle, its
// two crossings and their points M + cos θ·V1 + sin θ·V2 of the ellipse.
void CrossUnitCircle(const SectionEllipse& E, ResultLine& line);

// All of the split: false, with R untouched, when H = G + λ·C fails the rank or the sign test;
// otherwise R holds both lines, linesFound set.
bool SplitPencilMember(const Mat3& G, double lambda, const SectionEllipse& E, ResultPoints& R);

}  // namespace prunik::geometry
