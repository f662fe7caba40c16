// The steps of the member's split on their own: the line pair through the vertex when rounding
// has left its discriminant below 0, and the crossings of single lines with the unit circle.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/PencilSplit.h"
#include "tests/geometry/GeometryTestSupport.h"

namespace prunik::geometry {

using namespace prunik::geometry;

namespace {

// A λ that is only nearly a root leaves H without an exact pair of lines: on the line ξ_k = 0
// through no vertex, h12² − h11·h22 can come out below 0. It is taken for 0, a tangent pair: two
// equal lines through the vertex, with no NaN.
TEST(SplitLinePair, ARoundedNegativeDiscriminantGivesATangentPair) {
    struct Row {
        const char* name;
        Mat3 H;
        double p[3];
        double line[3];  // both lines
    };
    const Row rows[] = {
        // k = 0: h11 = h22 = 1, h12 = 0, so h12² − h11·h22 = −1; case 0, Z = (0, 0, 1).
        {"vertex on ξ0", {{5, 0, 0, 0, 1, 0, 0, 0, 1}}, {1, 0, 0}, {0, -1, 0}},
        // k = 2: h11 = H[0][0] = 4, h12 = H[0][1] = 1, h22 = H[1][1] = 1: 1 − 4 = −3; case 0,
        // Z = (−1, 4, 0), and p × Z = (−8, −2, 0).
        {"vertex on ξ2", {{4, 1, 0, 1, 1, 0, 0, 0, 7}}, {0, 0, 2}, {-8, -2, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double coeffs[2][3];
        SplitLinePair(row.H, row.p, coeffs);
        for (int i = 0; i < 2; ++i) {
            for (int n = 0; n < 3; ++n) {
                EXPECT_EQ(coeffs[i][n], row.line[n]) << "line " << i + 1 << ", coefficient " << n;
            }
        }
    }
}

// On the ellipse M + cos θ·V1 + sin θ·V2 that is the unit circle itself, a crossing (cos θ, sin θ)
// is its own point.
TEST(CrossUnitCircle, LinesMeetingMissingAndTouchingTheCircle) {
    const SectionEllipse circle{Point(0, 0, 0), Direction(1, 0, 0), Direction(0, 1, 0)};
    struct Row {
        const char* name;
        double coeffs[3];
        bool valid;
        double crossing[2][2];  // (cos θ, sin θ) of crossings 1 and 2, when valid
    };
    const Row rows[] = {
        {"the diameter ξ1 = 0", {0, 1, 0}, true, {{0, -1}, {0, 1}}},
        {"the tangent ξ1 = 1", {-1, 1, 0}, true, {{1, 0}, {1, 0}}},
        {"the line ξ2 = −0.6", {0.6, 0, 1}, true, {{0.8, -0.6}, {-0.8, -0.6}}},
        {"the line ξ1 = −2, outside", {2, 1, 0}, false, {}},
        // ν = (1 − 2^-52)² + 2^-53 and ℓ0² = (1 − 2^-53)², each rounded to double, are one unit
        // apart: Δ = −2^-53·ν, as close below 0 as a difference of the two doubles comes. The
        // line misses the circle: lifting Δ to 0 would make it a tangent with a touching point.
        {"a line outside by the last bit, Δ = −2^-53·ν",
         {1 - 0x1p-53, 1 - 0x1p-52, 0x1.6a09e667f3bcdp-27},
         false,
         {}},
        {"the line at infinity ξ0 = 0", {1, 0, 0}, false, {}},
        // ℓ1 = ℓ2 = 0 and ℓ0 = 0: no line at all, and Δ = 0 would otherwise divide 0 by 0.
        {"no line", {0, 0, 0}, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResultLine line{};
        line.valid = !row.valid;
        for (int n = 0; n < 3; ++n) {
            line.coeffs[n] = row.coeffs[n];
        }
        CrossUnitCircle(circle, line);
        ASSERT_EQ(line.valid, row.valid);
        if (!row.valid) {
            continue;
        }
        for (int j = 0; j < 2; ++j) {
            SCOPED_TRACE(testing::Message() << "crossing " << j + 1);
            EXPECT_NEAR(line.param[j][0], row.crossing[j][0], 1e-15);
            EXPECT_NEAR(line.param[j][1], row.crossing[j][1], 1e-15);
            EXPECT_TRUE(
                Vec4Near(line.point[j], Point(row.crossing[j][0], row.crossing[j][1], 0), 1e-15));
        }
    }
}

}  // namespace

}  // namespace prunik::geometry
