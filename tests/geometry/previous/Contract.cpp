// The contract check as it was before its verdicts were decided on squares where they can be.
#include <cmath>

#include "elementary/Extended.h"
#include "geometry/Spheroid.h"
#include "tests/geometry/previous/Previous.h"

namespace prunik::geometry::previous {

namespace {

Extended Norm(Extended x, Extended y, Extended z) {
    return std::sqrt((x * x + y * y) + z * z);
}

}  // namespace

double PreviousCaseSize(const Vec4& F1, const Vec4& F2, double a, double ag, double bg) {
    // In Extended no square of a double overflows, so the norms are finite for finite inputs.
    const Extended f1 = Norm(F1.x, F1.y, F1.z);
    const Extended f2 = Norm(F2.x, F2.y, F2.z);
    return static_cast<double>(
        std::fmax(std::fmax(std::fmax(f1, f2), std::fabs(Extended(a))),
                  std::fmax(std::fabs(Extended(ag)), std::fabs(Extended(bg)))));
}

namespace {

// Below this (a − c)/a, b/a below about 2^-9.5, the spheroid's distance is taken in its own frame:
// PF1 + PF2 − 2a cancels to a rounding of a, while the slope it is divided by, the length of the
// sum of the unit vectors from the foci, falls to about b/a on the spheroid's long sides.
constexpr Extended kThinSpheroid = 0x1p-20L;

// What the distances of all the points of one case share.
struct CaseSurfaces {
    Extended F1[3], F2[3];
    Extended twiceA;
    Extended inverseAg2, inverseBg2;  // 1/ag², 1/bg²
    Extended axis[3];                 // u / |u|
    Extended cosFi, sinFi;
    bool thin;               // the spheroid's distance from its frame
    SpheroidFrame spheroid;  // set when thin
    Extended c;              // half the focal distance
};

// Formed in place: the spheroid's frame is set only where it is thin, and read only then, so
// nothing copies it unset.
void SurfacesOf(const Vec4& F1, const Vec4& F2, double a, const Vec4& u, double cosFi, double sinFi,
                double ag, double bg, CaseSurfaces& s) {
    s.F1[0] = F1.x, s.F1[1] = F1.y, s.F1[2] = F1.z;
    s.F2[0] = F2.x, s.F2[1] = F2.y, s.F2[2] = F2.z;
    s.twiceA = 2 * Extended(a);
    s.inverseAg2 = 1 / (Extended(ag) * ag);
    s.inverseBg2 = 1 / (Extended(bg) * bg);
    const Extended axisLength = Norm(u.x, u.y, u.z);
    s.axis[0] = u.x / axisLength, s.axis[1] = u.y / axisLength, s.axis[2] = u.z / axisLength;
    s.cosFi = cosFi;
    s.sinFi = sinFi;
    const Extended c = HalfFocalDistance(F1, F2);
    s.thin = a - c < kThinSpheroid * a;
    if (s.thin)
        FormSpheroidFrame(F1, F2, a, s.spheroid);
    s.c = c;
}

// The distance of P from a thin spheroid, in its frame: x along its axis from the centre, ρ across
// it, f = ρ²/b² − (a − |x|)·(a + |x|)/a² and its gradient (2x/a², 2ρ/b²). ρ comes from the cross
// product with the axis, so it errs by a rounding of a, not of ρ², and b² is exact to a rounding
// of itself: the distance errs by about 2^-64·a at any thinness.
Extended ThinSpheroidDistance(Extended x, Extended y, Extended z, const SpheroidFrame& s) {
    const Extended dx = x - s.S[0], dy = y - s.S[1], dz = z - s.S[2];
    const Extended along = std::fabs((dx * s.axis[0] + dy * s.axis[1]) + dz * s.axis[2]);
    const Extended rho = Norm(dy * s.axis[2] - dz * s.axis[1], dz * s.axis[0] - dx * s.axis[2],
                              dx * s.axis[1] - dy * s.axis[0]);
    const Extended a2 = s.a * s.a;
    const Extended f = (rho * rho) / s.b2 - ((s.a - along) * (s.a + along)) / a2;
    const Extended gradient =
        2 * std::sqrt((along / a2) * (along / a2) + (rho / s.b2) * (rho / s.b2));
    return std::fabs(f) / gradient;
}

// The three distances, kept in Extended: at the bottom of the double range a distance of 1e-12 of
// the case's size can lie below the smallest double.
struct ExtendedDistances {
    Extended geoid, spheroid, cone;
};

void Distances(const Vec4& P, const CaseSurfaces& s, ExtendedDistances& distances) {
    // The geoid: |g| over |∇g| = 2·|(x/ag², y/ag², z/bg²)|.
    const Extended x = P.x, y = P.y, z = P.z;
    const Extended g =
        ((x * x) * s.inverseAg2 + (y * y) * s.inverseAg2) + (z * z) * s.inverseBg2 - 1;
    const Extended gradient = 2 * Norm(x * s.inverseAg2, y * s.inverseAg2, z * s.inverseBg2);
    distances.geoid = std::fabs(g) / gradient;

    // The spheroid: the focal sum's error over the length of its gradient, the sum of the unit
    // vectors from the foci. At a focus that vector is missing and the other alone is the slope.
    const Extended w1x = x - s.F1[0], w1y = y - s.F1[1], w1z = z - s.F1[2];
    if (s.thin) {
        distances.spheroid = ThinSpheroidDistance(x, y, z, s.spheroid);
    } else {
        const Extended w2x = x - s.F2[0], w2y = y - s.F2[1], w2z = z - s.F2[2];
        const Extended r1 = Norm(w1x, w1y, w1z);
        const Extended r2 = Norm(w2x, w2y, w2z);
        const Extended k1 = r1 > 0 ? 1 / r1 : 0;
        const Extended k2 = r2 > 0 ? 1 / r2 : 0;
        const Extended slope = Norm(w1x * k1 + w2x * k2, w1y * k1 + w2y * k2, w1z * k1 + w2z * k2);
        distances.spheroid = std::fabs((r1 + r2) - s.twiceA) / slope;
    }

    // The cone: |P − F1|·|sin(β − fi)| = |across·cos fi − along·sin fi|, with along and across the
    // parts of P − F1 along the unit axis and across it (so that |P − F1|·sin β = across ≥ 0).
    const Extended ex = s.axis[0], ey = s.axis[1], ez = s.axis[2];
    const Extended along = (w1x * ex + w1y * ey) + w1z * ez;
    const Extended across = Norm(w1y * ez - w1z * ey, w1z * ex - w1x * ez, w1x * ey - w1y * ex);
    distances.cone = std::fabs(across * s.cosFi - along * s.sinFi);
}

// What the spheroid's distance can't exceed, where its first order vanishes (at the centre):
// |P − S| + b, for the spheroid holds the point b from S across its axis. A sphere smaller than a
// rounding of its centre is met so.
Extended FromCentre(const Vec4& P, const CaseSurfaces& s) {
    const Extended a = s.twiceA / 2;
    return Norm(P.x - (s.F1[0] + s.F2[0]) / 2, P.y - (s.F1[1] + s.F2[1]) / 2,
                P.z - (s.F1[2] + s.F2[2]) / 2) +
           std::sqrt((a - s.c) * (a + s.c));
}

}  // namespace

bool PreviousPointsMeetContract(const ResultPoints& points, const Vec4& F1, const Vec4& F2,
                                double a, const Vec4& u, double cosFi, double sinFi, double ag,
                                double bg, double size) {
    if (!points.linesFound)
        return true;
    CaseSurfaces surfaces;
    SurfacesOf(F1, F2, a, u, cosFi, sinFi, ag, bg, surfaces);
    const Extended tolerance = Extended(kContractCheckTolerance) * size;
    for (const ResultLine& line : points.line) {
        if (!line.valid)
            continue;
        for (const Vec4& P : line.point) {
            ExtendedDistances d;
            Distances(P, surfaces, d);
            if (!(d.spheroid <= tolerance))
                d.spheroid = std::fmin(d.spheroid, FromCentre(P, surfaces));
            // Written so that a NaN fails.
            if (!(d.geoid <= tolerance && d.spheroid <= tolerance && d.cone <= tolerance))
                return false;
        }
    }
    return true;
}

}  // namespace prunik::geometry::previous
