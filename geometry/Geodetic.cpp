#include "geometry/Geodetic.h"

#include <cmath>

#include "elementary/AtanEstimate.h"
#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"

namespace prunik::geometry {

using namespace elementary;

namespace {

// The angle of (x, y) in (−π, π] in degrees, rounded once to double, from the project's own arc
// tangent, so that every build gives the same bits: the quotient of the smaller coordinate by the
// larger keeps the argument in [−1, 1], and the quadrant adds or subtracts π/2 or π (kPi and its
// half, both exact). The degrees, 180·angle/π, are rounded on to double from the arc tangent's
// cheaper stage when its bracket decides: every step after the arc tangent is monotonic in it,
// so both ends of the bracket rounding alike give the bits of the full arc tangent.
double DegreesOfArcTan2(Extended y, Extended x) {
    if (x == 0 && y == 0) {
        const Extended angle = std::signbit(x) ? std::copysign(kPi, y) : y;
        return static_cast<double>((180 * angle) / kPi);
    }
    const bool overX = std::fabs(y) <= std::fabs(x);
    const Extended q = overX ? y / x : x / y;
    const Extended halfTurn = std::copysign(kPi / 2, y);
    auto degrees = [&](Extended t) {
        Extended angle;
        if (!overX)
            angle = halfTurn - t;
        else if (x > 0)
            angle = t;
        else
            angle = std::signbit(y) ? t - kPi : t + kPi;
        return static_cast<double>((180 * angle) / kPi);
    };
    Extended t = 0, margin = 0;
    if (ExtendedAtanBracket(q, t, margin)) {
        const double lo = degrees(t - margin);
        if (lo == degrees(t + margin))
            return lo;
    }
    return degrees(ExtendedAtan(q));
}

}  // namespace

void GeodeticCoordinates(const Vec4& P, double ag, double bg, double& latitude, double& longitude) {
    const Extended x = P.x, y = P.y, z = P.z;
    const Extended rho = std::sqrt(x * x + y * y);
    // The normal of the geoid is the gradient (x/ag², y/ag², z/bg²); its elevation above the
    // equator has tan φ = (z/bg²) / (ρ/ag²). As atan2 of the scaled numerator and denominator it
    // needs no division and stays defined at the poles, where ρ = 0.
    latitude = DegreesOfArcTan2((Extended(ag) * ag) * z, (Extended(bg) * bg) * rho);
    longitude = DegreesOfArcTan2(y, x);
}

}  // namespace prunik::geometry
