// The program's own check of the contract: a point passes when it lies within half the contract's
// tolerance of each surface, however the case is shaped and however long its axis u.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/Contract.h"

namespace prunik::geometry {

using namespace prunik::geometry;

namespace {

struct Surfaces {
    Vec4 F1, F2;
    double a;
    Vec4 u;
    double fi, ag, bg;
};

struct Row {
    const char* what;
    Surfaces s;
    Vec4 P;
    bool passes;
};

bool Passes(const Surfaces& s, const Vec4& P) {
    double cosFi, sinFi;
    ConeAngleCosSin(s.fi, cosFi, sinFi);
    ResultPoints R{};
    R.linesFound = true;
    R.line[1].valid = true;
    R.line[1].point[0] = P;
    R.line[1].point[1] = P;
    return PointsMeetContract(R, s.F1, s.F2, s.a, s.u, cosFi, std::fabs(sinFi), s.ag, s.bg,
                              CaseSize(s.F1, s.F2, s.a, s.ag, s.bg));
}

// Each row moves a point of all three surfaces off one of them, along that surface's normal, by
// 0.4 or 0.6 of 1e-12 of the case's size: the first passes the check, the second doesn't.
TEST(Contract, PointsPassWithinHalfTheToleranceOfEachSurface) {
    const double s3 = std::sqrt(3.0);
    // The sphere geoid of radius 2, foci (0, 0, 0) and (2, 0, 0) with a = 2, the cone about the x
    // axis at 60 degrees: P = (1, √3, 0) lies on all three, and L = 2. Along the geoid's normal at
    // P, the cone's generatrix, P leaves the geoid and the spheroid but not the cone.
    const Surfaces sphere{{1, 0, 0, 0}, {1, 2, 0, 0}, 2, {0, 1, 0, 0}, 60, 2, 2};
    // The same with u of length 5 and P moved off the cone across its generatrix, in the plane
    // z = 0, which leaves the geoid and the spheroid alike to first order only by their slope
    // there: the cone's distance is the offset itself.
    const Surfaces longAxis{{1, 0, 0, 0}, {1, 2, 0, 0}, 2, {0, 5, 0, 0}, 60, 2, 2};
    // A needle of b/a = 2.1e-8: foci (2, 0, 0) and (0, 0, 0), a = 1 + 2^-52, so b² = a² − 1 =
    // 2^-51 + 2^-104. P = (1, b, 0) on its waist, moved along y, leaves it by the offset; the
    // cone is the plane z = 0 and the geoid the sphere through P, whose normal there runs along x
    // to within b: only the spheroid's distance counts.
    const double a = 1 + 0x1p-52;
    const double b = std::sqrt(0x1p-51 + 0x1p-104);
    const double radius = std::sqrt(1 + b * b);
    const Surfaces needle{{1, 2, 0, 0}, {1, 0, 0, 0}, a, {0, 0, 0, 1}, 90, radius, radius};
    auto offCone = [&](double d) {
        // The generatrix at 60 degrees is (1/2, √3/2); across it in the plane, (−√3/2, 1/2).
        return Vec4{.w = 1, .x = 1 - d * s3 / 2, .y = s3 + d / 2, .z = 0};
    };
    const Row rows[] = {
        {"on all three", sphere, {1, 1, s3, 0}, true},
        {"0.4e-12·L off the geoid", sphere, {1, 1 + 0.4e-12, s3 + 0.4e-12 * s3, 0}, true},
        {"0.6e-12·L off the geoid", sphere, {1, 1 + 0.6e-12, s3 + 0.6e-12 * s3, 0}, false},
        {"0.4e-12·L off the cone, u of length 5", longAxis, offCone(0.8e-12), true},
        {"0.6e-12·L off the cone, u of length 5", longAxis, offCone(1.2e-12), false},
        {"on the needle's waist", needle, {1, 1, b, 0}, true},
        {"0.4e-12·L off the needle", needle, {1, 1, b + 0.8e-12, 0}, true},
        {"0.6e-12·L off the needle", needle, {1, 1, b + 1.2e-12, 0}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Passes(row.s, row.P), row.passes);
    }
}

}  // namespace

}  // namespace prunik::geometry
