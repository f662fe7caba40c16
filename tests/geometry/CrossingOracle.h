// Every crossing of the section curve with the geoid, found independently of the program with GNU
// MPFR: the curve is the set of points P with |PF1| + |PF2| = 2a whose direction from F1 makes the
// angle φ = arccos(cos fi) ∈ [0°, 180°] with u (one nappe: fi > 90 opens backwards), the geoid
// x²/ag² + y²/ag² + z²/bg² = 1. Test-only: never linked into the program.
//
// The section, from the polar equation of the spheroid about its focus F1: a point F1 + r·d (d a
// unit vector) lies on the spheroid when |r·d + w| = 2a − r, w = F1 − F2, i.e.
// r = K/(2a + d·w) with K = (4a² − |w|²)/2 = 2b², b the minor semi-axis. The cone's directions are
// d(θ) = cos φ·û + sin φ·(cos θ·e1 + sin θ·e2) with e1, e2 across û, so
// P(θ) = N(θ)/D(θ), N = F1·D + K·d and D = 2a + d·w > 0, both linear in (1, cos θ, sin θ): one
// formula for distinct foci, coincident ones (w = 0, the sphere of radius a) and an axis along the
// focal line (D constant, a circle). D² times the geoid's equation along the curve,
// h(θ) = Q(N(θ)) − D(θ)², Q(X) = (x² + y²)/ag² + z²/bg², is a trigonometric polynomial of degree
// 2, and the crossings are its real roots; with t = tan(θ'/2), θ' = θ − θ0, (1 + t²)²·h is a
// quartic p(t).
//
// Why no crossing is missed. θ0 is chosen so that t = ∞ (θ' = π) is the best of five equally
// spaced angles α_k, the one of largest |h|: a trigonometric polynomial of degree 2 is its
// interpolant at five equally spaced nodes, whose Lebesgue constant is 1.989, so the leading
// coefficient |p4| = |h(θ0 + π)| ≥ max|h|/1.989. With h = a0 + a1·cos θ' + b1·sin θ' +
// a2·cos 2θ' + b2·sin 2θ', p = a0·(1 + t²)² + a1·(1 − t⁴) + 2b1·t·(1 + t²) + a2·(1 − 6t² + t⁴) +
// 4b2·t·(1 − t²): each coefficient is a sum of Fourier coefficients with integer weights totalling
// at most 8, |a0| ≤ max|h| and the others at most 2·max|h|, so |p_i| ≤ 14·max|h|. Every real root
// therefore lies within R = 1 + max|p_i|/|p4| ≤ 29 (OracleSection::rootBound), and so do the
// roots of every derivative (Gauss–Lucas).
// The real roots of p are isolated by Rolle's theorem, from the bottom up: the critical points
// (the roots of p', found the same way from p'', and so on down to a line) cut [−R, R] into
// intervals on each of which p is monotone, so each holds at most one root, there exactly when p
// changes sign between the ends; it is then refined by Newton's iteration kept in its bracket.
// Nothing is sampled, so no root can hide between samples. A sign is decided wrongly only where
// |p| is below the evaluation error, i.e. within that error of a double root: a root so near it
// is a tangency or a pair of crossings closer than anything the contract can tell apart, never a
// good crossing (a sine above kGoodCrossingSine, a neighbour beyond kGoodCrossingSeparation·L).
//
// Precision. Every input is exact; F1 − F2 is formed exactly (2200 bits hold the difference of
// any two doubles) and so is 4a² − |w|² (4400 bits hold 4a² less three squares of such
// differences), so the thinnest spheroid's b² is known to a relative 2^-bits. The working
// precision is bits = 256 + 4·log2(L/ℓ), ℓ = min(|ag|, |bg|, (a − c)·sin φ),
// L = max(|F1|, |F2|, a, ag, bg): N loses up to log2(L/ℓ) bits to cancellation near the geoid,
// Q(N) − D² twice that, and the curve's speed against its size (a near end of a thin spheroid, a
// narrow cone) as much again; 256 bits remain, so the roots and points are far more accurate than
// any tolerance below.
#pragma once

#include <limits>

namespace prunik::geometry {

// A crossing is good when the curve meets the geoid at an angle of sine above kGoodCrossingSine
// and lies more than kGoodCrossingSeparation·L from every other crossing or touch, and when a few
// roundings of the inputs (kInputRounding·L, over the sine s1 at which the spheroid and the cone
// meet) can neither move it by a kGoodCrossingSettled-th of that distance, over the sine s2 at
// which the curve meets the geoid, nor lift the curve out of its dip below the geoid between it and
// its neighbour, d·s2·s2'/(s2 + s2') deep at the distance d. Elsewhere the curve is not settled by
// the doubles to within its dip, and no method computing in them can tell the pair from none.
inline constexpr double kGoodCrossingSine = 1e-3;
inline constexpr double kGoodCrossingSeparation = 1e-9;
inline constexpr double kInputRounding = 0x1p-50;
inline constexpr double kGoodCrossingSettled = 4;
// The curve touches the geoid where it comes within this times L of it without crossing, and
// runs along it where it stays that near all along: the contract's own tolerance.
inline constexpr double kTouchDistance = 1e-12;
// A curve that passes within this times L/s1 of the geoid without crossing it (s1 the sine
// between the spheroid's and the cone's normals there) may still hold points that meet the
// contract: a point within ε of the spheroid and the cone lies within about 2ε/s1 of the curve,
// and within ε of the geoid. Such near misses are listed beside the touches.
inline constexpr double kNearMissDistance = 4e-12;

// At most four crossings: the roots of a quartic.
inline constexpr int kMaxOracleCrossings = 4;

// Whether the case has a section curve, and if not, why.
enum class SectionKind {
    Curve,       // the cone cuts the spheroid in a curve
    NoSpheroid,  // a ≤ c: no spheroid
    NoAxis,      // u = 0: no cone
    Ray,         // sin fi = 0 (fi a multiple of 180): the cone is a ray, the section a point
    NoGeoid,     // ag = 0 or bg = 0
};

struct OracleCrossing {
    double point[3];     // rounded to double
    double sine;         // |sin| of the angle between the curve's tangent and the geoid's plane
    double sineNormals;  // |sin| of the angle between the spheroid's and the cone's normals
    double nearest;      // distance to the nearest other crossing or touch, / L; ∞ when alone
    double distanceTo[kMaxOracleCrossings];  // to crossing j, / L (0 to itself)
    bool good;  // sine > kGoodCrossingSine and nearest > kGoodCrossingSeparation
};

struct OracleSection {
    SectionKind kind;  // Curve, or the first of the causes that the case has
    bool lacks[5];     // for each SectionKind but Curve: whether the case has that cause
    bool Lacks(SectionKind cause) const { return lacks[int(cause)]; }
    double scale;       // L
    double minorRatio;  // b/a of the spheroid, rounded (0 where there is none)
    double coneSine;    // |sin fi|, rounded
    int bits;           // the working precision
    double rootBound;   // R, the bound on the roots in t = tan(θ'/2), at most 29 (see above)
    // The curve stays within kTouchDistance·L of the geoid all along: the crossings are a
    // continuum (the curve lies on the geoid) and none is listed.
    bool alongGeoid;
    int count;  // crossing[0] to crossing[count − 1] are set, in the order of θ
    OracleCrossing crossing[kMaxOracleCrossings];
    // Where the curve comes within kNearMissDistance·L/s1 of the geoid without crossing it, how
    // near, / L (a touch where that is at most kTouchDistance), and how far along the curve
    // points that meet the contract may lie from there, / L: √(8·kNearMissDistance/s1), the
    // half-length of a chord of a circle of radius L at that depth.
    int nearMisses;
    double nearMiss[kMaxOracleCrossings][3];
    double nearMissDistance[kMaxOracleCrossings];
    double nearMissReach[kMaxOracleCrossings];
    // The crossings can't be told apart at the contract's tolerance: the curve runs along the
    // geoid or touches it, or two crossings lie so near each other that the stretches of the
    // curve within kTouchDistance·L of the geoid about them (kTouchDistance·L/sine long) meet.
    bool inseparable;

    int GoodCount() const;
};

// The crossings of the case of the 13 values (F1, F2, a, u, fi in degrees, ag, bg, in the
// program's order), all finite.
void FindCrossings(const double* values, OracleSection& section);

// The control values of a point P of the case, evaluated exactly and rounded once: PF1, PF2, their
// sum and the angle between P − F1 and u in degrees (0 for P = F1 or u = 0).
struct ExactControlValues {
    double PF1, PF2, sum, angle;
};
ExactControlValues ExactControlOf(const double* values, double x, double y, double z);

}  // namespace prunik::geometry
