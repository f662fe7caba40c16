// The crossing oracle itself: cases whose crossings are known in closed form (circles of a
// sphere, planes fi = 90, the coaxial circle, the worked example), every name of one cone's angle,
// scaling, foci a rounding apart against the sphere, the constructed grid's known points, and a
// brute-force sampling of the curve by another parametrization.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/geometry/ContractCases.h"
#include "tests/geometry/ContractOracle.h"
#include "tests/geometry/CrossingOracle.h"

namespace prunik::geometry {

namespace {

// F1, F2, a, u, fi, ag, bg of the worked example.
constexpr double kExample[13] = {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5};

constexpr double kNoSine = -1;  // a row that does not give the sine

struct KnownRow {
    const char* name;
    double values[13];
    bool alongGeoid;
    int count;
    double points[4][3];  // in any order
    double sine;          // of every crossing, or kNoSine
};

const double kY = 0.96824583655185425;   // √(1 − 1/16)
const double kH = 0.86602540378443865;   // √3/2
const double kCy = 1.2909944487358056;   // √(5/3): the coaxial circle on the geoid (2, 2, 1)
const double kCz = 0.76376261582597333;  // √(7/12)

const KnownRow kKnownRows[] = {
    // Coincident foci: the circle of the sphere of radius a about F1, fi = 90 about z.
    {"the unit circle on the geoid's equator",
     {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 90, 1, 0.5},
     true,
     0,
     {},
     kNoSine},
    {"the unit circle inside the geoid",
     {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 90, 2, 2},
     false,
     0,
     {},
     kNoSine},
    // |p − (0.5, 0)| = 1 and |p| = 1 meet at x = 1/4; the normals p − c and p make the angle whose
    // cosine is 1 − c·p = 7/8.
    {"a circle about (0.5, 0, 0) across the unit sphere",
     {0.5, 0, 0, 0.5, 0, 0, 1, 0, 0, 1, 90, 1, 1},
     false,
     2,
     {{0.25, kY, 0}, {0.25, -kY, 0}},
     0.48412291827592711},  // √(1 − 49/64)
    // Foci (0, 0, 0) and (1, 0, 0), a = 1, in the plane z = 0: the ellipse's top and bottom
    // vertices (0.5, ±√3/2), where its tangent runs along x.
    {"the plane fi = 90",
     {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 90, 1, 1},
     false,
     2,
     {{0.5, kH, 0}, {0.5, -kH, 0}},
     0.5},
    {"the plane as fi = -90",
     {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, -90, 1, 1},
     false,
     2,
     {{0.5, kH, 0}, {0.5, -kH, 0}},
     0.5},
    {"the plane as fi = 270",
     {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 270, 1, 1},
     false,
     2,
     {{0.5, kH, 0}, {0.5, -kH, 0}},
     0.5},
    {"the plane as fi = 450 and u = -z",
     {0, 0, 0, 1, 0, 0, 1, 0, 0, -1, 450, 1, 1},
     false,
     2,
     {{0.5, kH, 0}, {0.5, -kH, 0}},
     0.5},
    // Foci (0, 0, 0) and (2, 0, 0), a = 2, b² = 3, the cone about the focal line: fi = 90 gives the
    // circle x = 0 of radius b²/a = 1.5, which meets y²/4 + z² = 1 four times; fi = 60 the circle
    // x = 1 of radius √3, on the sphere of radius 2.
    {"the coaxial circle",
     {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 90, 2, 1},
     false,
     4,
     {{0, kCy, kCz}, {0, -kCy, kCz}, {0, kCy, -kCz}, {0, -kCy, -kCz}},
     kNoSine},
    {"the coaxial circle, the axis reversed",
     {0, 0, 0, 2, 0, 0, 2, -3, 0, 0, 90, 2, 1},
     false,
     4,
     {{0, kCy, kCz}, {0, -kCy, kCz}, {0, kCy, -kCz}, {0, -kCy, -kCz}},
     kNoSine},
    {"the coaxial circle on the sphere",
     {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 60, 2, 2},
     true,
     0,
     {},
     kNoSine},
    // The worked example's two points, by every name of its angle.
    {"the worked example",
     {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5},
     false,
     2,
     {{1.90128100039314, 5.45834381838812, 1.34154070780583},
      {1.90128100039314, -5.45834381838812, 1.34154070780583}},
     kNoSine},
    {"the worked example, fi = -60",
     {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, -60, 6, 5},
     false,
     2,
     {{1.90128100039314, 5.45834381838812, 1.34154070780583},
      {1.90128100039314, -5.45834381838812, 1.34154070780583}},
     kNoSine},
    {"the worked example, fi = 300",
     {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 300, 6, 5},
     false,
     2,
     {{1.90128100039314, 5.45834381838812, 1.34154070780583},
      {1.90128100039314, -5.45834381838812, 1.34154070780583}},
     kNoSine},
    {"the worked example, fi = 60 + 360·2^40",
     {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60 + 360 * 0x1p40, 6, 5},
     false,
     2,
     {{1.90128100039314, 5.45834381838812, 1.34154070780583},
      {1.90128100039314, -5.45834381838812, 1.34154070780583}},
     kNoSine},
};

// The worked example's points are given to 15 digits.
constexpr double kGivenDigits = 1e-14;

TEST(CrossingOracle, CasesKnownInClosedForm) {
    for (const KnownRow& row : kKnownRows) {
        OracleSection s;
        FindCrossings(row.values, s);
        ASSERT_EQ(s.kind, SectionKind::Curve) << row.name;
        EXPECT_EQ(s.alongGeoid, row.alongGeoid) << row.name;
        ASSERT_EQ(s.count, row.count) << row.name;
        for (int k = 0; k < row.count; ++k) {
            double nearest = INFINITY;
            for (int i = 0; i < s.count; ++i) {
                const double* p = s.crossing[i].point;
                nearest =
                    std::fmin(nearest, std::hypot(p[0] - row.points[k][0], p[1] - row.points[k][1],
                                                  p[2] - row.points[k][2]));
            }
            EXPECT_LE(nearest, kGivenDigits * s.scale) << row.name << ", point " << k;
        }
        for (int i = 0; i < s.count; ++i) {
            EXPECT_TRUE(s.crossing[i].good) << row.name << ", crossing " << i;
            if (row.sine != kNoSine) {
                EXPECT_NEAR(s.crossing[i].sine, row.sine, 1e-15) << row.name;
            }
        }
        EXPECT_EQ(s.inseparable, row.alongGeoid) << row.name;
    }
}

TEST(CrossingOracle, NoCurveWhereTheSurfacesHaveNone) {
    struct Row {
        int variable;  // 1 to 13, of the worked example
        double value;
        SectionKind kind;
    };
    const Row rows[] = {
        {7, 1, SectionKind::NoSpheroid},  // a below half the focal distance
        {7, 1 - 0x1p-52, SectionKind::NoSpheroid},
        {7, -8, SectionKind::NoSpheroid},
        {11, 180, SectionKind::Ray},
        {11, -540, SectionKind::Ray},
        {11, 0, SectionKind::Ray},
        {12, 0, SectionKind::NoGeoid},
        {7, 1 + 0x1p-52, SectionKind::Curve},  // a needle of b/a = 2^-25.5
        {11, 180 - 1e-6, SectionKind::Curve},
    };
    for (const Row& row : rows) {
        double values[13];
        std::copy(std::begin(kExample), std::end(kExample), values);
        values[row.variable - 1] = row.value;
        OracleSection s;
        FindCrossings(values, s);
        EXPECT_EQ(s.kind, row.kind) << "variable " << row.variable << " = " << row.value;
    }
    double noAxis[13];
    std::copy(std::begin(kExample), std::end(kExample), noAxis);
    noAxis[7] = noAxis[8] = noAxis[9] = 0;
    OracleSection s;
    FindCrossings(noAxis, s);
    EXPECT_EQ(s.kind, SectionKind::NoAxis);
}

TEST(CrossingOracle, ACircleTouchingTheGeoidIsInseparable) {
    // The circle about (1, 0, 0) of radius 1 touches the sphere of radius 2 from inside at
    // (2, 0, 0); tilted by 1e-7 it crosses it twice, 2e-7·√(2/3)·... apart, at sines near 1e-7.
    const double touching[13] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 90, 2, 2};
    OracleSection s;
    FindCrossings(touching, s);
    EXPECT_TRUE(s.inseparable);
    EXPECT_EQ(s.GoodCount(), 0);
    EXPECT_FALSE(s.alongGeoid);
    const double grazing[13] = {1 + 1e-14, 0, 0, 1 + 1e-14, 0, 0, 1, 0, 0, 1, 90, 2, 2};
    FindCrossings(grazing, s);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.GoodCount(), 0);
    EXPECT_TRUE(s.inseparable);
    // Crossing properly, well apart.
    const double crossing[13] = {1.5, 0, 0, 1.5, 0, 0, 1, 0, 0, 1, 90, 2, 2};
    FindCrossings(crossing, s);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.GoodCount(), 2);
    EXPECT_FALSE(s.inseparable);
}

TEST(CrossingOracle, ScalingByPowersOfTwoScalesThePoints) {
    OracleSection base;
    FindCrossings(kExample, base);
    ASSERT_EQ(base.count, 2);
    for (int e : {-1000, -600, -3, 5, 600, 1000}) {
        double values[13];
        std::copy(std::begin(kExample), std::end(kExample), values);
        for (int i : {0, 1, 2, 3, 4, 5, 6, 11, 12})
            values[i] = std::ldexp(values[i], e);
        OracleSection s;
        FindCrossings(values, s);
        ASSERT_EQ(s.count, 2) << "2^" << e;
        for (int i = 0; i < 2; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(s.crossing[i].point[c], std::ldexp(base.crossing[i].point[c], e))
                    << "2^" << e;
    }
}

TEST(CrossingOracle, FociARoundingApartGiveTheSpheresCrossings) {
    // The low satellite over WGS84, its foci a rounding apart and made one.
    const double apart[13] = {
        806000, 6533600, 261000, 805999.9999999998, 6533600,       261000.0000000001, 363600, 0.802,
        0.5974, -0.002,  80.3,   6378137,           6356752.314245};
    double together[13];
    std::copy(std::begin(apart), std::end(apart), together);
    std::copy(apart, apart + 3, together + 3);
    OracleSection s1, s2;
    FindCrossings(apart, s1);
    FindCrossings(together, s2);
    ASSERT_EQ(s1.count, 2);
    ASSERT_EQ(s2.count, 2);
    EXPECT_EQ(s1.GoodCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const double* p = s1.crossing[i].point;
        const double* q = s2.crossing[i].point;
        EXPECT_LE(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), 1e-12 * s1.scale);
    }
    // The two points are about 19 km apart.
    const double* p = s1.crossing[0].point;
    const double* q = s1.crossing[1].point;
    EXPECT_NEAR(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), 19e3, 2e3);
}

TEST(CrossingOracle, TheControlValuesOfAPointAreExact) {
    // (0.5, √3/2, 0) of the plane case: 1 from both foci; its angle from u = z is 90.
    const double plane[13] = {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 90, 1, 1};
    const ExactControlValues c = ExactControlOf(plane, 0.5, kH, 0);
    EXPECT_NEAR(c.PF1, 1, 1e-16);
    EXPECT_NEAR(c.PF2, 1, 1e-16);
    EXPECT_NEAR(c.sum, 2, 2e-16);
    EXPECT_EQ(c.angle, 90);
    const ExactControlValues d = ExactControlOf(plane, 1, 0, 1);
    EXPECT_EQ(d.PF1, std::sqrt(2.0));
    EXPECT_EQ(d.PF2, 1);
    EXPECT_EQ(d.angle, 45);
}

// Every crossing the oracle gives lies on the three surfaces by the contract oracle, a separate
// evaluation, to the rounding of its coordinates; and on the grid of constructed cases, a crossing
// lies at the known point of every good one.
TEST(CrossingOracle, AgreesWithTheConstructedGridAndTheContractOracle) {
    int cases = 0, good = 0, crossings = 0;
    double worstOff = 0, worstKnown = 0;
    for (double shape : kGridShapes)
        for (double foci : kGridFoci)
            for (double scale : kGridScales)
                for (int k = 0; k < 2; ++k) {
                    EngineDraws draws(std::uint64_t(k) * 7919 + std::uint64_t(cases));
                    ConstructedCase c;
                    while (!ConstructCase(shape, foci, scale, draws, c)) {
                    }
                    ++cases;
                    OracleSection s;
                    FindCrossings(c.values, s);
                    ASSERT_EQ(s.kind, SectionKind::Curve) << DescribeInputs(c.values);
                    EXPECT_LE(s.rootBound, 29) << DescribeInputs(c.values);
                    ContractOracle contract(c.values);
                    double nearest = INFINITY;
                    for (int i = 0; i < s.count; ++i) {
                        const double* p = s.crossing[i].point;
                        const double off = contract.Measure(p[0], p[1], p[2]).Worst();
                        worstOff = std::fmax(worstOff, off);
                        EXPECT_LE(off, 1e-15) << DescribeInputs(c.values) << ", crossing " << i;
                        nearest = std::fmin(
                            nearest,
                            std::hypot(p[0] - c.P[0], p[1] - c.P[1], p[2] - c.P[2]) / c.scale);
                        ++crossings;
                    }
                    if (!c.good)
                        continue;
                    ++good;
                    worstKnown = std::fmax(worstKnown, nearest);
                    EXPECT_LE(nearest, 1e-11) << DescribeInputs(c.values);
                }
    std::printf(
        "%d constructed cases, %d good: %d crossings, each within %g L of the surfaces; "
        "the known points within %g L of one\n",
        cases, good, crossings, worstOff, worstKnown);
    EXPECT_GT(good, cases / 3);
}

// The geoid's symmetries, applied to the cases of every family, carry the oracle's crossings with
// them: the same count, the same good ones, each point the image of one, to the rounding of the
// frame it builds (which follows the axis's smallest component).
TEST(CrossingOracle, TheSymmetriesOfTheGeoidCarryTheCrossings) {
    int compared = 0;
    double worst = 0;
    for (CaseFamily family : kFamilies)
        for (int row = 0; row < FamilyRows(family); ++row)
            for (int k = 0; k < 2; ++k) {
                EngineDraws draws(std::uint64_t(family) * 1000 + std::uint64_t(row) * 10 +
                                  std::uint64_t(k));
                FamilyCase c;
                while (!ConstructFamilyCase(family, row, draws, c)) {
                }
                OracleSection base;
                FindCrossings(c.values, base);
                EXPECT_LE(base.rootBound, 29) << DescribeInputs(c.values);
                for (int symmetry = 1; symmetry < kExactSymmetries; symmetry += 3) {
                    double turned[13];
                    ApplySymmetry(symmetry, c.values, turned);
                    OracleSection s;
                    FindCrossings(turned, s);
                    ++compared;
                    ASSERT_EQ(s.count, base.count) << DescribeInputs(turned);
                    EXPECT_EQ(s.GoodCount(), base.GoodCount()) << DescribeInputs(turned);
                    for (int i = 0; i < base.count; ++i) {
                        double image[3];
                        ApplySymmetryToPoint(symmetry, base.crossing[i].point, image);
                        double nearest = INFINITY;
                        for (int j = 0; j < s.count; ++j) {
                            const double* p = s.crossing[j].point;
                            nearest = std::fmin(
                                nearest,
                                std::hypot(p[0] - image[0], p[1] - image[1], p[2] - image[2]));
                        }
                        worst = std::fmax(worst, nearest / s.scale);
                        EXPECT_LE(nearest, 1e-15 * s.scale) << DescribeInputs(turned);
                    }
                }
            }
    std::printf("%d symmetric cases: the crossings within %g L of their images\n", compared, worst);
}

// A sampling of the same curve by another construction, in long double: the cone's directions in
// a frame of its own, each ray from F1 cut with the spheroid as a quadric about its centre. On
// cases whose crossings are far apart and steep, every sign change of the geoid's equation
// between samples is a crossing, and the oracle must list the same ones.
TEST(CrossingOracle, AgreesWithASamplingOfTheCurve) {
    using Ld = long double;
    constexpr int kSamples = 8000;
    constexpr Ld kPi = 3.141592653589793238462643383279502884L;
    int compared = 0, shown = 0;
    for (double shape : {0.5, 0.9966, 1.0, 2.0})
        for (double foci : {0.0, 0.01, 0.5, 0.9})
            for (int k = 0; k < 12; ++k) {
                EngineDraws draws(std::uint64_t(k) * 104729 +
                                  std::uint64_t(shape * 1000 + foci * 10));
                ConstructedCase c;
                while (!ConstructCase(shape, foci, 1, draws, c)) {
                }
                OracleSection s;
                FindCrossings(c.values, s);
                bool clear = !s.inseparable;
                for (int i = 0; i < s.count; ++i)
                    clear = clear && s.crossing[i].sine > 0.05 && s.crossing[i].nearest > 0.05;
                if (!clear)
                    continue;
                const double* v = c.values;
                const Ld F1[3] = {v[0], v[1], v[2]}, F2[3] = {v[3], v[4], v[5]};
                const Ld a = v[6], ag = v[11], bg = v[12];
                Ld u[3] = {v[7], v[8], v[9]};
                const Ld nu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
                for (Ld& x : u)
                    x /= nu;
                // e1 = u × (1, 2, 3) normalized, e2 = u × e1.
                Ld e1[3] = {u[1] * 3 - u[2] * 2, u[2] * 1 - u[0] * 3, u[0] * 2 - u[1] * 1};
                const Ld n1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
                for (Ld& x : e1)
                    x /= n1;
                const Ld e2[3] = {u[1] * e1[2] - u[2] * e1[1], u[2] * e1[0] - u[0] * e1[2],
                                  u[0] * e1[1] - u[1] * e1[0]};
                const Ld phi = Ld(v[10]) * kPi / 180;
                // The spheroid about its centre S: ((X − S)·ê)²/a² + |(X − S) across ê|²/b² = 1.
                const Ld S[3] = {(F1[0] + F2[0]) / 2, (F1[1] + F2[1]) / 2, (F1[2] + F2[2]) / 2};
                Ld e[3] = {F2[0] - F1[0], F2[1] - F1[1], F2[2] - F1[2]};
                const Ld twoC = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                for (Ld& x : e)
                    x = twoC > 0 ? x / twoC : 0;
                const Ld b2 = a * a - twoC * twoC / 4;
                const auto at = [&](Ld theta, Ld(&X)[3]) {
                    Ld d[3];
                    for (int i = 0; i < 3; ++i)
                        d[i] = std::cos(phi) * u[i] +
                               std::sin(phi) * (std::cos(theta) * e1[i] + std::sin(theta) * e2[i]);
                    // X = F1 + r·d: q(r) = A r² + B r + C with q(0) < 0 (F1 inside).
                    Ld o[3] = {F1[0] - S[0], F1[1] - S[1], F1[2] - S[2]};
                    const Ld od = o[0] * e[0] + o[1] * e[1] + o[2] * e[2];
                    const Ld dd = d[0] * e[0] + d[1] * e[1] + d[2] * e[2];
                    const Ld oo = o[0] * o[0] + o[1] * o[1] + o[2] * o[2];
                    const Ld odo = o[0] * d[0] + o[1] * d[1] + o[2] * d[2];
                    const Ld A = dd * dd / (a * a) + (1 - dd * dd) / b2;
                    const Ld B = 2 * (od * dd / (a * a) + (odo - od * dd) / b2);
                    const Ld C = od * od / (a * a) + (oo - od * od) / b2 - 1;
                    const Ld r = (-B + std::sqrt(B * B - 4 * A * C)) / (2 * A);
                    for (int i = 0; i < 3; ++i)
                        X[i] = F1[i] + r * d[i];
                };
                const auto g = [&](Ld theta) {
                    Ld X[3];
                    at(theta, X);
                    return X[0] * X[0] / (ag * ag) + X[1] * X[1] / (ag * ag) +
                           X[2] * X[2] / (bg * bg) - 1;
                };
                std::vector<std::vector<Ld>> sampled;
                bool previous = g(0) < 0;
                for (int i = 0; i < kSamples; ++i) {
                    Ld lo = 2 * kPi * i / kSamples, hi = 2 * kPi * (i + 1) / kSamples;
                    const bool negative = previous;
                    previous = g(hi) < 0;
                    if (negative == previous)
                        continue;
                    for (int step = 0; step < 70; ++step) {
                        const Ld mid = (lo + hi) / 2;
                        ((g(mid) < 0) == negative ? lo : hi) = mid;
                    }
                    Ld X[3];
                    at(lo, X);
                    sampled.push_back({X[0], X[1], X[2]});
                }
                ++compared;
                EXPECT_EQ(int(sampled.size()), s.count) << DescribeInputs(c.values);
                for (const auto& X : sampled) {
                    double nearest = INFINITY;
                    for (int i = 0; i < s.count; ++i) {
                        const double* p = s.crossing[i].point;
                        nearest = std::fmin(
                            nearest, double(std::hypot(X[0] - p[0], X[1] - p[1], X[2] - p[2])));
                    }
                    if (!(nearest <= 1e-12 * s.scale) && shown++ < 10)
                        ADD_FAILURE() << DescribeInputs(c.values) << ": sampled crossing "
                                      << nearest / s.scale << " L from the oracle's";
                }
            }
    std::printf("%d cases compared with the sampling\n", compared);
    EXPECT_GT(compared, 50);
}

}  // namespace

}  // namespace prunik::geometry
