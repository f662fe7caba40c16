// The program's own check of the contract: the three distances in closed form, and the tolerance.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/Contract.h"

namespace {

// The sphere geoid of radius 2, foci (0, 0, 0) and (2, 0, 0) with a = 2, the cone about the x axis
// at 60 degrees: the point P = (1, √3, 0) lies on all three; each row moves it off one surface by a
// known amount, to first order.
TEST(Contract, DistancesOfPointsOffEachSurface) {
    const Vec4 F1{1, 0, 0, 0}, F2{1, 2, 0, 0}, u{0, 5, 0, 0};
    const double a = 2, ag = 2, bg = 2;
    double cosFi, sinFi;
    ConeAngleCosSin(60, cosFi, sinFi);
    const double s3 = std::sqrt(3.0);
    struct Row {
        const char* what;
        Vec4 P;
        double geoid, spheroid, cone;
    };
    const double d = 1e-9;
    const Row rows[] = {
        {"on all three", {1, 1, s3, 0}, 0, 0, 0},
        {"out along the geoid's normal, which is the cone's generatrix",
         {1, 1 + d / 2, s3 + d * s3 / 2, 0},
         d,
         d * std::sqrt(0.75),
         0},
        {"across the meridian plane: off no surface to first order", {1, 1, s3, d}, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SurfaceDistances distances;
        DistancesOf(row.P, F1, F2, a, u, cosFi, sinFi, ag, bg, distances);
        EXPECT_NEAR(distances.geoid, row.geoid, 1e-15);
        EXPECT_NEAR(distances.spheroid, row.spheroid, 1e-15);
        EXPECT_NEAR(distances.cone, row.cone, 1e-15);
    }
}

// A point passes when each distance is at most half the contract of the case's size.
TEST(Contract, PointsPassWithinHalfTheTolerance) {
    const Vec4 F1{1, 0, 0, 0}, F2{1, 2, 0, 0}, u{0, 1, 0, 0};
    double cosFi, sinFi;
    ConeAngleCosSin(60, cosFi, sinFi);
    const double size = CaseSize(F1, F2, 2, 2, 2);
    EXPECT_EQ(size, 2);
    const double s3 = std::sqrt(3.0);
    for (const auto& [offset, passes] : {std::pair{0.4e-12, true}, {0.6e-12, false}}) {
        // Along the geoid's normal at P = (1, √3, 0), its distance is the offset times the size.
        const double d = offset * size;
        ResultPoints R{};
        R.linesFound = true;
        R.line[1].valid = true;
        R.line[1].point[0] = Vec4{1, 1, s3, 0};
        R.line[1].point[1] = Vec4{1, 1 + d / 2, s3 + d * s3 / 2, 0};
        EXPECT_EQ(PointsMeetContract(R, F1, F2, 2, u, cosFi, sinFi, 2, 2, size), passes) << offset;
    }
}

}  // namespace
