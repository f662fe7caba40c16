// The geodetic coordinates of points on three geoids (the Earth's ellipsoid in metres, a small
// oblate one and a small prolate one) against GeographicLib's Geocentric::Reverse.
#include <gtest/gtest.h>

#include <GeographicLib/Geocentric.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"
#include "geometry/Geodetic.h"

namespace prunik::geometry {

using namespace prunik::elementary;

using namespace prunik;
using namespace prunik::geometry;

namespace {

// An absolute bound. Doubles near 180 are about 2.8e-14 apart, so it allows some 35 units in the
// last place at the largest longitudes.
constexpr double kToleranceDegrees = 1e-12;

struct Geoid {
    const char* name;
    // ag is the semi-axis along x and y, bg the one along z.
    double ag, bg;
};

const Geoid kGeoids[] = {
    {"WGS84 in metres", 6378137.0, 6356752.314245179},
    {"small oblate", 1.0, 0.5},
    {"small prolate", 2.0, 3.0},
};

// Parametric (reduced) latitude β and longitude λ, degrees: the point
// (ag·cos β·cos λ, ag·cos β·sin λ, bg·sin β) lies on the geoid to rounding.
struct Place {
    double beta, lambda;
};

// Longitudes beyond 180 may stand here because the test compares with the reference's answer for
// the same point, not with lambda itself. None is exactly ±180, where two right answers could
// differ by 360.
const Place kPlaces[] = {
    {0, 0},      {0, 90},        {0, -90},   {0, 179.999},  {0, -179.999},    {45, 30},
    {-45, -150}, {60, 135},      {-60, -45}, {89.9999, 10}, {-89.9999, -170}, {10, 1e-9},
    {1e-9, 200}, {-30.5, 359.5}, {75, -100}, {5, 175},
};

constexpr double kDegree = 3.14159265358979323846 / 180;

TEST(GeodeticCoordinates, AgreeWithGeographicLib) {
    for (const Geoid& geoid : kGeoids) {
        // The reference takes the equatorial radius and the flattening, which is negative for a
        // prolate geoid: (2 − 3)/2 = −0.5 for the last one.
        const GeographicLib::Geocentric reference(geoid.ag, (geoid.ag - geoid.bg) / geoid.ag);
        for (const Place& place : kPlaces) {
            const double b = place.beta * kDegree, l = place.lambda * kDegree;
            const Vec4 P{.w = 1,
                         .x = geoid.ag * std::cos(b) * std::cos(l),
                         .y = geoid.ag * std::cos(b) * std::sin(l),
                         .z = geoid.bg * std::sin(b)};
            double latitude = 0, longitude = 0;
            GeodeticCoordinates(P, geoid.ag, geoid.bg, latitude, longitude);
            double expectedLatitude = 0, expectedLongitude = 0, height = 0;
            reference.Reverse(P.x, P.y, P.z, expectedLatitude, expectedLongitude, height);
            SCOPED_TRACE(testing::Message() << geoid.name << ", beta " << place.beta << ", lambda "
                                            << place.lambda << ", height " << height);
            // The point is on the geoid, so its foot point is itself.
            EXPECT_LT(std::fabs(height), 1e-14 * geoid.ag);
            EXPECT_NEAR(latitude, expectedLatitude, kToleranceDegrees);
            EXPECT_NEAR(longitude, expectedLongitude, kToleranceDegrees);
        }
    }
}

TEST(GeodeticCoordinates, PolesAndEquatorExactly) {
    struct Case {
        Vec4 P;
        double ag, bg, latitude, longitude;
    };
    // Each point is in the order w, x, y, z, so {1, 0, 0, 5} is the pole z = bg = 5. The longitude
    // expected at a pole is 0.
    const Case cases[] = {
        {{1, 0, 0, 5}, 6, 5, 90, 0}, {{1, 0, 0, -5}, 6, 5, -90, 0}, {{1, 6, 0, 0}, 6, 5, 0, 0},
        {{1, 0, 6, 0}, 6, 5, 0, 90}, {{1, -6, 0, 0}, 6, 5, 0, 180}, {{1, 0, -6, 0}, 6, 5, 0, -90},
    };
    for (const Case& row : cases) {
        // No row expects 1, so an output left unwritten fails.
        double latitude = 1, longitude = 1;
        GeodeticCoordinates(row.P, row.ag, row.bg, latitude, longitude);
        EXPECT_EQ(latitude, row.latitude) << row.P.x << " " << row.P.y << " " << row.P.z;
        EXPECT_EQ(longitude, row.longitude) << row.P.x << " " << row.P.y << " " << row.P.z;
    }
}

// The coordinates as the full extended arc tangent gives them, with no cheaper stage.
void FullArcTangentCoordinates(const Vec4& P, double ag, double bg, double& latitude,
                               double& longitude) {
    // The caller's quadrant comes from the signs of both arguments, those of zeros included.
    auto arcTan2 = [](Extended y, Extended x) -> Extended {
        if (x == 0 && y == 0)
            return std::signbit(x) ? std::copysign(kPi, y) : y;
        // Dividing the smaller by the larger keeps the quotient within [−1, 1], and the divisor is
        // not zero since both zeros are handled above.
        if (std::fabs(y) <= std::fabs(x)) {
            const Extended t = ExtendedAtan(y / x);
            if (x > 0)
                return t;
            // The sign bit, not y < 0, decides the side: y = −0 with x = −1 gives −π, while y = +0
            // gives π.
            return std::signbit(y) ? t - kPi : t + kPi;
        }
        return std::copysign(kPi / 2, y) - ExtendedAtan(x / y);
    };
    const Extended x = P.x, y = P.y, z = P.z;
    // A sum of squares has no negative zero, so rho is never negative and the latitude stays
    // within ±90.
    const Extended rho = std::sqrt(x * x + y * y);
    // The normal's slope is ag²·z/(bg²·rho). With ag = 1, bg = 0.5 and parametric latitude 45°, z
    // = 0.3536 and rho = 0.7071 give 2, a latitude of about 63.43°.
    const Extended phi = arcTan2((Extended(ag) * ag) * z, (Extended(bg) * bg) * rho);
    // The one rounding to double comes last; another order of these operations could change the
    // last bit.
    latitude = static_cast<double>((180 * phi) / kPi);
    longitude = static_cast<double>((180 * arcTan2(y, x)) / kPi);
}

TEST(GeodeticCoordinates, TheBitsOfTheFullArcTangent) {
    // Points all over each geoid and off it, signed zeros, axes and diagonals among them.
    std::uint64_t state = 0x2545F4914F6CDD1Du;
    // Yields multiples of 2^-53 in [0, 1). The state must start nonzero, as these shifts map zero
    // to itself.
    auto uniform = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return double(state >> 11) * 0x1p-53;
    };
    std::vector<Vec4> points;
    for (double a : {0.0, -0.0, 1.0, -1.0, 1e-300, 3.0})
        for (double b : {0.0, -0.0, 1.0, -1.0, 2.5})
            for (double c : {0.0, -0.0, 1.0, -2.0})
                points.push_back({1, a, b, c});
    for (int n = 0; n < 1000000; ++n) {
        const double beta = (uniform() - 0.5) * 180 * kDegree;
        const double lambda = (uniform() - 0.5) * 360 * kDegree;
        // Every tenth point is moved off the geoid, by a factor in [0, 3).
        const double scale = n % 10 == 0 ? uniform() * 3 : 1;
        points.push_back({1, scale * std::cos(beta) * std::cos(lambda),
                          scale * std::cos(beta) * std::sin(lambda), scale * std::sin(beta)});
    }
    std::size_t differences = 0;
    for (const Geoid& geoid : kGeoids) {
        for (const Vec4& unit : points) {
            const Vec4 P{
                .w = 1, .x = geoid.ag * unit.x, .y = geoid.ag * unit.y, .z = geoid.bg * unit.z};
            double latitude = 0, longitude = 0, fullLatitude = 0, fullLongitude = 0;
            GeodeticCoordinates(P, geoid.ag, geoid.bg, latitude, longitude);
            FullArcTangentCoordinates(P, geoid.ag, geoid.bg, fullLatitude, fullLongitude);
            // Comparing bytes tells −0 from 0, which == would not.
            const bool same = std::memcmp(&latitude, &fullLatitude, sizeof latitude) == 0 &&
                              std::memcmp(&longitude, &fullLongitude, sizeof longitude) == 0;
            // The count rises only for a mismatch; the first five are printed, and the rest are
            // still counted.
            if (!same && ++differences <= 5)
                ADD_FAILURE() << geoid.name << " at (" << P.x << ", " << P.y << ", " << P.z
                              << "): " << latitude << " for " << fullLatitude << ", " << longitude
                              << " for " << fullLongitude;
        }
    }
    EXPECT_EQ(differences, 0u);
}

}  // namespace

}  // namespace prunik::geometry
