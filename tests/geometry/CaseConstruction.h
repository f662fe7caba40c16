// The steps the constructed cases share (ContractCases.h, HardCases.h): vectors in long double,
// directions and points drawn on the geoid, the second focus and the semi-axis through a point,
// and the cone through it. Each construction rounds every input once, when it stores the case.
#pragma once

#include <algorithm>
#include <cmath>

#include "tests/geometry/ContractCases.h"

namespace prunik::geometry::construction {

using Ld = long double;

inline constexpr Ld kPi = 3.141592653589793238462643383279502884L;

struct V3 {
    Ld x, y, z;
};

inline V3 Sub(const V3& a, const V3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 Add(const V3& a, const V3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 Mul(Ld s, const V3& a) {
    return {s * a.x, s * a.y, s * a.z};
}
inline Ld Dot(const V3& a, const V3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Cross(const V3& a, const V3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Lengths from the largest component, so that no square leaves the range.
inline Ld Norm(const V3& a) {
    const Ld m = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
    if (m == 0)
        return 0;
    const V3 s = Mul(1 / m, a);
    return m * std::sqrt(Dot(s, s));
}
inline V3 Unit(const V3& a) {
    return Mul(1 / Norm(a), a);
}
inline V3 Rounded(const V3& a) {
    return {static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(a.z)};
}

// Uniform on the unit sphere, with no rejection, so that a fuzzer's bytes always give one.
V3 UnitVector(Draws& draws);

// The case's 13 inputs in the program's order, and its point, each rounded once.
void Store(const V3& F1, const V3& F2, double a, const V3& u, double fi, double ag, double bg,
           const V3& P, double (&values)[13], double (&point)[3]);

// A length scale from 1e-3 to 1e7, log-uniform.
double DrawScale(Draws& draws);

// A geoid of size scale: round, the Earth's bg/ag, flattened, elongated, or the needle-like 7.5
// of a case once found refused.
void DrawGeoid(Draws& draws, double scale, double& ag, double& bg);

// A point of the geoid at random parametric latitude and longitude, and its outward unit normal.
V3 PointOnGeoid(Draws& draws, double ag, double bg, V3* normal = nullptr);

// The geoid of the drawn shape through P, its semi-axes rounded.
void GeoidThrough(Draws& draws, const V3& P, double& ag, double& bg);

// A unit vector across the unit vector v.
V3 Across(Draws& draws, const V3& v);

// The angle between P − F1 and u, in degrees.
Ld AngleDegrees(const V3& P, const V3& F1, const V3& u);

// The cone through P: its axis u = cos φ·d + sin φ·m of random length, d the direction of P − F1
// and m a unit vector across it, and fi = φ. φ is the given angle, or the angle of P − F1 from an
// axis of random direction. Half the time m is drawn at random; the other half it makes the curve
// graze the geoid at P: the curve's tangent T is across the spheroid's normal ns, and is made
// cos β·t1 + sin β·t2 with t1 across both ns and the geoid's normal, t2 = ns × t1, so that it
// leaves the geoid's plane at a sine of about sin β, drawn from 1e-3 to 1e-1; the cone's normal at
// P is m = T × d. Two crossings near P at small sines are where the program was found to lose
// both.
void FitCone(Draws& draws, const V3& P, const V3& F1, const V3& F2, double ag, double bg, Ld phi,
             V3& u, double& fi);

// F2 = F1 + 2c·ŵ so that P lies on the spheroid of c/a = ratio (ConstructCase says how).
V3 SecondFocus(const V3& P, const V3& F1, const V3& w, Ld ratio);

double SemiAxisThrough(const V3& P, const V3& F1, const V3& F2);

// The coaxial cone's foci and axis: F1raw and F2raw on a grid of 2^-30 of size, so that F2 − F1
// is exact, and u = ±(F2 − F1) (direction ±1, or 0 for a drawn sign), turned by tilt radians about
// a drawn direction across it. False where the two foci meet on the grid.
bool CoaxialFociAndAxis(Draws& draws, const V3& F1raw, const V3& F2raw, double size, int direction,
                        double tilt, V3& F1, V3& F2, V3& u);

// fi, one of the names of the cone of angle phi: phi, −phi, 360 − phi, phi − 360, phi + 360,
// 720 − phi, phi + 3600, −phi − 3600, each rounded once.
double ConeName(double phi, int name);

}  // namespace prunik::geometry::construction
