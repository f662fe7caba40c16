// Scalar functions of the geometry and a closed-form solver for one real root of a monic cubic.
// Accuracy contract: every elementary function is evaluated in Extended and each result is rounded
// to double once; SolveCubic treats reduced coefficients within kSolverTolerance of 0 as 0.
#pragma once

#include <cstdint>
#include <cstring>

#include "elementary/Extended.h"

namespace prunik::geometry {

// Reduced cubic coefficients p and q with |p| or |q| at most this are treated as 0. The tolerance
// is absolute, not scaled by the size of the coefficients.
inline constexpr Extended kSolverTolerance = 1e-5L;
// CubeRoot returns 0 for arguments of magnitude strictly below this.
inline constexpr Extended kCubeRootCutoff = 1e-30L;

// The bits of a double and the double of some bits: exact steps on them in place of the C
// library's calls of the same values.
inline std::uint64_t BitsOf(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}
inline double DoubleOfBits(std::uint64_t bits) {
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// −1 if x < 0, 1 if x > 0, otherwise 0 (also for −0).
inline int Sign(double x) {
    return x < 0.0 ? -1 : x > 0.0 ? 1 : 0;
}
// The real cube root of x; 0 for |x| < kCubeRootCutoff.
double CubeRoot(double x);
// arccos x in radians, in [0, π], for x in [−1, 1].
double ArcCos(double x);
// (eˣ − e⁻ˣ) / 2.
double SinH(double x);
// (eˣ + e⁻ˣ) / 2.
double CosH(double x);
// ln(x + √(x² + 1)).
double ArSinH(double x);
// ln(x + √(x² − 1)); needs x ≥ 1.
double ArCosH(double x);

// One real root x of x³ + c2·x² + c1·x + c0 = 0. With three real roots it is the one farthest from
// −c2/3, or −c2/3 itself when the reduced constant term is within tolerance of 0.
void SolveCubic(double c2, double c1, double c0, double& x);

// The reduced form t³ + 3p·t + 2q = 0 that SolveCubic solves, x = t − h: h = c2/3, p and q, each
// rounded to double as SolveCubic forms them. Where |p| <= kSolverTolerance, SolveCubic's root is
// t = CubeRoot(−2q) and x = t − c2/3, the difference in Extended (c2/3 formed again there, not h)
// rounded once.
struct ReducedCubic {
    double h, p, q;
};
ReducedCubic ReduceCubic(double c2, double c1, double c0);

// SolveCubic from the reduced form that ReduceCubic gives for the same c2, c1 and c0, for a caller
// that has formed it already: the same root, bit for bit.
void SolveReducedCubic(double c2, const ReducedCubic& reduced, double& x);

}  // namespace prunik::geometry
