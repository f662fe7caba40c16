// The steps the constructed cases share.
#include "tests/geometry/CaseConstruction.h"

#include <algorithm>
#include <iterator>

namespace prunik::geometry::construction {

// Builds intersection inputs backwards from a chosen point P: the geoid, the spheroid and the cone
// are each fitted so that P lies on them to rounding. PointOnGeoid or GeoidThrough ties P to the
// geoid, SecondFocus and SemiAxisThrough to the spheroid, and FitCone to the cone. Work is done in
// Ld and rounded to double for the results. The helpers share the Draws stream, so adding,
// dropping or reordering a draw changes what later calls produce.
V3 UnitVector(Draws& draws) {
    // A uniform height z with a uniform longitude is uniform over the sphere's area, since zones
    // of equal height have equal area.
    const Ld z = 2 * draws.Uniform() - 1;
    const Ld longitude = 2 * kPi * draws.Uniform();
    const Ld r = std::sqrt(1 - z * z);
    return {r * std::cos(longitude), r * std::sin(longitude), z};
}

void Store(const V3& F1, const V3& F2, double a, const V3& u, double fi, double ag, double bg,
           const V3& P, double (&values)[13], double (&point)[3]) {
    const double inputs[13] = {double(F1.x),
                               double(F1.y),
                               double(F1.z),
                               double(F2.x),
                               double(F2.y),
                               double(F2.z),
                               a,
                               double(u.x),
                               double(u.y),
                               double(u.z),
                               fi,
                               ag,
                               bg};
    std::copy(std::begin(inputs), std::end(inputs), values);
    point[0] = double(P.x), point[1] = double(P.y), point[2] = double(P.z);
}

double DrawScale(Draws& draws) {
    // Uniform in the exponent, from 1e-3 to 1e7; a draw of 0.5 gives 100.
    return double(std::pow(10.0L, 10 * draws.Uniform() - 3));
}

void DrawGeoid(Draws& draws, double scale, double& ag, double& bg) {
    constexpr double kShapes[] = {1, 0.99664718933525, 0.5, 2, 7.5};
    const double shape = kShapes[std::min(4, int(5 * draws.Uniform()))];
    // The larger semi-axis equals scale: shape 7.5 at scale 1 gives ag = 0.133 and bg = 1.
    ag = shape <= 1 ? scale : scale / shape;
    bg = shape <= 1 ? scale * shape : scale;
}

V3 PointOnGeoid(Draws& draws, double ag, double bg, V3* normal) {
    const Ld b = (draws.Uniform() - 0.5L) * kPi;
    const Ld l = 2 * kPi * draws.Uniform();
    const V3 P{ag * std::cos(b) * std::cos(l), ag * std::cos(b) * std::sin(l), bg * std::sin(b)};
    if (normal)
        *normal = Unit({P.x / (Ld(ag) * ag), P.y / (Ld(ag) * ag), P.z / (Ld(bg) * bg)});
    return P;
}

void GeoidThrough(Draws& draws, const V3& P, double& ag, double& bg) {
    DrawGeoid(draws, 1, ag, bg);
    const Ld shape = Ld(bg) / ag;
    // Only the shape is kept from the draw; r is the equatorial radius that puts P on the surface.
    // P = (3, 0, 4) with shape 0.5 gives r = √73, about 8.54, and bg about 4.27. P must not be the
    // origin.
    const Ld r = std::sqrt(P.x * P.x + P.y * P.y + (P.z / shape) * (P.z / shape));
    ag = double(r);
    bg = double(r * shape);
}

V3 Across(Draws& draws, const V3& v) {
    const V3 r = UnitVector(draws);
    // Removes the part of r along v, which requires v to be a unit vector.
    const V3 across = Sub(r, Mul(Dot(r, v), v));
    return Norm(across) > 1e-3L ? Unit(across) : Unit(Cross(v, {v.z, v.x, -v.y}));
}

Ld AngleDegrees(const V3& P, const V3& F1, const V3& u) {
    const V3 v = Sub(P, F1);
    // atan2 stays accurate near 0 and 180 degrees, where an arccosine loses digits, and the
    // lengths of v and u cancel.
    return std::atan2(Norm(Cross(v, u)), Dot(v, u)) * 180 / kPi;
}

void FitCone(Draws& draws, const V3& P, const V3& F1, const V3& F2, double ag, double bg, Ld phi,
             V3& u, double& fi) {
    const Ld length = std::pow(10.0L, 6 * draws.Uniform() - 3);
    const V3 d = Unit(Sub(P, F1));
    const bool graze = draws.Uniform() < 0.5L;
    V3 m = Across(draws, d);
    if (graze) {
        const V3 fromF2 = Sub(P, F2);
        // The sum of the unit vectors from the two foci is the spheroid's normal at P.
        const V3 ns = Unit(Add(d, Norm(fromF2) > 0 ? Unit(fromF2) : d));
        const V3 ng = Unit({P.x / (Ld(ag) * ag), P.y / (Ld(ag) * ag), P.z / (Ld(bg) * bg)});
        const V3 t1 = Cross(ns, ng);
        const Ld sineBeta = std::pow(10.0L, -1 - 2 * draws.Uniform());
        if (Norm(t1) > 1e-3L) {
            const V3 t1u = Unit(t1), t2 = Unit(Cross(ns, t1u));
            // T lies in the spheroid's tangent plane, turned by a small angle from t1u, the
            // direction common to both tangent planes. Taking m across T and d makes T tangent to
            // the cone too, so the ellipse leaves P along T and meets the geoid at a shallow
            // angle.
            const V3 T = Add(Mul(std::sqrt(1 - sineBeta * sineBeta), t1u), Mul(sineBeta, t2));
            const V3 across = Cross(T, d);
            if (Norm(across) > 1e-3L)
                m = Unit(across);
        }
    }
    // NaN means the caller leaves the angle free. Without grazing, the axis is random and fi is
    // measured from the rounded u.
    if (std::isnan(phi)) {
        if (!graze) {
            u = Rounded(Mul(length, UnitVector(draws)));
            fi = double(AngleDegrees(P, F1, u));
            return;
        }
        phi = 10 + 160 * draws.Uniform();
    }
    const Ld angle = phi * kPi / 180;
    // With d and m perpendicular unit vectors, u makes the angle phi with d: 60 degrees gives
    // 0.5·d + 0.866·m.
    u = Rounded(Mul(length, Add(Mul(std::cos(angle), d), Mul(std::sin(angle), m))));
    fi = double(phi);
}

bool CoaxialFociAndAxis(Draws& draws, const V3& F1raw, const V3& F2raw, double size, int direction,
                        double tilt, V3& F1, V3& F2, V3& u) {
    int exponent;
    std::frexp(size, &exponent);
    // The grid is about 2^-30 of size; for size 1 it is 2^-29. Foci of that magnitude then have
    // few enough bits for their difference to be exact, which keeps an untilted u exactly parallel
    // to the focal line.
    const Ld grid = std::ldexp(1.0L, exponent - 30);
    const auto onGrid = [grid](const V3& X) {
        return Rounded(V3{std::round(X.x / grid) * grid, std::round(X.y / grid) * grid,
                          std::round(X.z / grid) * grid});
    };
    F1 = onGrid(F1raw);
    F2 = onGrid(F2raw);
    const V3 along = Sub(F2, F1);  // exact: both on the grid
    if (!(Norm(along) > 0))
        return false;
    // A nonzero direction is used as the factor itself, so it should be 1 or -1; 0 draws the sign.
    const int sign = direction != 0 ? direction : draws.Uniform() < 0.5L ? -1 : 1;
    u = Mul(sign, along);
    if (tilt > 0) {
        const V3 e = Unit(u);
        u = Rounded(Mul(
            Norm(u), Add(Mul(std::cos(Ld(tilt)), e), Mul(std::sin(Ld(tilt)), Across(draws, e)))));
    }
    return true;
}

V3 SecondFocus(const V3& P, const V3& F1, const V3& w, Ld ratio) {
    const V3 v = Sub(P, F1);
    // Solves |PF1| + |PF2| = 2a with a = halfFocal / ratio. It needs a unit w and a ratio below 1.
    // For |v| = 3 perpendicular to w and ratio 0.5, halfFocal is 2 and a is 4: F2 lies 4 from F1
    // and 5 from P, and 3 + 5 = 8.
    const Ld halfFocal = ratio * (Norm(v) - ratio * Dot(v, w)) / (1 - ratio * ratio);
    return Add(F1, Mul(2 * halfFocal, w));
}

double SemiAxisThrough(const V3& P, const V3& F1, const V3& F2) {
    return double((Norm(Sub(P, F1)) + Norm(Sub(P, F2))) / 2);
}

double ConeName(double phi, int name) {
    // Each name has the cosine of phi, being ±phi plus whole turns: 30 becomes -30, 330, -330,
    // 390, 690, 3630 or -3630.
    switch (name) {
        case 0:
            return phi;
        case 1:
            return -phi;
        case 2:
            return 360 - phi;
        case 3:
            return phi - 360;
        case 4:
            return phi + 360;
        case 5:
            return 720 - phi;
        case 6:
            return phi + 3600;
        default:
            return -phi - 3600;
    }
}

}  // namespace prunik::geometry::construction
