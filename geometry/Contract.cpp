// The distances of a point from the three surfaces, and the contract check on them.
#include "geometry/Contract.h"

#include <cmath>

#include "geometry/Extended.h"

namespace {

Extended Norm(Extended x, Extended y, Extended z) {
    return std::sqrt((x * x + y * y) + z * z);
}

}  // namespace

double CaseSize(const Vec4& F1, const Vec4& F2, double a, double ag, double bg) {
    // In Extended no square of a double overflows, so the norms are finite for finite inputs.
    const Extended f1 = Norm(F1.x, F1.y, F1.z);
    const Extended f2 = Norm(F2.x, F2.y, F2.z);
    return static_cast<double>(std::fmax(std::fmax(std::fmax(f1, f2), std::fabs(Extended(a))),
                                         std::fmax(std::fabs(Extended(ag)),
                                                   std::fabs(Extended(bg)))));
}

void DistancesOf(const Vec4& P, const Vec4& F1, const Vec4& F2, double a, const Vec4& u,
                 double cosFi, double sinFi, double ag, double bg, SurfaceDistances& distances) {
    // The geoid: |g| over |∇g| = 2·|(x/ag², y/ag², z/bg²)|.
    const Extended ag2 = Extended(ag) * ag;
    const Extended bg2 = Extended(bg) * bg;
    const Extended x = P.x, y = P.y, z = P.z;
    const Extended g = ((x * x) / ag2 + (y * y) / ag2) + (z * z) / bg2 - 1;
    const Extended gradient = 2 * Norm(x / ag2, y / ag2, z / bg2);
    distances.geoid = static_cast<double>(std::fabs(g) / gradient);

    // The spheroid: the focal sum's error over the length of its gradient, the sum of the unit
    // vectors from the foci. At a focus that vector is missing and the other alone is the slope.
    const Extended w1x = x - F1.x, w1y = y - F1.y, w1z = z - F1.z;
    const Extended w2x = x - F2.x, w2y = y - F2.y, w2z = z - F2.z;
    const Extended r1 = Norm(w1x, w1y, w1z);
    const Extended r2 = Norm(w2x, w2y, w2z);
    const Extended k1 = r1 > 0 ? 1 / r1 : 0;
    const Extended k2 = r2 > 0 ? 1 / r2 : 0;
    const Extended slope = Norm(w1x * k1 + w2x * k2, w1y * k1 + w2y * k2, w1z * k1 + w2z * k2);
    distances.spheroid = static_cast<double>(std::fabs((r1 + r2) - 2 * Extended(a)) / slope);

    // The cone: |P − F1|·|sin(β − fi)| = |across·cos fi − along·sin fi|, with along and across the
    // parts of P − F1 along the unit axis and across it (so that |P − F1|·sin β = across ≥ 0).
    const Extended ux = u.x, uy = u.y, uz = u.z;
    const Extended axisLength = Norm(ux, uy, uz);
    const Extended ex = ux / axisLength, ey = uy / axisLength, ez = uz / axisLength;
    const Extended along = (w1x * ex + w1y * ey) + w1z * ez;
    const Extended across =
        Norm(w1y * ez - w1z * ey, w1z * ex - w1x * ez, w1x * ey - w1y * ex);
    distances.cone = static_cast<double>(std::fabs(across * cosFi - along * sinFi));
}

bool PointsMeetContract(const ResultPoints& points, const Vec4& F1, const Vec4& F2, double a,
                        const Vec4& u, double cosFi, double sinFi, double ag, double bg,
                        double size) {
    if (!points.linesFound)
        return true;
    const Extended tolerance = Extended(kContractCheckTolerance) * size;
    for (const ResultLine& line : points.line) {
        if (!line.valid)
            continue;
        for (const Vec4& P : line.point) {
            SurfaceDistances d;
            DistancesOf(P, F1, F2, a, u, cosFi, sinFi, ag, bg, d);
            // Written so that a NaN fails.
            if (!(d.geoid <= tolerance && d.spheroid <= tolerance && d.cone <= tolerance))
                return false;
        }
    }
    return true;
}
