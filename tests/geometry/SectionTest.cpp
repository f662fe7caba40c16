// The cone–spheroid section: the worked example, its symmetries, and properties on random inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/Section.h"
#include "tests/geometry/GeometryTestSupport.h"

namespace prunik::geometry {

using namespace prunik::geometry;

namespace {

// Tests ComputeSection, which cuts the spheroid with foci F1 and F2 by the cone with apex F1 and
// returns a centre M and two semi-axis vectors V1 and V2. Fixed cases compare the result with
// values worked out by hand or in high precision. The other tests rebuild points as M + cos θ·V1 +
// sin θ·V2 and put them back into the defining conditions, or compare two descriptions of one
// section. Random inputs come from a fixture that rejects nearly degenerate draws, and length
// tolerances there scale with a.
constexpr double kPiDouble = 3.14159265358979323846;

// One problem: foci F1 and F2, semi-major axis a, cone axis u of any non-zero length, and fi, the
// angle between u and the cone's rays in degrees. A proper spheroid needs 2a greater than the
// distance between the foci. Above 90 degrees the cone opens against u.
struct Inputs {
    Vec4 F1, F2;
    double a;
    Vec4 u;
    double fi;
};

// Takes its inputs by value because ComputeSection overwrites u with a unit vector; the copy
// leaves the caller's axis as drawn, so later checks and rescalings start from the original.
SectionEllipse Section(Inputs in) {
    SectionEllipse E;
    ComputeSection(in.F1, in.F2, in.a, in.u, in.fi, E);
    return E;
}

// M has w = 1 and both semi-axes have w = 0, so the sum is again a point with w = 1.
Vec4 EllipsePoint(const SectionEllipse& E, double theta) {
    Vec4 inPlane;
    Combine(E.V1, E.V2, std::cos(theta), std::sin(theta), inPlane);
    Vec4 X;
    Combine(E.M, inPlane, 1, 1, X);
    return X;
}

// |XF1| + |XF2| − 2a, and the cosine of the angle between X − F1 and u minus cos fi.
void Residuals(const Inputs& in, const Vec4& X, double& focalSum, double& cosAngle) {
    double d1;
    double d2;
    Distance3(X, in.F1, d1);
    Distance3(X, in.F2, d2);
    focalSum = d1 + d2 - 2 * in.a;
    Vec4 ray;
    Combine(X, in.F1, 1, -1, ray);
    double dot;
    double uLength;
    Dot3(ray, in.u, dot);
    Norm3(in.u, uLength);
    // Both lengths are divided out, so u need not be a unit vector, but it must not be zero and X
    // must not be F1. A point of the spheroid cannot be F1, which lies strictly inside.
    cosAngle = dot / (d1 * uLength) - std::cos(in.fi * kPiDouble / 180);
}

TEST(ComputeSection, WorkedExample) {
    Vec4 u = Direction(0, 1, 0);
    SectionEllipse E;
    // Here c = 1 and b² = 4 − 1 = 3, so the focal radii in the plane of the foci and u are 3/(2 −
    // 0.5) = 2 and 3/(2 + 0.5) = 1.2. M is the midpoint of the two ends and V1 half their
    // difference.
    ComputeSection(Point(0, 0, 0), Point(-2, 0, 0), 2, u, 30, E);
    const double r3 = std::sqrt(3.0);
    const double tol = 1e-15;
    EXPECT_TRUE(Vec4Near(E.M, Point(-0.2, 0.8 * r3, 0), tol));
    EXPECT_TRUE(Vec4Near(E.V1, Direction(-0.8, 0.2 * r3, 0), tol));
    EXPECT_TRUE(Vec4Near(E.V2, Direction(0, 0, std::sqrt(0.6)), tol));
    // The axis is already a unit vector, so normalising it in place must leave it exactly as it
    // was.
    EXPECT_TRUE(Vec4Equal(u, Direction(0, 1, 0)));

    // The ends of the axis in the plane of the foci and u: P1 at r1 = 2 along g1, P2 at r2 = 1.2.
    Vec4 P1;
    Vec4 P2;
    Combine(E.M, E.V1, 1, 1, P1);
    Combine(E.M, E.V1, 1, -1, P2);
    EXPECT_TRUE(Vec4Near(P1, Point(-1, r3, 0), tol));
    EXPECT_TRUE(Vec4Near(P2, Point(0.6, 0.6 * r3, 0), tol));

    // X = M + V2 is at 1.6 from F1 and 2.4 from F2, and X − F1 makes 30 degrees with u.
    Vec4 X;
    Combine(E.M, E.V2, 1, 1, X);
    double d1;
    double d2;
    Distance3(X, Point(0, 0, 0), d1);
    Distance3(X, Point(-2, 0, 0), d2);
    EXPECT_NEAR(d1, 1.6, tol);
    EXPECT_NEAR(d2, 2.4, tol);
    EXPECT_NEAR(X.y / d1, std::cos(kPiDouble / 6), tol);
}

TEST(ComputeSection, AxisPerpendicularToTheFoci) {
    // With cos α = 0 the focal radii are b²/(a − c·sin φ) and b²/(a + c·sin φ) (mpmath).
    struct Row {
        Inputs in;
        double r1, r2;
    };
    // In the first row the foci are 4 apart, so c = 2 and b² = 9 − 4 = 5; with sin 40° ≈ 0.6428
    // the radii are 5/1.7144 ≈ 2.916 and 5/4.2856 ≈ 1.167.
    const Row rows[] = {
        {{Point(1, 2, 3), Point(1, 2, -1), 3, Direction(1, 1, 0), 40},
         2.9164300799313153446,
         1.1667045248435592673},
        {{Point(0, 0, 0), Point(-2, 0, 0), 2, Direction(0, 1, 0), 30}, 2, 1.2},
        {{Point(0, 0, 0.5), Point(0, 0, -0.5), 7, Direction(0, -3, 0), 75},
         7.4803932140153512411,
         6.5147990930659299252},
    };
    for (const Row& row : rows) {
        const SectionEllipse E = Section(row.in);
        Vec4 P1;
        Vec4 P2;
        // The end at M + V1 is compared with the larger radius, so this fixes the sign of V1 as
        // well as its length.
        Combine(E.M, E.V1, 1, 1, P1);
        Combine(E.M, E.V1, 1, -1, P2);
        double r1;
        double r2;
        Distance3(P1, row.in.F1, r1);
        Distance3(P2, row.in.F1, r2);
        EXPECT_NEAR(r1, row.r1, 4e-15 * row.r1) << "a = " << row.in.a << ", fi = " << row.in.fi;
        EXPECT_NEAR(r2, row.r2, 4e-15 * row.r2) << "a = " << row.in.a << ", fi = " << row.in.fi;
    }
}

// At 90 degrees the cone flattens into the plane through F1 perpendicular to u, so each point's
// offset from F1 must have no component along u.
TEST(ComputeSection, RightAngleCutsThePlanePerpendicularToTheAxis) {
    const Inputs in{Point(1, -2, 0.5), Point(3, 1, -1), 4, Direction(0.3, -1, 2), 90};
    const SectionEllipse E = Section(in);
    Vec4 unit = in.u;
    Normalize3(unit);
    for (int n = 0; n < 12; ++n) {
        const Vec4 X = EllipsePoint(E, n * kPiDouble / 6);
        Vec4 ray;
        Combine(X, in.F1, 1, -1, ray);
        double along;
        Dot3(ray, unit, along);
        EXPECT_NEAR(along, 0, 1e-14) << "theta index " << n;
        double focalSum;
        double cosAngle;
        Residuals(in, X, focalSum, cosAngle);
        EXPECT_NEAR(focalSum, 0, 1e-14) << "theta index " << n;
    }
}

// Random valid inputs: a prolate spheroid, an axis at least 5 degrees off the foci line and an
// angle in [5, 175] degrees.
class RandomSections : public testing::Test {
protected:
    // The seed is fixed and GoogleTest builds a new fixture for each test, so each test starts
    // from the same engine state.
    std::mt19937_64 engine{20240611};
    double Uniform(double lo, double hi) {
        return std::uniform_real_distribution<>(lo, hi)(engine);
    }
    Inputs Draw() {
        for (;;) {
            Inputs in;
            in.F1 = Point(Uniform(-10, 10), Uniform(-10, 10), Uniform(-10, 10));
            in.F2 = Point(Uniform(-10, 10), Uniform(-10, 10), Uniform(-10, 10));
            double d;
            Distance3(in.F1, in.F2, d);
            // A factor of at least 1.05 on half the focal distance keeps a² − c² positive, so the
            // spheroid never collapses onto the segment between its foci.
            in.a = d / 2 * Uniform(1.05, 4);
            in.u = Direction(Uniform(-3, 3), Uniform(-3, 3), Uniform(-3, 3));
            in.fi = Uniform(5, 175);
            Vec4 foci;
            Combine(in.F1, in.F2, 1, -1, foci);
            double uLength;
            double dot;
            Norm3(in.u, uLength);
            Dot3(foci, in.u, dot);
            // Rejects draws with nearly coincident foci, a very short axis, or an axis within 5
            // degrees of the foci line; the absolute value covers both senses of u.
            if (d > 0.1 && uLength > 0.1 &&
                std::fabs(dot) < std::cos(5 * kPiDouble / 180) * d * uLength) {
                return in;
            }
        }
    }
};

TEST_F(RandomSections, PointsLieOnTheSpheroidAndTheCone) {
    for (int trial = 0; trial < 200; ++trial) {
        const Inputs in = Draw();
        const SectionEllipse E = Section(in);
        EXPECT_EQ(E.M.w, 1);
        EXPECT_EQ(E.V1.w, 0);
        EXPECT_EQ(E.V2.w, 0);
        double perpendicular;
        // The dot product of two lengths grows as a², hence the tolerance in a²; the focal sum
        // below scales with a, and the cosine has no unit.
        Dot3(E.V1, E.V2, perpendicular);
        double n1;
        double n2;
        Norm3(E.V1, n1);
        Norm3(E.V2, n2);
        EXPECT_NEAR(perpendicular, 0, 1e-13 * in.a * in.a) << "trial " << trial;
        // Major semi-axis first, up to rounding.
        EXPECT_GE(n1, n2 * (1 - 1e-12)) << "trial " << trial;
        for (int n = 0; n < 16; ++n) {
            // Sixteen steps of π/8 make one full turn, and the 0.1 radian offset keeps the samples
            // off the ends of the semi-axes.
            const Vec4 X = EllipsePoint(E, n * kPiDouble / 8 + 0.1);
            double focalSum;
            double cosAngle;
            Residuals(in, X, focalSum, cosAngle);
            EXPECT_NEAR(focalSum, 0, 1e-13 * in.a) << "trial " << trial << ", theta index " << n;
            EXPECT_NEAR(cosAngle, 0, 1e-12) << "trial " << trial << ", theta index " << n;
        }
    }
}

TEST_F(RandomSections, AxisLengthDoesNotMatterAndUBecomesAUnitVector) {
    for (int trial = 0; trial < 200; ++trial) {
        const Inputs in = Draw();
        const SectionEllipse E = Section(in);
        for (double scale : {1e-3, 0.37, 1.0, 29.0, 1e6}) {
            Inputs scaled = in;
            // The zero weight makes Combine a plain scaling of u.
            Combine(in.u, in.u, scale, 0, scaled.u);
            SectionEllipse S;
            Vec4 u = scaled.u;
            // Called directly rather than through Section, whose copy would hide the normalised
            // axis that is checked next.
            ComputeSection(in.F1, in.F2, in.a, u, in.fi, S);
            double length;
            Norm3(u, length);
            EXPECT_NEAR(length, 1, 4e-16) << "trial " << trial << ", scale " << scale;
            EXPECT_EQ(u.w, 0);
            const double tol = 1e-13 * in.a;
            EXPECT_TRUE(Vec4Near(S.M, E.M, tol)) << "trial " << trial << ", scale " << scale;
            EXPECT_TRUE(Vec4Near(S.V1, E.V1, tol)) << "trial " << trial << ", scale " << scale;
            EXPECT_TRUE(Vec4Near(S.V2, E.V2, tol)) << "trial " << trial << ", scale " << scale;
        }
    }
}

// A ray at angle fi to u is at 180 − fi to −u, so 30 degrees about u and 150 about −u describe the
// same cone. The ellipse is therefore the same set of points, and only the sense of V2 may change.
TEST_F(RandomSections, OppositeAxisWithSupplementaryAngleFlipsOnlyV2) {
    for (int trial = 0; trial < 200; ++trial) {
        const Inputs in = Draw();
        const SectionEllipse E = Section(in);
        Inputs flipped = in;
        Combine(in.u, in.u, -1, 0, flipped.u);
        flipped.fi = 180 - in.fi;
        const SectionEllipse F = Section(flipped);
        const double tol = 1e-12 * in.a;
        EXPECT_TRUE(Vec4Near(F.M, E.M, tol)) << "trial " << trial;
        EXPECT_TRUE(Vec4Near(F.V1, E.V1, tol)) << "trial " << trial;
        Vec4 minusV2;
        Combine(E.V2, E.V2, -1, 0, minusV2);
        EXPECT_TRUE(Vec4Near(F.V2, minusV2, tol)) << "trial " << trial;
    }
}

}  // namespace

// Whole turns of fi give the section of fi within one turn, bit for bit, however large fi is;
// the sine and cosine of the rounded φ of a huge fi would be an arbitrary angle, and one that
// differs between platforms' libraries.
TEST(ComputeSection, WholeTurnsOfTheAngleChangeNothing) {
    struct Case {
        double fi;
        double withinTurn;
    };
    // fmod is exact, so the expected angles of the huge values carry no rounding. The sum 60 +
    // 360·2^40 is below 2^53 and so is also exact in double.
    const Case cases[] = {
        {420, 60},
        {-420, -60},
        {60 + 360 * 0x1p40, 60},
        {1e10 + 60, 340},  // 1e10 = 27777777·360 + 280
        {0x1.6db5983262b9dp+132, std::fmod(0x1.6db5983262b9dp+132, 360.0)},
        {1.2345e300, std::fmod(1.2345e300, 360.0)},
        {1e20, std::fmod(1e20, 360.0)},
    };
    for (const Case& row : cases) {
        Inputs in{Point(0, 1, -1), Point(-1, 1, 3), 5, Direction(-1, 2, -1), row.fi};
        Inputs reduced = in;
        reduced.fi = row.withinTurn;
        // Both sides go through the same computation and differ only in fi, so exact equality is a
        // fair demand once the whole turns are removed without rounding.
        const SectionEllipse E = Section(in);
        const SectionEllipse R = Section(reduced);
        EXPECT_TRUE(Vec4Equal(E.M, R.M) && Vec4Equal(E.V1, R.V1) && Vec4Equal(E.V2, R.V2))
            << "fi = " << row.fi;
    }
}

}  // namespace prunik::geometry
