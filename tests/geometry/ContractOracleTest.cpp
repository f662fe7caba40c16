// The contract oracle itself, on points whose distances from the three surfaces are known in
// closed form, at the unit size and scaled to the ends of the double range.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/geometry/ContractOracle.h"

namespace prunik::geometry {

namespace {

struct OracleRow {
    const char* name;
    double values[13];  // F1, F2, a, u, fi, ag, bg
    double P[3];
    // The distances from the geoid, the spheroid and the cone, absolute (not over L).
    double geoid, spheroid, cone;
};

constexpr double kDelta = 1e-9;

const OracleRow kRows[] = {
    // The unit sphere three times: geoid, sphere about F1 = F2 (coincident foci) and the cone of
    // fi = 90 about z, i.e. the plane z = 0.
    {"on all three", {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 90, 1, 1}, {1, 0, 0}, 0, 0, 0},
    {"radially out by δ",
     {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 90, 1, 1},
     {1 + kDelta, 0, 0},
     kDelta*(2 + kDelta) / (2 * (1 + kDelta)),  // |g|/|∇g| = ((1 + δ)² − 1)/(2(1 + δ))
     kDelta,
     0},
    // PF1·|sin(angle − 90°)| = |z| for the plane z = 0.
    {"above the plane", {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 90, 1, 1}, {0.6, 0, 0.8}, 0, 0, 0.8},
    // Foci (±3, 0, 0) and a = 5: b = 4; at (0, 4 + δ, 0) the excess of PF1 + PF2 is
    // 2·√(9 + (4 + δ)²) − 10 and the gradient (0, 2(4 + δ)/√(9 + (4 + δ)²), 0); the geoid is
    // the sphere through the point and the cone the ray from F1 through it (fi = 0).
    {"off the spheroid's minor axis",
     {-3, 0, 0, 3, 0, 0, 5, 3, 4 + kDelta, 0, 0, 4 + kDelta, 4 + kDelta},
     {0, 4 + kDelta, 0},
     0,
     (2 * std::sqrt(9 + (4 + kDelta) * (4 + kDelta)) - 10) *
         std::sqrt(9 + (4 + kDelta) * (4 + kDelta)) / (2 * (4 + kDelta)),
     0},
    // The geoid ag = 6, bg = 5, above its pole by δ: |g|/|∇g| = δ(10 + δ)/(2(5 + δ)).
    {"above the pole",
     {0, 0, 0, 0, 0, 0, 5 + kDelta, 0, 0, 1, 0, 6, 5},
     {0, 0, 5 + kDelta},
     kDelta*(10 + kDelta) / (2 * (5 + kDelta)),
     0,
     0},
    // The cone of 60° about z through (√3, 0, 1) is the same cone for fi = −60, 300 and 420:
    // directions make an angle in [0°, 180°] with the axis. fi = 120 is the other nappe, which
    // the point misses by PF1·sin 60° = √3.
    {"fi = 60", {0, 0, 0, 0, 0, 0, 2, 0, 0, 1, 60, 2, 2}, {std::sqrt(3.0), 0, 1}, 0, 0, 0},
    {"fi = -60", {0, 0, 0, 0, 0, 0, 2, 0, 0, 1, -60, 2, 2}, {std::sqrt(3.0), 0, 1}, 0, 0, 0},
    {"fi = 300", {0, 0, 0, 0, 0, 0, 2, 0, 0, 1, 300, 2, 2}, {std::sqrt(3.0), 0, 1}, 0, 0, 0},
    {"fi = 420", {0, 0, 0, 0, 0, 0, 2, 0, 0, 1, 420, 2, 2}, {std::sqrt(3.0), 0, 1}, 0, 0, 0},
    {"fi = 120",
     {0, 0, 0, 0, 0, 0, 2, 0, 0, 1, 120, 2, 2},
     {std::sqrt(3.0), 0, 1},
     0,
     0,
     std::sqrt(3.0)},
};

// Lengths (F1, F2, a, ag, bg and the point) times s, directions and angles kept.
OracleRow Scaled(const OracleRow& row, double s) {
    OracleRow r = row;
    for (int i : {0, 1, 2, 3, 4, 5, 6, 11, 12})
        r.values[i] *= s;
    for (double& p : r.P)
        p *= s;
    r.geoid *= s, r.spheroid *= s, r.cone *= s;
    return r;
}

TEST(ContractOracle, DistancesInClosedForm) {
    for (double s : {1.0, 0x1p-1000, 0x1p1000, 0x1p-900}) {
        for (const OracleRow& unscaled : kRows) {
            const OracleRow row = Scaled(unscaled, s);
            ContractOracle oracle(row.values);
            const ContractDistances d = oracle.Measure(row.P[0], row.P[1], row.P[2]);
            const double L = oracle.Scale();
            // The closed forms are evaluated in double: 1e-15 of L absolute, 1e-6 relative (the
            // closed forms of δ lose digits to δ², the inputs' own rounding is 1e-16 of L).
            const auto near = [&](double got, double want) {
                return std::fabs(got - want / L) <= 1e-15 + 1e-6 * std::fabs(want / L);
            };
            EXPECT_TRUE(near(d.geoid, row.geoid)) << row.name << " ×" << s << ": " << d.geoid;
            EXPECT_TRUE(near(d.spheroid, row.spheroid))
                << row.name << " ×" << s << ": " << d.spheroid;
            EXPECT_TRUE(near(d.cone, row.cone)) << row.name << " ×" << s << ": " << d.cone;
        }
    }
}

TEST(ContractOracle, TheToleranceIsTheContractsAndUndefinedDistancesFail) {
    const double sphere[13] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 90, 1, 1};
    ContractOracle oracle(sphere);
    EXPECT_EQ(oracle.Scale(), 1);
    // Radially out from the unit sphere by just under and just over 1e-12: |∇g| there is
    // 2(1 + δ), the geoid's distance δ(2 + δ)/(2(1 + δ)) ≈ δ.
    EXPECT_TRUE(oracle.Measure(1 + 0.99e-12, 0, 0).Met());
    EXPECT_FALSE(oracle.Measure(1 + 1.01e-12, 0, 0).Met());
    // The sphere of the coincident foci is the geoid itself: its equation in its own frame gives
    // the geoid's distance to the last bit, nearer than |PF1 + PF2 − 2a| over its gradient, δ, and
    // a tie names the geoid.
    const ContractDistances out = oracle.Measure(1 + 1.01e-12, 0, 0);
    EXPECT_EQ(out.spheroid, out.geoid);
    EXPECT_STREQ(out.WorstSurface(), "geoid");
    EXPECT_FALSE(oracle.Measure(0, 0, 1).Met());  // on the sphere, 1 above the cone's plane z = 0
    EXPECT_STREQ(oracle.Measure(0, 0, 1).WorstSurface(), "cone");
    // The centre: ∇g = 0 and g = −1.
    EXPECT_FALSE(oracle.Measure(0, 0, 0).Met());
    EXPECT_STREQ(oracle.Measure(0, 0, 0).WorstSurface(), "geoid");
    EXPECT_FALSE(oracle.Measure(NAN, 0, 0).Met());
    EXPECT_FALSE(oracle.Measure(INFINITY, 0, 0).Met());
    // A zero axis has no cone.
    const double noAxis[13] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 90, 1, 1};
    ContractOracle axisless(noAxis);
    EXPECT_FALSE(axisless.Measure(1, 0, 0).Met());
    // Points far beyond the double's square range are measured exactly.
    const double huge[13] = {0, 0, 0, 0, 0, 0, 1e300, 0, 0, 1, 90, 1e300, 1e300};
    ContractOracle range(huge);
    EXPECT_TRUE(range.Measure(1e300, 0, 0).Met());
    EXPECT_TRUE(range.Measure(0, -1e300, 0).Met());
    EXPECT_FALSE(range.Measure(1e300, 0, 1e-300 + 1e289).Met());
}

}  // namespace

}  // namespace prunik::geometry
