#include "geometry/Geodetic.h"

#include <cmath>

#include "elementary/AtanEstimate.h"
#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"

namespace prunik::geometry {

using namespace elementary;

namespace {

// The angle of (x, y) in (−π, π] from the arc tangent t of the quotient of the smaller coordinate
// by the larger (overX: of y by x): the quadrant adds or subtracts π/2 or π (kPi and its half,
// both exact). Monotonic in t, and at least |t| in magnitude: t itself, or π/2 − t or t ± π with
// |t| <= π/4.
Extended Angle(Extended t, Extended y, Extended x, bool overX) {
    if (!overX)
        return std::copysign(kPi / 2, y) - t;
    if (x > 0)
        return t;
    return std::signbit(y) ? t - kPi : t + kPi;
}

// 1/π rounded to Extended, within 2^-64 of itself.
constexpr Extended kInversePi = 1 / kPi;

// The band about the degrees D = fl(fl(180·A)·fl(1/π)) of the bracket's centre t, relative, that
// holds the degrees fl(fl(180·A')/π) of both its ends, A' = Angle(fl(t ± margin)). Against
// R = 180·Ã(t)/π, Ã the exact step that Angle rounds: the ends lie within the margin, 2^-60 of
// |t| <= |Ã(t)|, of t, and the rounding of t ± margin, of A', of the product by 180 and of the
// quotient add four roundings of 2^-64; D rounds A, the product by 180, 1/π and the product by it,
// four more. So both ends' degrees lie within 2^-60 + 8·2^-64 = 1.5·2^-60 of R and of D, and the
// band, 2^-58 of |D| exactly, less the roundings of D ± band (2^-64 of |D| each), holds them.
constexpr Extended kDegreesBand = 0x1p-58L;

// The angle of (x, y) in (−π, π] in degrees, rounded once to double, from the project's own arc
// tangent, so that every build gives the same bits: the quotient of the smaller coordinate by the
// larger keeps the argument in [−1, 1], and the quadrant adds or subtracts π/2 or π (kPi and its
// half, both exact). The degrees, 180·angle/π, are rounded on to double from the arc tangent's
// cheaper stage when its bracket decides: every step after the arc tangent is monotonic in it,
// so both ends of the bracket rounding alike give the bits of the full arc tangent.
[[gnu::always_inline]] inline double DegreesOfArcTan2(Extended y, Extended x) {
    if (x == 0 && y == 0) {
        const Extended angle = std::signbit(x) ? std::copysign(kPi, y) : y;
        return static_cast<double>((180 * angle) / kPi);
    }
    const bool overX = std::fabs(y) <= std::fabs(x);
    const Extended q = overX ? y / x : x / y;
    auto degrees = [&](Extended t) {
        return static_cast<double>((180 * Angle(t, y, x, overX)) / kPi);
    };
    Extended t = 0, margin = 0;
    if (ExtendedAtanBracket(q, t, margin)) {
        // The degrees of the bracket's centre by a product with 1/π in place of the quotient by π,
        // and a band about them that holds both ends' degrees: where the band rounds to one
        // double, both ends do, and their degrees are that double.
        const Extended centre = (180 * Angle(t, y, x, overX)) * kInversePi;
        const Extended band = std::fabs(centre) * kDegreesBand;
        const double lower = static_cast<double>(centre - band);
        if (lower == static_cast<double>(centre + band))
            return lower;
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
