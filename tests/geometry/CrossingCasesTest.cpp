// Cases once found to lose crossings or to be refused for a cause they do not have, each a row:
// the crossing oracle's count of good crossings (which checks the oracle too), and the program's
// points against them by the family check; and the worked example at the ends of the scales the
// program computes, whose control data must be its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "tests/geometry/ContractOracle.h"
#include "tests/geometry/CrossingCheck.h"

namespace prunik::geometry {

using namespace cases;

namespace {

struct FoundRow {
    const char* name;
    double values[13];
    int good;        // good crossings, by the oracle
    int nearPoints;  // how many of near[] the oracle's crossings must come within 1e-3·L of
    double near[2][3];
};

const FoundRow kFoundRows[] = {
    // A low satellite over WGS84, its foci a rounding apart; the same with F2 = F1, and 1e-5 m
    // apart.
    {"satellite, foci a rounding apart",
     {806000, 6533600, 261000, 805999.9999999998, 6533600, 261000.0000000001, 363600, 0.802, 0.5974,
      -0.002, 80.3, 6378137, 6356752.314245},
     2,
     0,
     {}},
    {"satellite, F1 = F2",
     {806000, 6533600, 261000, 806000, 6533600, 261000, 363600, 0.802, 0.5974, -0.002, 80.3,
      6378137, 6356752.314245},
     2,
     0,
     {}},
    {"satellite, foci 1e-5 apart",
     {806000, 6533600, 261000, 806000.00001, 6533600, 261000, 363600, 0.802, 0.5974, -0.002, 80.3,
      6378137, 6356752.314245},
     2,
     0,
     {}},
    // A thin spheroid whose lengths lie within a factor of 1000 of each other.
    {"thin spheroid",
     {3.769191596, 5.7110729, 0.8063831501, -1.3765772, -1.32144496, -1.3128105, 4.48403351, 0.5145,
      -0.551, -0.657, 73.014, 0.4, 3},
     4,
     0,
     {}},
    // The unit sphere 1e8 of its radius from the foci.
    {"far geoid",
     {1e8, 0, 0, 1e8, 1, 0, 99999999.4, -1, 0.25, 0.5, 29.20593183742419, 1, 1},
     2,
     2,
     {{0.6, 0, 0.8}, {0.6, 0.64, 0.48}}},
    // A narrow cone, by four names of its angle.
    {"narrow cone, fi = 180.000001",
     {-1965.8053, 3156.14365, 5412.4280172984345, 3527.27001, 9356.2936694, 7378.591831466,
      9216.287957902, -0.26780743, 0.3704342751307, 0.889414204, 180.000001, 847.84229, 2002.029},
     2,
     0,
     {}},
    {"narrow cone, fi = 540.000001",
     {-1965.8053, 3156.14365, 5412.4280172984345, 3527.27001, 9356.2936694, 7378.591831466,
      9216.287957902, -0.26780743, 0.3704342751307, 0.889414204, 540.000001, 847.84229, 2002.029},
     2,
     0,
     {}},
    {"narrow cone, fi = 179.999999",
     {-1965.8053, 3156.14365, 5412.4280172984345, 3527.27001, 9356.2936694, 7378.591831466,
      9216.287957902, -0.26780743, 0.3704342751307, 0.889414204, 179.999999, 847.84229, 2002.029},
     2,
     0,
     {}},
    {"narrow cone, fi = -179.999999",
     {-1965.8053, 3156.14365, 5412.4280172984345, 3527.27001, 9356.2936694, 7378.591831466,
      9216.287957902, -0.26780743, 0.3704342751307, 0.889414204, -179.999999, 847.84229, 2002.029},
     2,
     0,
     {}},
    // Refused as if the ellipse lay along the geoid, though it crosses it at a sine of 0.97.
    {"crossing steeply, refused as clinging",
     {0.14166151590257325, 0.2893486707721478, 0.09034285810139446, -0.06316300867085142,
      -0.26670048806835484, -0.15280812404432353, 0.32026011031362744, 1.8603662, -0.61822873,
      0.2167149, 94.084221, 0.2, 0.2},
     2,
     0,
     {}},
    // The cone about the focal line, either way: the circle x = 0 of radius b²/a = 1.5 about
    // foci (0, 0, 0), (2, 0, 0) with a = 2 crosses the geoid of ag = 2, bg = 1 four times.
    {"coaxial cone", {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 90, 2, 1}, 4, 0, {}},
    {"coaxial cone, the axis reversed", {0, 0, 0, 2, 0, 0, 2, -1, 0, 0, 90, 2, 1}, 4, 0, {}},
};

TEST(CrossingCases, EveryGoodCrossingOfTheFoundCasesIsReported) {
    for (const FoundRow& row : kFoundRows) {
        CrossingVerdict v;
        CheckCrossings(row.values, v);
        EXPECT_EQ(v.good, row.good) << row.name << ": the oracle";
        for (int k = 0; k < row.nearPoints; ++k) {
            double nearest = INFINITY;
            for (int i = 0; i < v.section.count; ++i) {
                const double* p = v.section.crossing[i].point;
                nearest =
                    std::fmin(nearest, std::hypot(p[0] - row.near[k][0], p[1] - row.near[k][1],
                                                  p[2] - row.near[k][2]));
            }
            EXPECT_LE(nearest, 1e-3) << row.name << ": the oracle, point " << k;
        }
        std::printf(
            "%-40s good %d, %s, %d points, %d missed, %d off the contract\n", row.name, v.good,
            v.program.status == CaseStatus::Computed ? "computed" : RefusalName(v.program.refusal),
            v.program.points.count, v.missed, v.offContract);
        EXPECT_EQ(v.problem, "") << row.name;
    }
}

// The worked example at a scale, and the digits of its control data: each of PF1, PF2 and the sum
// within 2 units in the last place of the reported point's own exact values, the angle within
// 1e-13 degrees of its exact one and printed as 60 to the 15 digits of the results screen.
struct ScaleRow {
    double scale;
};
const ScaleRow kScaleRows[] = {{1}, {1e-160}, {1e-150}, {1e-100}, {1e100}, {1e150}, {1e154}};

constexpr double kControlUlps = 2 * 0x1p-52;
constexpr double kAngleTolerance = 1e-13;
constexpr double kPrintedAngleTolerance = 5e-14;  // 6.00000000000000E+0001 to 15 digits

TEST(CrossingCases, TheWorkedExamplesControlDataAtEveryScale) {
    constexpr double kExample[13] = {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5};
    for (const ScaleRow& row : kScaleRows) {
        double values[13];
        std::copy(std::begin(kExample), std::end(kExample), values);
        for (int i : {0, 1, 2, 3, 4, 5, 6, 11, 12})
            values[i] *= row.scale;
        CrossingVerdict v;
        CheckCrossings(values, v);
        EXPECT_EQ(v.problem, "") << "scale " << row.scale;
        ASSERT_EQ(v.program.status, CaseStatus::Computed) << "scale " << row.scale;
        EXPECT_EQ(v.program.points.count, 2) << "scale " << row.scale;
        for (int k = 0; k < v.program.points.count; ++k) {
            const ReportedPoint& X = v.program.points.points[k];
            const ExactControlValues exact = ExactControlOf(values, X.x, X.y, X.z);
            std::printf("scale %-7g P(%d,%d): PF1 %.17g, PF2 %.17g, sum %.17g, angle %.17g\n",
                        row.scale, X.i, X.j, X.PF1, X.PF2, X.sum, X.angle);
            EXPECT_NEAR(X.PF1, exact.PF1, kControlUlps * exact.PF1) << "scale " << row.scale;
            EXPECT_NEAR(X.PF2, exact.PF2, kControlUlps * exact.PF2) << "scale " << row.scale;
            EXPECT_NEAR(X.sum, exact.sum, kControlUlps * exact.sum) << "scale " << row.scale;
            EXPECT_NEAR(X.angle, exact.angle, kAngleTolerance) << "scale " << row.scale;
            EXPECT_NEAR(X.angle, 60, kPrintedAngleTolerance) << "scale " << row.scale;
        }
    }
}

}  // namespace

}  // namespace prunik::geometry
