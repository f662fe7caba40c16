// The extended type carries a 64-bit significand where the platform has one, and the geometry uses
// it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "elementary/Extended.h"
#include "geometry/VectorMath.h"

namespace prunik::geometry {

using namespace prunik;
using namespace prunik::geometry;

namespace {

// Set by the build for x86 and x86-64, whose long double is the 80-bit format.
constexpr bool kExpect64BitExtended = PRUNIK_EXPECT_64BIT_EXTENDED != 0;

TEST(Extended, HasA64BitSignificandWhereThePlatformHasOne) {
    if (!kExpect64BitExtended) {
        GTEST_SKIP() << "this platform is not expected to have an 80-bit extended type";
    }
    EXPECT_EQ(std::numeric_limits<Extended>::digits, 64);

    // 2^-60 is below the half-ulp of 1 in double (2^-53) but above it at 64 bits (2^-64).
    volatile Extended tiny = std::ldexp(Extended(1), -60);
    EXPECT_NE(Extended(1) + tiny, Extended(1));

    // (1 + 2^-53) + 2^-53: in double the first sum ties to even and is lost; at 64 bits both
    // halves add up to 1 + 2^-52, which is a double.
    volatile double half = std::ldexp(1.0, -53);
    const double inDouble = (1.0 + half) + half;
    const double inExtended = (Extended(1) + half) + half;
    EXPECT_EQ(inDouble, 1.0);
    EXPECT_EQ(inExtended, 1.0 + std::ldexp(1.0, -52));
}

TEST(Extended, PiIsTheConstantRoundedTo64Bits) {
    if (!kExpect64BitExtended) {
        GTEST_SKIP() << "this platform is not expected to have an 80-bit extended type";
    }
    // Significand C90FDAA22168C235 times 2^-62.
    EXPECT_EQ(kPi, std::ldexp(Extended(0xC90FDAA22168C235ULL), -62));
}

// The library's own formulas keep the extended intermediates: a product whose low bits a double
// loses survives in Combine and Dot3.
TEST(Extended, LibraryFormulasKeepTheLowBits) {
    if (!kExpect64BitExtended) {
        GTEST_SKIP() << "this platform is not expected to have an 80-bit extended type";
    }
    const double e30 = std::ldexp(1.0, -30);
    const double s = 1.0 + e30;  // s·s = 1 + 2^-29 + 2^-60, exact in 64 bits, not in 53

    Vec4 R;
    Combine(Vec4{.w = s, .x = s, .y = s, .z = s}, Vec4{.w = 1.0, .x = 1.0, .y = 1.0, .z = 1.0}, s,
            -1.0, R);
    EXPECT_EQ(R.x, std::ldexp(1.0, -29) + std::ldexp(1.0, -60));
    EXPECT_EQ(R.w, R.x);

    // (s·s − 1) − 2^-29 = 2^-60; in double every step would round and leave 0.
    double d;
    Dot3(Vec4{.w = 0.0, .x = s, .y = 1.0, .z = 1.0},
         Vec4{.w = 0.0, .x = s, .y = -1.0, .z = -std::ldexp(1.0, -29)}, d);
    EXPECT_EQ(d, std::ldexp(1.0, -60));
}

}  // namespace

}  // namespace prunik::geometry
