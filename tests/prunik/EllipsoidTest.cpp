// The named ellipsoids: ag is a, and bg the double nearest a·(1 − f) for the defining 1/f, checked
// in exact integer arithmetic from the defining constants alone.
#include <gtest/gtest.h>
#include <prunik/prunik.h>

#include <cmath>
#include <cstdint>

namespace {

__extension__ typedef unsigned __int128 Wide;

// A defining 1/f as an integer over 10^9: 298.257223563 is 298257223563 / 10^9.
struct Row {
    const char* name;
    prunik::Ellipsoid ellipsoid;
    std::uint64_t a;                    // metres
    std::uint64_t inverseFlatteningE9;  // 1/f · 10^9
};

const Row kRows[] = {
    {"WGS84", prunik::wgs84, 6378137, 298257223563},
    {"GRS80", prunik::grs80, 6378137, 298257222101},
};

// True when b is the double nearest a·(1 − f) = a·(R − 10^9)/R, R = 1/f · 10^9: with b = M·2^e,
// |M·2^e·R − a·(R − 10^9)| must be at most half a unit of b's last place, 2^(e−1)·R, and less
// where a tie would round to the odd neighbour. For bg between 2^22 and 2^23, e = −30.
bool IsNearest(double b, std::uint64_t a, std::uint64_t r) {
    int exponent = 0;
    const double fraction = std::frexp(b, &exponent);  // b = fraction·2^exponent, [0.5, 1)
    if (exponent != 23)
        return false;
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));  // b = m·2^−30, exact
    const Wide scaled = Wide(m) * r;                                      // b·R·2^30
    const Wide exact = (Wide(a) * (r - 1000000000)) << 30;                // a·(R − 10^9)·2^30
    const Wide off = scaled > exact ? scaled - exact : exact - scaled;
    // Half a unit of the last place, 2^−31, times R·2^30: R/2.
    return 2 * off < r || (2 * off == r && m % 2 == 0);
}

TEST(Ellipsoid, NamedOnesAreTheirDefiningConstants) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.ellipsoid.ag, static_cast<double>(row.a));
        EXPECT_TRUE(IsNearest(row.ellipsoid.bg, row.a, row.inverseFlatteningE9));
        // The neighbours are not: the check tells one double from the next.
        EXPECT_FALSE(
            IsNearest(std::nextafter(row.ellipsoid.bg, 0.0), row.a, row.inverseFlatteningE9));
        EXPECT_FALSE(
            IsNearest(std::nextafter(row.ellipsoid.bg, 1e9), row.a, row.inverseFlatteningE9));
    }
}

TEST(Ellipsoid, OneComputesAsItsSemiAxes) {
    const prunik::Case named{{7078137, 0, 0},  {7078137, 1000000, 0}, 1000000, {-1, 0, 0}, 10,
                             prunik::wgs84.ag, prunik::wgs84.bg};
    const prunik::Result result = prunik::compute(named);
    ASSERT_EQ(result.status, prunik::Status::computed);
    ASSERT_EQ(result.points.size(), 2);
    // The README's Earth case, whose bg is WGS84's to the micrometre, gives the same places to
    // a few micro-degrees.
    for (const prunik::Point& p : result.points) {
        EXPECT_NEAR(std::fabs(p.latitude), 0.8823125232220977, 1e-9);
        EXPECT_NEAR(p.longitude, -0.6824435549784851, 1e-9);
    }
}

}  // namespace
