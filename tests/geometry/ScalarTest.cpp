// Scalar functions and the cubic solver: the case table of the solver, the functions' edge values.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/Scalar.h"

namespace prunik::geometry {

using namespace prunik::geometry;

namespace {

constexpr double kPiDouble = 3.14159265358979323846;

TEST(SolveCubic, ReturnsTheRootEachCaseNames) {
    struct Row {
        const char* cubic;
        double c2, c1, c0;
        double root;
        bool exact;  // no elementary function of an inexact argument takes part
    };
    const Row rows[] = {
        {"(x-1)(x-2)(x-3): q = 0, the middle root", -6, 11, -6, 2, true},
        {"(x-1)(x-2)(x-4): q < 0, the greatest root", -7, 14, -8, 4, false},
        {"(x-1)(x-3)(x-4): q > 0, the least root", -8, 19, -12, 1, false},
        {"(x+1)(x+2)(x+4): q > 0, the least root", 7, 14, 8, -4, false},
        // ρ = 1: ArcCos(1) = atan(0) = 0 and cos 0 = 1, both exact.
        {"(x-1)^2(x+2): rho = 1, trigonometric case", 0, -3, 2, -2, true},
        {"(x-2)(x^2+1): p < 0, one real root", -2, 1, -2, 2, false},
        {"(x-1)(x^2+2x+5): p > 0", 1, 3, -5, 1, false},
        {"x^3 - 8: p = 0, cube root", 0, 0, -8, 2, false},
        {"(x-1)^3: p = q = 0", -3, 3, -1, 1, true},
        {"x^3: p = q = 0", 0, 0, 0, 0, true},
        {"x^3 + x + 1e-5: q below the tolerance", 0, 1, 0.00001, 0, true},
        {"(x+1)(x+0.25)(x+4): the unit-sphere pencil, least root", 5.25, 5.25, 1, -4, false},
        {"(x+1)(x+0.25)(x+0.0625): least root", 1.3125, 0.328125, 0.015625, -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cubic);
        double x = std::nan("");
        SolveCubic(row.c2, row.c1, row.c0, x);
        if (row.exact) {
            EXPECT_EQ(x, row.root);
        } else {
            // A few roundings of the elementary functions, relative to the root's size.
            EXPECT_NEAR(x, row.root, 1e-14 * std::fmax(1.0, std::fabs(row.root)));
        }
    }
}

// Away from the tolerances the returned value is a root of the cubic to rounding, and for three
// real roots it is the one farthest from −c2/3.
TEST(SolveCubic, ThreeRealRootsGiveTheOneFarthestFromTheCentre) {
    struct Row {
        double r0, r1, r2;
    };
    const Row rows[] = {{-3, 0.5, 7}, {-10, -9.5, 2}, {0.125, 1, 1.5}, {-2, 1, 1.25}, {3, 5, 100}};
    for (const Row& row : rows) {
        // (x − r0)(x − r1)(x − r2), every coefficient exact in double for these roots.
        const double c2 = -(row.r0 + row.r1 + row.r2);
        const double c1 = row.r0 * row.r1 + row.r0 * row.r2 + row.r1 * row.r2;
        const double c0 = -(row.r0 * row.r1 * row.r2);
        const double centre = -c2 / 3;
        double farthest = row.r0;
        for (double r : {row.r1, row.r2}) {
            if (std::fabs(r - centre) > std::fabs(farthest - centre)) {
                farthest = r;
            }
        }
        double x = std::nan("");
        SolveCubic(c2, c1, c0, x);
        EXPECT_NEAR(x, farthest, 1e-13 * std::fmax(1.0, std::fabs(farthest)))
            << "roots " << row.r0 << ", " << row.r1 << ", " << row.r2;
    }
}

TEST(Sign, IsMinusOneZeroOrOne) {
    struct Row {
        double x;
        int expected;
    };
    const Row rows[] = {{-0.5, -1}, {0.0, 0}, {-0.0, 0}, {1e-300, 1}, {-1e-300, -1}, {7, 1}};
    for (const Row& row : rows) {
        EXPECT_EQ(Sign(row.x), row.expected) << row.x;
    }
}

TEST(CubeRoot, RealBranchWithAStrictCutoff) {
    struct Row {
        double x, expected;
        bool exact;
    };
    const Row rows[] = {
        {-8, -2, false},   {27, 3, false},        {0, 0, true},          {1e-31, 0, true},
        {-1e-31, 0, true}, {1e-30, 1e-10, false}, {-0.125, -0.5, false},
    };
    for (const Row& row : rows) {
        const double r = CubeRoot(row.x);
        if (row.exact) {
            EXPECT_EQ(r, row.expected) << row.x;
        } else {
            EXPECT_NEAR(r, row.expected, 4e-16 * std::fabs(row.expected)) << row.x;
        }
    }
}

TEST(ArcCos, CoversZeroToPi) {
    struct Row {
        double x, expected;
        bool exact;
    };
    const Row rows[] = {
        {1, 0, true},
        {0.5, kPiDouble / 3, false},
        {0, kPiDouble / 2, true},
        {-0.5, 2 * kPiDouble / 3, false},
        {-1, kPiDouble, true},
        {std::sqrt(0.5), kPiDouble / 4, false},
        {-0.75, 2.4188584057763776, false},  // arccos(−0.75), mpmath
    };
    for (const Row& row : rows) {
        const double r = ArcCos(row.x);
        if (row.exact) {
            EXPECT_EQ(r, row.expected) << row.x;
        } else {
            EXPECT_NEAR(r, row.expected, 4.5e-16 * row.expected) << row.x;
        }
    }
}

TEST(HyperbolicFunctions, ZeroAndKnownValues) {
    EXPECT_EQ(SinH(0), 0);
    EXPECT_EQ(CosH(0), 1);
    EXPECT_EQ(ArSinH(0), 0);
    EXPECT_EQ(ArCosH(1), 0);
    // sinh(ln 2) = 3/4, cosh(ln 2) = 5/4; ln 2 in double is within 1e-17 of ln 2.
    const double ln2 = 0.69314718055994530942;
    EXPECT_NEAR(SinH(ln2), 0.75, 1e-16);
    EXPECT_NEAR(CosH(ln2), 1.25, 1e-16);
    EXPECT_NEAR(SinH(-ln2), -0.75, 1e-16);
    // arsinh(3/4) = arcosh(5/4) = ln 2.
    EXPECT_NEAR(ArSinH(0.75), ln2, 2e-16);
    EXPECT_NEAR(ArCosH(1.25), ln2, 2e-16);
}

}  // namespace

}  // namespace prunik::geometry
