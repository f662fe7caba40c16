#include "geometry/Geodetic.h"

#include <cmath>

#include "elementary/ExtendedMath.h"
#include "geometry/Extended.h"

namespace {

// The angle of (x, y) in (−π, π], from the project's own arc tangent, so that every build gives
// the same bits: the quotient of the smaller coordinate by the larger keeps the argument in
// [−1, 1], and the quadrant adds or subtracts π/2 or π (kPi and its half, both exact).
Extended ArcTan2(Extended y, Extended x) {
    if (x == 0 && y == 0)
        return std::signbit(x) ? std::copysign(kPi, y) : y;
    if (std::fabs(y) <= std::fabs(x)) {
        const Extended t = ExtendedAtan(y / x);
        if (x > 0)
            return t;
        return std::signbit(y) ? t - kPi : t + kPi;
    }
    const Extended halfTurn = std::copysign(kPi / 2, y);
    return halfTurn - ExtendedAtan(x / y);
}

}  // namespace

void GeodeticCoordinates(const Vec4& P, double ag, double bg, double& latitude, double& longitude) {
    const Extended x = P.x, y = P.y, z = P.z;
    const Extended rho = std::sqrt(x * x + y * y);
    // The normal of the geoid is the gradient (x/ag², y/ag², z/bg²); its elevation above the
    // equator has tan φ = (z/bg²) / (ρ/ag²). As atan2 of the scaled numerator and denominator it
    // needs no division and stays defined at the poles, where ρ = 0.
    const Extended phi = ArcTan2((Extended(ag) * ag) * z, (Extended(bg) * bg) * rho);
    const Extended lambda = ArcTan2(y, x);
    latitude = static_cast<double>((180 * phi) / kPi);
    longitude = static_cast<double>((180 * lambda) / kPi);
}
