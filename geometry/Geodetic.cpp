#include "geometry/Geodetic.h"

#include <cmath>

#include "geometry/Extended.h"

namespace {

// The one call of the arc tangent here, so that another implementation can take its place.
Extended ArcTan2(Extended y, Extended x) {
    return std::atan2(y, x);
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
