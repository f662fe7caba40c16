// The geodetic coordinates of a point on the geoid x²/ag² + y²/ag² + z²/bg² = 1 (ag, bg > 0): the
// latitude φ of the geoid's normal there, tan φ = ag²·z / (bg²·√(x² + y²)), and the longitude
// λ = atan2(y, x), both in degrees. Accuracy contract: each formula is evaluated in Extended and
// rounded to double once; for a point on the geoid to rounding, both within 1e-12 degrees of the
// exact values (tested against GeographicLib's Geocentric::Reverse).
#pragma once

#include "geometry/VectorMath.h"

namespace prunik::geometry {

// The latitude, in [−90, 90], and the longitude, in [−180, 180], of P (w ignored). At a pole
// (x = y = 0) the latitude is ±90 and the longitude atan2's of the signed zeros (0 or ±180).
void GeodeticCoordinates(const Vec4& P, double ag, double bg, double& latitude, double& longitude);

}  // namespace prunik::geometry
