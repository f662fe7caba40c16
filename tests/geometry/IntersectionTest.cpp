// Section–geoid intersection: the unit-sphere example, the no-point cases, two and four points,
// properties on random ellipses, the whole geometry from the foci to the points, small ellipses on
// large geoids, and bit-identity with the unrefined algorithm wherever its root is one to rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "elementary/Extended.h"
#include "geometry/Intersection.h"
#include "geometry/PencilSplit.h"
#include "geometry/Scalar.h"
#include "geometry/Section.h"
#include "tests/geometry/AccuracyCases.h"
#include "tests/geometry/GeometryTestSupport.h"
#include "tests/geometry/UnrefinedIntersection.h"

namespace prunik::geometry {

using namespace prunik;
using namespace prunik::geometry;

namespace {

constexpr double kPiDouble = 3.14159265358979323846;

double GeoidResidual(const Vec4& P, double ag, double bg) {
    return P.x * P.x / (ag * ag) + P.y * P.y / (ag * ag) + P.z * P.z / (bg * bg) - 1;
}

ResultPoints Intersect(const SectionEllipse& E, double ag, double bg) {
    ResultPoints R;
    IntersectWithGeoid(E, ag, bg, R);
    return R;
}

std::vector<Vec4> ValidPoints(const ResultPoints& R) {
    std::vector<Vec4> points;
    if (!R.linesFound) {
        return points;
    }
    for (const ResultLine& line : R.line) {
        if (line.valid) {
            points.push_back(line.point[0]);
            points.push_back(line.point[1]);
        }
    }
    return points;
}

// Each expected point is matched by one reported point, in any order.
void ExpectSamePoints(std::vector<Vec4> actual, const std::vector<Vec4>& expected, double tol) {
    ASSERT_EQ(actual.size(), expected.size());
    for (const Vec4& e : expected) {
        const auto match = std::find_if(actual.begin(), actual.end(),
                                        [&](const Vec4& a) { return bool(Vec4Near(a, e, tol)); });
        EXPECT_TRUE(match != actual.end())
            << "no point near (" << e.x << ", " << e.y << ", " << e.z << ")";
        if (match != actual.end()) {
            actual.erase(match);
        }
    }
}

TEST(IntersectWithGeoid, UnitSphereWorkedExample) {
    // G = diag(−1, 4, 0.25), λ = −4, H = diag(3, 0, −3.75), B = diag(0, −11.25, 0),
    // p = (0, 11.25, 0), k = 1, ρ = √11.25, Z1,2 = (−3.75, 0, ±√11.25): the lines are
    // p × Z = (±11.25·√11.25, 0, 42.1875).
    const SectionEllipse E{Point(0, 0, 0), Direction(2, 0, 0), Direction(0, 0.5, 0)};
    const ResultPoints R = Intersect(E, 1, 1);
    ASSERT_TRUE(R.linesFound);
    const double l0 = 11.25 * std::sqrt(11.25);
    const double expectedCoeffs[2][3] = {{l0, 0, 42.1875}, {-l0, 0, 42.1875}};
    const double s5 = 1 / std::sqrt(5.0);
    // Crossings (cos θ, sin θ): the foot (−ℓ0·ℓ1, −ℓ0·ℓ2)/ν ± τ/ν·(ℓ2, −ℓ1), with τ/ν = 1/√5 / ℓ2.
    const double expectedParams[2][2][2] = {{{s5, -2 * s5}, {-s5, -2 * s5}},
                                            {{s5, 2 * s5}, {-s5, 2 * s5}}};
    const Vec4 expectedPoints[2][2] = {{Point(2 * s5, -s5, 0), Point(-2 * s5, -s5, 0)},
                                       {Point(2 * s5, s5, 0), Point(-2 * s5, s5, 0)}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i + 1);
        const ResultLine& line = R.line[i];
        EXPECT_TRUE(line.valid);
        for (int n = 0; n < 3; ++n) {
            EXPECT_NEAR(line.coeffs[n], expectedCoeffs[i][n], 1e-13) << "coefficient " << n;
        }
        for (int j = 0; j < 2; ++j) {
            EXPECT_NEAR(line.param[j][0], expectedParams[i][j][0], 1e-15) << "crossing " << j + 1;
            EXPECT_NEAR(line.param[j][1], expectedParams[i][j][1], 1e-15) << "crossing " << j + 1;
            EXPECT_TRUE(Vec4Near(line.point[j], expectedPoints[i][j], 1e-15))
                << "crossing " << j + 1;
        }
    }
}

TEST(IntersectWithGeoid, NoPointCases) {
    struct Row {
        const char* name;
        SectionEllipse E;
        double ag, bg;
        bool linesFound;  // whether the pencil still splits into real lines (that miss the circle)
    };
    const Row rows[] = {
        // G = C, λ = −1, H = 0: the rank test.
        {"ellipse on the sphere",
         {Point(0, 0, 0), Direction(1, 0, 0), Direction(0, 1, 0)},
         1,
         1,
         false},
        // λ = −1, H = diag(0, −0.75, −0.9375), B = diag(0.703125, 0, 0): the sign test.
        {"ellipse inside the sphere",
         {Point(0, 0, 0), Direction(0.5, 0, 0), Direction(0, 0.25, 0)},
         1,
         1,
         false},
        // Circles of radius r at distance d from the centre, outside the unit circle: the pencil
        // cubic is (λ + r²)(λ² − (d² − 1 − r²)·λ + r²). The root −r² is the real pair of the line
        // at infinity and the radical axis; the other two are the limiting points, conjugate
        // pairs of lines. The solver returns the root farthest from the mean of the roots.
        // r = 1, d = 5: roots −1, 0.0436, 22.96; 22.96 is chosen and the sign test fails.
        {"small circle outside the sphere",
         {Point(5, 0, 0), Direction(1, 0, 0), Direction(0, 1, 0)},
         1,
         1,
         false},
        // r = 3, d = 4.25: roots −9, 1.338, 6.724; −9 is chosen, both lines have Δ < 0.
        {"large circle outside the sphere",
         {Point(4.25, 0, 0), Direction(3, 0, 0), Direction(0, 3, 0)},
         1,
         1,
         true},
        // r = 1e-3, d = 1.01: roots −1e-6, 4.99e-5, 0.02005. The solver's root is crude and is
        // polished to the limiting point 0.02005, a conjugate pair. The real pair of −1e-6 misses
        // the circle; taking it would claim lines with no point on them.
        {"tiny circle just outside the sphere",
         {Point(1.01, 0, 0), Direction(1e-3, 0, 0), Direction(0, 1e-3, 0)},
         1,
         1,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResultPoints R;
        R.linesFound = !row.linesFound;
        R.line[0].valid = true;
        R.line[1].valid = true;
        IntersectWithGeoid(row.E, row.ag, row.bg, R);
        EXPECT_EQ(R.linesFound, row.linesFound);
        EXPECT_FALSE(R.line[0].valid);
        EXPECT_FALSE(R.line[1].valid);
    }
}

// The tiny circle just outside the sphere of NoPointCases, step by step: the member the solver's
// polished root names is a conjugate pair, while the member of the root −r² is a real pair of lines
// that both miss the unit circle. Only the named member counts, so there are no lines at all.
TEST(IntersectWithGeoid, ANamedConjugatePairLeavesNoLinesWhateverTheOtherMembers) {
    const SectionEllipse E{Point(1.01, 0, 0), Direction(1e-3, 0, 0), Direction(0, 1e-3, 0)};
    Mat3 G;
    RestrictedConic(E, 1, 1, G);

    PencilMember named;
    ChoosePencilMember(G, named);
    Mat3 H;
    MemberMatrix(named.G, named.lambda, H);
    double p[3];
    EXPECT_FALSE(LinePairVertex(H, p)) << "the named member splits";

    ResultPoints other{};
    ASSERT_TRUE(SplitPencilMember(G, -1e-6, E, other)) << "the member of −r² does not split";
    EXPECT_FALSE(other.line[0].valid);
    EXPECT_FALSE(other.line[1].valid);

    EXPECT_FALSE(Intersect(E, 1, 1).linesFound);
}

TEST(IntersectWithGeoid, TwoPointsOnOneLine) {
    // (1.5 + cos θ)² + 0.25·sin²θ = 1 gives cos θ = −2 + √2 (mpmath).
    const SectionEllipse E{Point(1.5, 0, 0), Direction(1, 0, 0), Direction(0, 0.5, 0)};
    const ResultPoints R = Intersect(E, 1, 1);
    ASSERT_TRUE(R.linesFound);
    EXPECT_NE(R.line[0].valid, R.line[1].valid) << "exactly one line meets the circle";
    const double x = 0.9142135623730950488;
    const double y = 0.40523272618718129489;
    ExpectSamePoints(ValidPoints(R), {Point(x, -y, 0), Point(x, y, 0)}, 1e-15);
}

TEST(IntersectWithGeoid, FourPointsOfATiltedEllipseOnASpheroid) {
    // Roots of the geoid residual along the ellipse, found by bracketing at 40 digits (mpmath).
    const SectionEllipse E{Point(0.1, 0.1, 0.1), Direction(2, 0.5, 0.2),
                           Direction(-0.24, 0.8, 0.4)};
    const ResultPoints R = Intersect(E, 1.5, 1.2);
    ASSERT_TRUE(R.linesFound);
    EXPECT_TRUE(R.line[0].valid);
    EXPECT_TRUE(R.line[1].valid);
    ExpectSamePoints(
        ValidPoints(R),
        {Point(0.83545314801432507251, 1.0413799160253555959, 0.54701862957495846357),
         Point(-1.4191111011462428477, 0.35824139828621195917, 0.26264718011195200477),
         Point(-1.1966204383436432268, -0.81165584990915657163, -0.3193135716216389844),
         Point(1.4729196254551755031, -0.25143190652465914305, -0.10519246613437090571)},
        1e-14);
    // The crossings are points of the unit circle and map onto the points through M, V1, V2.
    for (const ResultLine& line : R.line) {
        for (int j = 0; j < 2; ++j) {
            const double c = line.param[j][0];
            const double s = line.param[j][1];
            EXPECT_NEAR(c * c + s * s, 1, 1e-15);
            EXPECT_NEAR(line.coeffs[0] + line.coeffs[1] * c + line.coeffs[2] * s, 0,
                        1e-13 * std::hypot(line.coeffs[1], line.coeffs[2]));
            EXPECT_NEAR(line.point[j].x, 0.1 + 2 * c - 0.24 * s, 1e-15);
            EXPECT_EQ(line.point[j].w, 1);
        }
    }
}

// Tangency and near-tangency: the discriminants are 0 to rounding, may round either way, and
// must give neither a NaN nor a point off the geoid. Each row names its touching points and how
// many points it reports: a touching point whose crossing discriminant Δ is exactly 0 (every
// value of the row a short binary fraction) is two equal points on its line; the tilted circle's
// member is nearly a double line, whose negative discriminant is taken for a tangent pair, two
// equal lines that each cross the circle at both touching points; the circle that lies on the
// spheroid leaves a member of two lines that miss the unit circle.
TEST(IntersectWithGeoid, TangentEllipsesGiveNoNaN) {
    struct Row {
        const char* name;
        SectionEllipse E;
        double ag, bg;
        std::vector<Vec4> touching;
        int reported;  // points of the valid lines, equal pairs counted twice
    };
    const Row rows[] = {
        {"touches at both ends of the major axis",
         {Point(0, 0, 0), Direction(1, 0, 0), Direction(0, 0.5, 0)},
         1,
         1,
         {Point(1, 0, 0), Point(-1, 0, 0)},
         4},
        {"touches at one end of the major axis",
         {Point(0.5, 0, 0), Direction(0.5, 0, 0), Direction(0, 0.25, 0)},
         1,
         1,
         {Point(1, 0, 0)},
         2},
        {"touches from outside",
         {Point(2, 0, 0), Direction(1, 0, 0), Direction(0, 0.5, 0)},
         1,
         1,
         {Point(1, 0, 0)},
         2},
        {"circle on a parallel of the spheroid",
         {Point(0, 0, 1.5), Direction(0.1 * std::sqrt(75.0), 0, 0),
          Direction(0, 0.1 * std::sqrt(75.0), 0)},
         1,
         3,
         {},
         0},
        {"touches the pole",
         {Point(0, 0, 2.5), Direction(0.5, 0, 0), Direction(0, 0, 0.5)},
         4,
         3,
         {Point(0, 0, 3)},
         2},
        // (cos θ, sin θ, 1e-6·sin θ) touches the sphere from outside at (±1, 0, 0): its member is
        // nearly a double line, whose discriminant rounds below 0.
        {"a tilted circle touching at two points",
         {Point(0, 0, 0), Direction(1, 0, 0), Direction(0, 1, 1e-6)},
         1,
         1,
         {Point(1, 0, 0), Point(-1, 0, 0)},
         4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ResultPoints R = Intersect(row.E, row.ag, row.bg);
        ASSERT_TRUE(R.linesFound);
        int reported = 0;
        std::vector<bool> seen(row.touching.size(), false);
        for (const ResultLine& line : R.line) {
            for (double c : line.coeffs) {
                EXPECT_TRUE(std::isfinite(c));
            }
            if (!line.valid) {
                continue;
            }
            // A touching point comes as two equal points of its line, or the line crosses at two.
            for (int j = 0; j < 2; ++j) {
                ++reported;
                EXPECT_TRUE(std::isfinite(line.param[j][0]) && std::isfinite(line.param[j][1]));
                EXPECT_NEAR(GeoidResidual(line.point[j], row.ag, row.bg), 0, 1e-6);
                bool known = false;
                for (std::size_t t = 0; t < row.touching.size(); ++t) {
                    if (Vec4Near(line.point[j], row.touching[t], 1e-9)) {
                        known = true;
                        seen[t] = true;
                    }
                }
                EXPECT_TRUE(known)
                    << "point " << j + 1 << " is no touching point: (" << line.point[j].x << ", "
                    << line.point[j].y << ", " << line.point[j].z << ")";
            }
        }
        EXPECT_EQ(reported, row.reported);
        for (std::size_t t = 0; t < row.touching.size(); ++t) {
            EXPECT_TRUE(seen[t]) << "touching point " << t + 1 << " not reported";
        }
    }
}

// Random ellipses around a random spheroid. The expected number of points is the number of sign
// changes of the geoid residual along the ellipse, sampled finely; each reported point lies on the
// geoid to rounding when the pencil cubic's reduced coefficients are clear of the solver's
// tolerance, so that λ is a root to rounding.
class RandomEllipses : public testing::Test {
protected:
    std::mt19937_64 engine{7309};
    double Uniform(double lo, double hi) {
        return std::uniform_real_distribution<>(lo, hi)(engine);
    }
    Vec4 RandomDirection(double scale) {
        return Direction(Uniform(-scale, scale), Uniform(-scale, scale), Uniform(-scale, scale));
    }
};

// The pencil cubic det(λ·I + C·G) of the test's own G = Xᵀ·diag(q)·X, reduced as t³ + 3p·t + 2q.
void ReducedPencilCubic(const SectionEllipse& E, double ag, double bg, Extended& p, Extended& q) {
    const Vec4 X[3] = {E.M, E.V1, E.V2};
    const Extended w[4] = {-1, 1 / ((Extended)ag * ag), 1 / ((Extended)ag * ag),
                           1 / ((Extended)bg * bg)};
    Extended G[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            G[i][j] = w[0] * X[i].w * X[j].w + w[1] * X[i].x * X[j].x + w[2] * X[i].y * X[j].y +
                      w[3] * X[i].z * X[j].z;
        }
    }
    // C·G negates row 0; its characteristic polynomial λ³ − tr·λ² + m2·λ − det, taken with −λ.
    Extended CG[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            CG[i][j] = (i == 0 ? -1 : 1) * G[i][j];
        }
    }
    const Extended tr = CG[0][0] + CG[1][1] + CG[2][2];
    const Extended minors = CG[0][0] * CG[1][1] - CG[0][1] * CG[1][0] + CG[0][0] * CG[2][2] -
                            CG[0][2] * CG[2][0] + CG[1][1] * CG[2][2] - CG[1][2] * CG[2][1];
    const Extended det = CG[0][0] * (CG[1][1] * CG[2][2] - CG[1][2] * CG[2][1]) -
                         CG[0][1] * (CG[1][0] * CG[2][2] - CG[1][2] * CG[2][0]) +
                         CG[0][2] * (CG[1][0] * CG[2][1] - CG[1][1] * CG[2][0]);
    // det(λI + CG) = λ³ + tr·λ² + minors·λ + det.
    const Extended c2 = tr;
    const Extended c1 = minors;
    const Extended c0 = det;
    const Extended h = c2 / 3;
    p = (c1 - c2 * h) / 3;
    q = (h * h - c1 / 2) * h + c0 / 2;
}

TEST_F(RandomEllipses, PointsLieOnTheGeoidAndNoneIsMissed) {
    int checked = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const double ag = Uniform(0.5, 2);
        const double bg = Uniform(0.5, 2);
        const Vec4 V1 = RandomDirection(2);
        Vec4 V2;
        Cross3(V1, RandomDirection(1), V2);  // perpendicular to V1, as a section's axes are
        Vec4 M = RandomDirection(1);
        M.w = 1;
        const SectionEllipse E{M, V1, V2};

        Extended p;
        Extended q;
        ReducedPencilCubic(E, ag, bg, p, q);
        if (std::fabs(p) < 1e-3L || std::fabs(q) < 1e-3L) {
            continue;  // λ may be only an approximate root there
        }
        // Sign changes of the residual along the ellipse.
        const int samples = 20000;
        int crossings = 0;
        double previous = GeoidResidual(M, ag, bg);
        for (int n = 0; n <= samples; ++n) {
            Vec4 inPlane;
            Vec4 X;
            const double theta = 2 * kPiDouble * n / samples;
            Combine(V1, V2, std::cos(theta), std::sin(theta), inPlane);
            Combine(M, inPlane, 1, 1, X);
            const double r = GeoidResidual(X, ag, bg);
            if (n > 0 && (r < 0) != (previous < 0)) {
                ++crossings;
            }
            previous = r;
        }
        const ResultPoints R = Intersect(E, ag, bg);
        const std::vector<Vec4> points = ValidPoints(R);
        EXPECT_EQ(int(points.size()), crossings) << "trial " << trial;
        for (const Vec4& P : points) {
            EXPECT_NEAR(GeoidResidual(P, ag, bg), 0, 1e-12) << "trial " << trial;
            EXPECT_EQ(P.w, 1);
        }
        ++checked;
    }
    EXPECT_GT(checked, 200) << "too few trials clear of the solver's tolerance";
}

TEST(Geometry, FromTheFociToThePoints) {
    // The points, found from the three surfaces themselves by root finding at 40 digits (mpmath):
    // P ≈ (1.901281, ∓5.458344, 1.341541), |PF1| ≈ 7.862660, |PF2| ≈ 8.137340.
    const Vec4 F1 = Point(2, 0, 7);
    const Vec4 F2 = Point(4, 0, 7);
    Vec4 u = Direction(1, 0, -1);
    SectionEllipse E;
    ComputeSection(F1, F2, 8, u, 60, E);
    const ResultPoints R = Intersect(E, 6, 5);
    ASSERT_TRUE(R.linesFound);
    EXPECT_FALSE(R.line[0].valid) << "line 1 misses the unit circle";
    ASSERT_TRUE(R.line[1].valid);
    const Vec4 expected[2] = {
        Point(1.9012810003931423415, -5.4583438183881223314, 1.341540707805825733),
        Point(1.9012810003931423415, 5.4583438183881223314, 1.341540707805825733)};
    for (int j = 0; j < 2; ++j) {
        SCOPED_TRACE(testing::Message() << "P(2," << j + 1 << ")");
        const Vec4& P = R.line[1].point[j];
        EXPECT_TRUE(Vec4Near(P, expected[j], 1e-12));
        double d1;
        double d2;
        Distance3(P, F1, d1);
        Distance3(P, F2, d2);
        EXPECT_NEAR(d1, 7.8626601250491427927, 1e-12);
        EXPECT_NEAR(d2, 8.1373398749508572073, 1e-12);
        EXPECT_NEAR(d1 + d2, 16, 1e-13);
        EXPECT_NEAR(GeoidResidual(P, 6, 5), 0, 1e-13);
        Vec4 ray;
        Combine(P, F1, 1, -1, ray);
        double dot;
        Dot3(ray, u, dot);
        EXPECT_NEAR(dot / d1, 0.5, 1e-14) << "angle of 60 degrees with the unit axis";
    }
}

// The worked examples and the cases above, with the run's whole geometry where it has inputs: the
// refinement must leave the member of every one of them as it was.
TEST(IntersectWithGeoid, WorkedExamplesAreBitIdenticalToTheUnrefinedAlgorithm) {
    struct Row {
        const char* name;
        SectionEllipse E;
        double ag, bg;
    };
    std::vector<Row> rows = {
        {"unit sphere", {Point(0, 0, 0), Direction(2, 0, 0), Direction(0, 0.5, 0)}, 1, 1},
        {"on the sphere", {Point(0, 0, 0), Direction(1, 0, 0), Direction(0, 1, 0)}, 1, 1},
        {"inside the sphere", {Point(0, 0, 0), Direction(0.5, 0, 0), Direction(0, 0.25, 0)}, 1, 1},
        {"small circle outside", {Point(5, 0, 0), Direction(1, 0, 0), Direction(0, 1, 0)}, 1, 1},
        {"large circle outside", {Point(4.25, 0, 0), Direction(3, 0, 0), Direction(0, 3, 0)}, 1, 1},
        {"two points", {Point(1.5, 0, 0), Direction(1, 0, 0), Direction(0, 0.5, 0)}, 1, 1},
        {"four points",
         {Point(0.1, 0.1, 0.1), Direction(2, 0.5, 0.2), Direction(-0.24, 0.8, 0.4)},
         1.5,
         1.2},
    };
    struct Run {
        const char* name;
        Vec4 F1, F2;
        double a;
        Vec4 u;
        double fi, ag, bg;
    };
    const Run runs[] = {
        {"end to end", Point(2, 0, 7), Point(4, 0, 7), 8, Direction(1, 0, -1), 60, 6, 5},
        {"four points of a run", Point(0, 1, -1), Point(-1, 1, 3), 5, Direction(-1, 2, -1), 120, 3,
         6},
    };
    for (const Run& run : runs) {
        Vec4 u = run.u;
        SectionEllipse E;
        ComputeSection(run.F1, run.F2, run.a, u, run.fi, E);
        rows.push_back({run.name, E, run.ag, run.bg});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UnrefinedPencilCubic pencil;
        UnrefinedPencil(row.E, row.ag, row.bg, pencil);
        EXPECT_TRUE(ChoosesTheUnrefinedMember(pencil));
    }
}

// Random ellipses of the geoid's own size, in general position. Wherever the unrefined root is
// within two units in the last place of a root, the refined algorithm must split the very same
// member.
// About five in six cases are (the rest have a root the solver forms with cancellation, where
// λ is small against c2); fewer than three in four would mean the test checks little.
TEST(IntersectWithGeoid, RandomCasesWithARootToRoundingAreBitIdentical) {
    std::mt19937_64 engine(90210);
    // 53 random bits mapped onto [lo, hi), the same on every standard library.
    auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * (double(engine() >> 11) * 0x1p-53);
    };
    const int trials = 20000;
    int checked = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const double ag = uniform(0.5, 2);
        const double bg = uniform(0.5, 2);
        const Vec4 V1 = Direction(uniform(-2, 2), uniform(-2, 2), uniform(-2, 2));
        Vec4 V2;
        Cross3(V1, Direction(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)), V2);
        const SectionEllipse E{Point(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)), V1, V2};
        UnrefinedPencilCubic pencil;
        UnrefinedPencil(E, ag, bg, pencil);
        if (!IsWithinTwoUlpsOfARoot(pencil)) {
            continue;
        }
        ++checked;
        ASSERT_TRUE(ChoosesTheUnrefinedMember(pencil)) << "trial " << trial;
    }
    EXPECT_GT(checked, trials * 3 / 4);
}

// A root that ChoosePencilMember does not form must be one that its residual test would have
// refused. On random cubics whose reduced coefficient p lies within the solver's tolerance of 0 (so
// that SolveCubic takes its cube root and drops 3p·t), of every size from 1e-40 to 1e10 and with p
// from the tolerance down to 1e-30, about half of whose roots pass the test: no root told crude
// passes it. And on the pencil cubics of the accuracy cases, small ellipses on the Earth whose cube
// roots are crude, most roots are told so, none wrongly.
TEST(ChoosePencilMember, ARootToldCrudeWithoutFormingItFailsTheResidualTest) {
    std::mt19937_64 engine(31337);
    // 53 random bits mapped onto [lo, hi), the same on every standard library.
    auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * (double(engine() >> 11) * 0x1p-53);
    };
    const int trials = 400000;
    int cubeRoots = 0, passing = 0, toldCrude = 0, wrong = 0;
    for (int trial = 0; trial < trials; ++trial) {
        // x³ + c2·x² + c1·x + c0 with the root x = t − c2/3 of t³ + 3p·t + 2q, p and q as chosen.
        const double t = uniform(-1, 1) * std::pow(10.0, uniform(-40, 10));
        const double c2 = uniform(-1, 1) * std::pow(10.0, uniform(-40, 10));
        const double p = uniform(-1, 1) * 1e-5 * std::pow(10.0, -uniform(0, 25));
        const double h = c2 / 3;
        const double c1 = 3 * p + c2 * h;
        const double q = -(t * t * t + 3 * p * t) / 2;
        const PencilCubic cubic{c2, c1, 2 * (q - (h * h - c1 / 2) * h)};
        const ReducedCubic reduced = ReduceCubic(cubic.c2, cubic.c1, cubic.c0);
        if (!(std::fabs(Extended(reduced.p)) <= kSolverTolerance)) {
            continue;
        }
        ++cubeRoots;
        double lambda = 0;
        SolveCubic(cubic.c2, cubic.c1, cubic.c0, lambda);
        const bool passes = std::isfinite(lambda) && IsRootToRounding(cubic, lambda);
        passing += passes ? 1 : 0;
        if (SolverRootIsCertainlyCrude(cubic)) {
            ++toldCrude;
            if (passes && ++wrong <= 5) {
                ADD_FAILURE() << "told crude, yet its root passes: " << cubic.c2 << " " << cubic.c1
                              << " " << cubic.c0;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // The draw holds both kinds of root in numbers, and many crude ones are told (those whose
    // residual is not within a few thousand roundings of the threshold, nor formed with
    // cancellation, about two in five).
    EXPECT_GT(passing, cubeRoots / 4);
    EXPECT_GT(toldCrude, (cubeRoots - passing) / 4);

    AccuracyCaseGenerator generator(4051);
    int casesToldCrude = 0, casesWrong = 0;
    constexpr int kCases = 2000;
    for (int i = 0; i < kCases; ++i) {
        const AccuracyCase c = generator.Next();
        Vec4 u = c.u;
        SectionEllipse E;
        ComputeSection(c.F1, c.F2, c.a, u, c.fi, E);
        Mat3 G;
        RestrictedConic(E, c.ag, c.bg, G);
        PencilCubic cubic;
        PencilCubicOf(G, cubic);
        if (SolverRootIsCertainlyCrude(cubic)) {
            ++casesToldCrude;
            double lambda = 0;
            SolveCubic(cubic.c2, cubic.c1, cubic.c0, lambda);
            casesWrong += IsRootToRounding(cubic, lambda) ? 1 : 0;
        }
    }
    EXPECT_EQ(casesWrong, 0);
    EXPECT_GT(casesToldCrude, kCases / 2);
}

// Small ellipses across a meridian plane y = 0 of large geoids, where the unrefined root is crude.
// The ellipse (m + A·cos θ, 0, B·sin θ) meets the geoid where
// (A²/ag² − B²/bg²)·c² + 2·m·A/ag²·c + m²/ag² + B²/bg² − 1 = 0 with c = cos θ, and sin θ = ±√(1 −
// c²): the expected points, solved here in Extended.
TEST(IntersectWithGeoid, SmallEllipsesOnLargeGeoidsFindTheirPoints) {
    struct Row {
        const char* name;
        double ag, bg;
        double m;  // the centre, on the x axis
        double A, B;
        bool polar;  // the ellipse lies along the z axis instead: (0, 0, m) + (B sin θ, 0, A cos θ)
    };
    const double earthA = 6378137;
    const double earthB = 6356752.314;
    const Row rows[] = {
        {"unit sphere, 1e-4", 1, 1, 1 - 0.5e-4, 1e-4, 0.7e-4, false},
        {"unit sphere, 1e-5", 1, 1, 1 - 0.3e-5, 1e-5, 0.4e-5, false},
        {"Earth, 100 km", earthA, earthB, earthA - 30e3, 100e3, 40e3, false},
        {"Earth, 10 m", earthA, earthB, earthA - 3, 10, 5, false},
        {"Earth, 1 km at the pole", earthA, earthB, earthB - 400, 1e3, 700, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The axis through the centre is x (or z at the pole); its semi-axis of the geoid is sa,
        // the other axis in the plane of the ellipse has sb.
        const Extended sa = row.polar ? row.bg : row.ag;
        const Extended sb = row.polar ? row.ag : row.bg;
        const Extended A = row.A;
        const Extended B = row.B;
        const Extended m = row.m;
        const Extended k2 = A * A / (sa * sa) - B * B / (sb * sb);
        const Extended k1 = 2 * m * A / (sa * sa);
        const Extended k0 = m * m / (sa * sa) + B * B / (sb * sb) - 1;
        const Extended root = std::sqrt(k1 * k1 - 4 * k2 * k0);
        // The root of the smaller magnitude, without cancellation: −2·k0 / (k1 + sign(k1)·√disc).
        const Extended c = -2 * k0 / (k1 + std::copysign(root, k1));
        ASSERT_LE(std::fabs(c), 1);
        const Extended s = std::sqrt(1 - c * c);
        std::vector<Vec4> expected;
        SectionEllipse E;
        if (row.polar) {
            E = {Point(0, 0, row.m), Direction(0, 0, row.A), Direction(row.B, 0, 0)};
            expected = {Point(double(B * s), 0, double(m + A * c)),
                        Point(double(-B * s), 0, double(m + A * c))};
        } else {
            E = {Point(row.m, 0, 0), Direction(row.A, 0, 0), Direction(0, 0, row.B)};
            expected = {Point(double(m + A * c), 0, double(B * s)),
                        Point(double(m + A * c), 0, double(-B * s))};
        }
        UnrefinedPencilCubic pencil;
        UnrefinedPencil(E, row.ag, row.bg, pencil);
        EXPECT_FALSE(IsWithinTwoUlpsOfARoot(pencil)) << "the case should need the refinement";
        ExpectSamePoints(ValidPoints(Intersect(E, row.ag, row.bg)), expected,
                         1e-12 * std::max(row.ag, row.bg));
    }
}

}  // namespace

}  // namespace prunik::geometry
