// The fallback's search along the ellipse, on ellipses whose crossings with the geoid are known in
// closed form: its status, each root's (cos θ, sin θ) in the order of θ from −π/2, and which root
// stands twice (a touch, or two crossings too near each other to be told apart).
#include <gtest/gtest.h>

#include <cmath>

#include "elementary/Extended.h"
#include "geometry/GeoidRoots.h"

namespace prunik::geometry {

namespace {

struct KnownRoot {
    double c, s;
    bool twice;
};

struct Row {
    const char* what;
    SectionEllipse E;  // in the case's scaled frame, a size in [1/2, 1)
    double ag, bg;
    GeoidRootsStatus status;
    int count;
    KnownRoot roots[kMaxGeoidRoots];
};

constexpr Vec4 Point(double x, double y, double z) {
    return Vec4{.w = 1, .x = x, .y = y, .z = z};
}
constexpr Vec4 Axis(double x, double y, double z) {
    return Vec4{.w = 0, .x = x, .y = y, .z = z};
}

const double kRootFifth = 1 / std::sqrt(5.0);
// The circle of the sphere case, scaled: X = (0, 0.4 + 0.6·cos θ, 1.2·sin θ) in the geoid's
// sphere frame meets the unit sphere where c = 1 (a touch at y = 1) and c = −5/9.
const double kCrossingSine = std::sqrt(56.0) / 9;
// The circle of radius 0.6 about (0, 0, 0.4) in the plane x = 0 meets the geoid of ag = 0.4, bg =
// 0.2 where 6.75·s² + 12·s + 5.25 = 0: s = −1 (a touch at its pole) and s = −7/9.
const double kPoleCosine = std::sqrt(32.0) / 9;
// The circle of radius 1/4 about (1/4 + δ, 0, 0), δ = 1e-9 as rounded in M.x, meets the sphere
// of radius 1/2 where c = (3/16 − M.x²)/(M.x/2); its sine, by mpmath.
constexpr double kNearCosine = 0.99999999199999980617;
constexpr double kNearSine = 0.00012649110768614334;

const Row kRows[] = {
    {"an ellipse crossing the sphere four times",
     {Point(0, 0, 0), Axis(0.8, 0, 0), Axis(0, 0.2, 0)},
     0.4,
     0.4,
     GeoidRootsStatus::Found,
     4,
     {{kRootFifth, -2 * kRootFifth, false},
      {kRootFifth, 2 * kRootFifth, false},
      {-kRootFifth, 2 * kRootFifth, false},
      {-kRootFifth, -2 * kRootFifth, false}}},
    {"an ellipse inside the sphere",
     {Point(0, 0, 0), Axis(0.5, 0, 0), Axis(0, 0.25, 0)},
     0.8,
     0.8,
     GeoidRootsStatus::Found,
     0,
     {}},
    {"a great circle of the sphere",
     {Point(0, 0, 0), Axis(0.75, 0, 0), Axis(0, 0, 0.75)},
     0.75,
     0.75,
     GeoidRootsStatus::Unresolved,
     0,
     {}},
    {"a circle touching the sphere from inside at θ = 0",
     {Point(0.25, 0, 0), Axis(0.25, 0, 0), Axis(0, 0.25, 0)},
     0.5,
     0.5,
     GeoidRootsStatus::Found,
     1,
     {{1, 0, true}}},
    {"a circle touching the sphere from outside at θ = π",
     {Point(0.75, 0, 0), Axis(0.25, 0, 0), Axis(0, 0.25, 0)},
     0.5,
     0.5,
     GeoidRootsStatus::Found,
     1,
     {{-1, 0, true}}},
    // At θ = ±π/2 the search's two halves meet: the touch lies at the end of both.
    {"a circle touching the sphere at θ = π/2",
     {Point(0, 0.25, 0), Axis(0.25, 0, 0), Axis(0, 0.25, 0)},
     0.5,
     0.5,
     GeoidRootsStatus::Found,
     1,
     {{0, 1, true}}},
    {"a circle touching the sphere at θ = -π/2",
     {Point(0, -0.25, 0), Axis(0.25, 0, 0), Axis(0, 0.25, 0)},
     0.5,
     0.5,
     GeoidRootsStatus::Found,
     1,
     {{0, -1, true}}},
    // A circle touching an elongated geoid's pole from inside at θ = −π/2, where the halves meet,
    // and crossing it where sin θ = −7/9: the touch is found at the end of the second half, last
    // in the order of θ.
    {"a circle touching a geoid's pole at θ = -π/2 and crossing it twice",
     {Point(0, 0, 0.4), Axis(0, 0.6, 0), Axis(0, 0, 0.6)},
     0.4,
     0.2,
     GeoidRootsStatus::Found,
     3,
     {{kPoleCosine, -7.0 / 9, false}, {-kPoleCosine, -7.0 / 9, false}, {0, -1, true}}},
    {"a circle touching a flattened geoid and crossing it twice",
     {Point(0, 0.2, 0), Axis(0, 0.3, 0), Axis(0, 0, 0.3)},
     0.5,
     0.25,
     GeoidRootsStatus::Found,
     3,
     {{1, 0, true}, {-5.0 / 9, kCrossingSine, false}, {-5.0 / 9, -kCrossingSine, false}}},
    {"two crossings 1e-14 of the case beyond a touch: one place",
     {Point(0.25 + 1e-14, 0, 0), Axis(0.25, 0, 0), Axis(0, 0.25, 0)},
     0.5,
     0.5,
     GeoidRootsStatus::Found,
     1,
     {{1, 0, true}}},
    {"two crossings 1e-9 of the case beyond a touch: apart",
     {Point(0.25 + 1e-9, 0, 0), Axis(0.25, 0, 0), Axis(0, 0.25, 0)},
     0.5,
     0.5,
     GeoidRootsStatus::Found,
     2,
     {{kNearCosine, -kNearSine, false}, {kNearCosine, kNearSine, false}}},
};

TEST(FindGeoidRoots, FindsTheKnownRootsAndWhichStandsTwice) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        GeoidRoots roots;
        // Each row's case has the size of its geoid or of the ellipse's reach, at most 1.
        EXPECT_EQ(FindGeoidRoots(row.E, row.ag, row.bg, 1, roots), row.status);
        if (row.status == GeoidRootsStatus::Unresolved)
            continue;
        ASSERT_EQ(roots.count, row.count);
        int crossings = 0;
        for (int k = 0; k < roots.count; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(static_cast<double>(roots.c[k]), row.roots[k].c, 1e-15);
            EXPECT_NEAR(static_cast<double>(roots.s[k]), row.roots[k].s, 1e-15);
            EXPECT_EQ(roots.twice[k], row.roots[k].twice);
            crossings += roots.twice[k] ? 2 : 1;
        }
        EXPECT_EQ(crossings % 2, 0);
    }
}

}  // namespace

}  // namespace prunik::geometry
