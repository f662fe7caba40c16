// The fallback: its section against the pencil's where both hold, the sphere of coincident foci,
// the crossings of a flat geoid that the pencil loses, the refusals it keeps, and the labels it
// takes from the pencil.
#include <gtest/gtest.h>

#include <cmath>

#include "elementary/Extended.h"
#include "geometry/Contract.h"
#include "geometry/Fallback.h"
#include "geometry/Intersection.h"
#include "geometry/Section.h"

namespace prunik::geometry {

using namespace prunik::geometry;

namespace {

struct Inputs {
    Vec4 F1, F2;
    double a;
    Vec4 u;
    double fi, ag, bg;
};

// The worked example: F1 = (2, 0, 7), F2 = (4, 0, 7), a = 8, u = (1, 0, −1), fi = 60, ag = 6, bg
// = 5.
Inputs Example() {
    return Inputs{{1, 2, 0, 7}, {1, 4, 0, 7}, 8, {0, 1, 0, -1}, 60, 6, 5};
}

double Length(double x, double y, double z) {
    return std::sqrt(x * x + y * y + z * z);
}

double Distance(const Vec4& A, const Vec4& B) {
    return Length(A.x - B.x, A.y - B.y, A.z - B.z);
}

int PointCount(const ResultPoints& R) {
    int count = 0;
    for (const ResultLine& line : R.line)
        count += R.linesFound && line.valid ? 2 : 0;
    return count;
}

FallbackStatus Fallback(const Inputs& in, SectionEllipse& E, ResultPoints& R) {
    return ComputeFallback(in.F1, in.F2, in.a, in.u, in.fi, in.ag, in.bg, E, R);
}

// Where the pencil's section holds, the fallback's is the same ellipse: the same centre and
// semi-axes up to the sign of each axis, to a few roundings.
TEST(FallbackSection, IsThePencilsSectionWhereThatHolds) {
    const Inputs rows[] = {
        Example(),
        {{1, 0, 0, 0}, {1, -2, 0, 0}, 2, {0, 0, 1, 0}, 30, 1, 1},
        {{1, 1, 2, 3}, {1, -1, 0.5, 2}, 4, {0, 0.3, -1, 0.2}, 125, 3, 2},
        {{1, 6.4e6, 1e5, -3e5},
         {1, 6.5e6, -2e5, 1e5},
         4e5,
         {0, -1, 0.1, 0.2},
         12,
         6378137,
         6356752},
    };
    for (const Inputs& in : rows) {
        SCOPED_TRACE(in.fi);
        Vec4 u = in.u;
        SectionEllipse pencil;
        ComputeSection(in.F1, in.F2, in.a, u, in.fi, pencil);
        SectionEllipse fallback;
        ResultPoints R;
        ASSERT_EQ(Fallback(in, fallback, R), FallbackStatus::Computed);
        const double size = CaseSize(in.F1, in.F2, in.a, in.ag, in.bg);
        EXPECT_LE(Distance(pencil.M, fallback.M), 1e-14 * size);
        for (const auto& [p, f] : {std::pair{pencil.V1, fallback.V1}, {pencil.V2, fallback.V2}}) {
            const double same = Length(p.x - f.x, p.y - f.y, p.z - f.z);
            const double opposite = Length(p.x + f.x, p.y + f.y, p.z + f.z);
            EXPECT_LE(std::fmin(same, opposite), 1e-14 * size);
        }
    }
}

// F1 = F2 is the sphere of radius a about F1: the cone cuts it in the circle of centre
// F1 + a·cos(fi)·û and radius a·|sin fi|, square to û; a backward nappe (fi > 90) included. Foci
// 1e-30 apart, along the axis, give the same circle to the last digits: the coaxial section goes
// over into the sphere's.
TEST(FallbackSection, CoincidentFociCutTheSphereInACircle) {
    for (double fi : {30.0, 90.0, 150.0, -40.0, 400.0}) {
        for (double apart : {0.0, 1e-30}) {
            SCOPED_TRACE(testing::Message() << "fi " << fi << ", foci apart " << apart);
            Inputs in = Example();
            // F1 at the origin, so that F2 keeps the distance of 1e-30.
            in.F1 = apart == 0 ? in.F1 : Vec4{.w = 1, .x = 0, .y = 0, .z = 0};
            in.F2 =
                Vec4{.w = 1, .x = in.F1.x + 0.6 * apart, .y = in.F1.y, .z = in.F1.z - 0.8 * apart};
            in.u = Vec4{.w = 0, .x = 3, .y = 0, .z = -4};  // û = (0.6, 0, −0.8)
            in.fi = fi;
            SectionEllipse E;
            ResultPoints R;
            ASSERT_EQ(Fallback(in, E, R), FallbackStatus::Computed);
            const double phi = std::fmod(fi, 360.0) * 3.14159265358979323846 / 180;
            const double along = in.a * std::cos(phi), radius = in.a * std::fabs(std::sin(phi));
            EXPECT_NEAR(E.M.x, in.F1.x + 0.6 * along, 1e-14);
            EXPECT_NEAR(E.M.y, 0, 1e-14);
            EXPECT_NEAR(E.M.z, in.F1.z - 0.8 * along, 1e-14);
            for (const Vec4& V : {E.V1, E.V2}) {
                EXPECT_NEAR(Length(V.x, V.y, V.z), radius, 1e-14);
                EXPECT_NEAR(0.6 * V.x - 0.8 * V.z, 0, 1e-14);
            }
            EXPECT_NEAR(E.V1.x * E.V2.x + E.V1.y * E.V2.y + E.V1.z * E.V2.z, 0, 1e-13);
        }
    }
}

// The worked example on flatter and flatter geoids: the ellipse crosses the disc at radius 2.7715
// < ag, through its upper and lower faces twice each. The pencil's points leave the geoid by
// 1e-3 of it at bg = 1e-6 and collapse into two at bg = 1e-8; the fallback's lie on all three
// surfaces, one pair near each crossing of the plane z = 0. Below about 1e-16 of the size the two
// faces are one rounding apart, and each pair may come out as one doubled point.
TEST(FallbackIntersection, FindsTheFourCrossingsOfAFlatGeoid) {
    for (double bg : {1e-2, 1e-3, 1e-6, 1e-8, 1e-10, 1e-13}) {
        SCOPED_TRACE(bg);
        Inputs in = Example();
        in.bg = bg;
        SectionEllipse E;
        ResultPoints R;
        ASSERT_EQ(Fallback(in, E, R), FallbackStatus::Computed);
        ASSERT_EQ(PointCount(R), 4);
        double cosFi, sinFi;
        ConeAngleCosSin(in.fi, cosFi, sinFi);
        const double size = CaseSize(in.F1, in.F2, in.a, in.ag, in.bg);
        EXPECT_TRUE(
            PointsMeetContract(R, in.F1, in.F2, in.a, in.u, cosFi, sinFi, in.ag, in.bg, size));
        int above = 0;
        for (const ResultLine& line : R.line) {
            for (const Vec4& P : line.point) {
                EXPECT_LE(std::fabs(P.z), bg * (1 + 1e-9));
                EXPECT_NEAR(Length(P.x, P.y, 0), 2.7715, 1e-4 + 4 * bg);
                above += P.z > 0;
            }
        }
        EXPECT_EQ(above, 2);
    }
}

// Each root is refined on the point itself: a reported point lies on the geoid to within the
// rounding of its own coordinates, a few 2^-53 of the case's size, on every shape the fallback
// takes, not merely within the contract.
TEST(FallbackIntersection, ItsPointsLieOnTheGeoidToTheirRounding) {
    const Inputs rows[] = {
        Example(),
        {{1, 2, 0, 7}, {1, 4, 0, 7}, 8, {0, 1, 0, -1}, 60, 6, 1e-6},  // a flat geoid
        {{1, 1e8, 0, 0}, {1, 1e8, 1, 0}, 99999999.4, {0, -1, 0.25, 0.5}, 29.20593183742419, 1, 1},
        {{1, 2, 0, 7}, {1, 4, 0, 7}, 8, {0, -1, 0, 0}, 60, 6, 5},  // along the foci line
        // A sphere of radius 5.5 about the origin and a cone of 1e-6 degrees about the direction
        // where it crosses the geoid: a circle of radius 1e-7 across the geoid's surface.
        {{1, 0, 0, 0},
         {1, 0, 0, 0},
         5.5,
         {0, std::sqrt(189.0 / 11), 0, std::sqrt(143.75 / 11)},
         1e-6,
         6,
         5},
        // cone
        {{1, 1, 0, 0}, {1, -1, 0, 0}, 1 + 0x1p-40, {0, 0, 0, 1}, 90, 0.5, 2},  // a needle
        // A disc of bg/ag = 1e-12 crossed at a sine of 4e-4 through both faces, where Newton's
        // steps near the root came from one side and left the bracket's other end far off.
        {{1, 1.357580465345469e-51, 1.5861366715102716e-53, -1.0039031546762573e-50},
         {1, 1.357580465345469e-51, 1.5861366715102716e-53, -1.0243085621877305e-50},
         1.0202703755736623e-50,
         {0, -0.10227366556096165, -5.130617355453372e-21, -0.032794361110665769},
         101.41387913261347,
         1e-50,
         1e-62},
    };
    for (const Inputs& in : rows) {
        SCOPED_TRACE(testing::Message() << "fi " << in.fi << ", bg " << in.bg);
        SectionEllipse E;
        ResultPoints R;
        ASSERT_EQ(Fallback(in, E, R), FallbackStatus::Computed);
        ASSERT_GT(PointCount(R), 0);
        const Extended size = CaseSize(in.F1, in.F2, in.a, in.ag, in.bg);
        for (const ResultLine& line : R.line) {
            if (!line.valid)
                continue;
            for (const Vec4& P : line.point) {
                const Extended x = P.x / Extended(in.ag), y = P.y / Extended(in.ag),
                               z = P.z / Extended(in.bg);
                const Extended g = (x * x + y * y) + z * z - 1;
                const Extended gradient =
                    2 * std::sqrt((x * x + y * y) / (Extended(in.ag) * in.ag) +
                                  z * z / (Extended(in.bg) * in.bg));
                EXPECT_LE(std::fabs(g) / gradient, 4 * 0x1p-53L * size);
            }
        }
    }
}

// A cone narrower than a rounding cuts the spheroid in a section smaller than the contract's
// tolerance: the ray it is. Its point is reported, standing twice, where the ray's point on the
// spheroid lies on the geoid within the contract, and none where it lies off it by more: the same
// for an angle whose φ rounds to 0 (5e-324 degrees) as for one that does not (1e-320), for 0 and
// 180 themselves, and by any name of the angle. The rays here meet the sphere or spheroid at the
// point (2, 0, 0) of the geoid of ag = 2 + δ, bg = 1, δ its distance from that geoid.
TEST(FallbackIntersection, ASectionBelowARoundingIsItsRaysPoint) {
    struct Row {
        const char* what;
        Inputs in;
        bool reported;
    };
    const Vec4 ahead{.w = 1, .x = 1.5, .y = 0, .z = 0}, behind{.w = 1, .x = 2.5, .y = 0, .z = 0};
    const Vec4 along{.w = 0, .x = 1, .y = 0, .z = 0};
    const auto sphere = [&](double fi, double delta) {
        const Vec4 F1 = std::cos(fi * 3.14159265358979323846 / 180) > 0 ? ahead : behind;
        return Inputs{F1, F1, 0.5, along, fi, 2 + delta, 1};
    };
    const Row rows[] = {
        {"fi = 5e-324, phi rounds to 0", sphere(5e-324, 0), true},
        {"fi = 1e-320", sphere(1e-320, 0), true},
        {"fi = 1e-14", sphere(1e-14, 0), true},
        {"fi = -1e-14", sphere(-1e-14, 0), true},
        {"fi = 0, the ray itself", sphere(0, 0), true},
        {"fi = 720 + 1e-13", sphere(720 + 1e-13, 0), true},
        {"fi = 179.9999999999999, the ray along -u", sphere(179.9999999999999, 0), true},
        {"fi = 180", sphere(180, 0), true},
        {"fi = -180.0000000000001", sphere(-180.0000000000001, 0), true},
        {"1e-13 off the geoid: within the contract", sphere(1e-14, 1e-13), true},
        {"1e-13 inside the geoid: within the contract", sphere(1e-14, -1e-13), true},
        {"2e-12 off the geoid: beyond it", sphere(1e-14, 2e-12), false},
        {"2e-12 inside the geoid: beyond it", sphere(1e-14, -2e-12), false},
        {"1e-6 inside: far beyond it", sphere(5e-324, -1e-6), false},
        // A spheroid of foci (1.5, 0, 0) and (1, 0.5, 0), a = 1: the ray along x from F1 meets it
        // at r = b²/(a + c·cos θ) = 0.875/(1 + 0.25·√2) = 0.6423..., not at (2, 0, 0).
        {"a spheroid whose ray's point is off the geoid",
         {ahead, {1, 1, 0.5, 0}, 1, along, 1e-14, 2, 1},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SectionEllipse E;
        ResultPoints R;
        ASSERT_EQ(Fallback(row.in, E, R), FallbackStatus::Computed);
        ASSERT_EQ(PointCount(R), row.reported ? 2 : 0);
        if (!row.reported)
            continue;
        // One line, its point twice: the ray's point to within the section's size (at most
        // 0.5·sin(1.1e-13 degrees), 1e-15) and a rounding of it.
        EXPECT_FALSE(R.line[1].valid);
        for (const Vec4& P : R.line[0].point) {
            EXPECT_EQ(P.x, R.line[0].point[0].x);
            EXPECT_EQ(P.y, R.line[0].point[0].y);
            EXPECT_EQ(P.z, R.line[0].point[0].z);
            EXPECT_LE(Distance(P, Vec4{.w = 1, .x = 2, .y = 0, .z = 0}), 1.5e-15);
        }
    }
}

// An ellipse lying on the geoid along its whole length (here the sphere's own great circle) has
// crossings no search can separate: the fallback says so.
TEST(FallbackIntersection, RefusesAnEllipseLyingOnTheGeoid) {
    SectionEllipse E;
    ResultPoints R;
    const Inputs onGeoid{{1, 0, 0, 0}, {1, 0, 0, 0}, 5, {0, 1, 2, 2}, 90, 5, 5};
    EXPECT_EQ(Fallback(onGeoid, E, R), FallbackStatus::Unresolved);
    EXPECT_FALSE(R.linesFound);
}

// The fallback's points take the pencil's labels when they match one to one.
TEST(LabelLikePencil, TakesThePencilsLabelsWhereTheyMatch) {
    const Vec4 A{.w = 1, .x = 1, .y = 0, .z = 0}, B{1, 0, 1, 0}, C{1, -1, 0, 0}, D{1, 0, -1, 0};
    auto points = [](bool first, Vec4 p, Vec4 q, bool second, Vec4 r, Vec4 s) {
        ResultPoints R{};
        R.linesFound = first || second;
        R.line[0].valid = first;
        R.line[0].point[0] = p;
        R.line[0].point[1] = q;
        R.line[1].valid = second;
        R.line[1].point[0] = r;
        R.line[1].point[1] = s;
        return R;
    };
    struct Row {
        const char* what;
        ResultPoints pencil, fallback, expected;
    };
    const Vec4 nearA{.w = 1, .x = 1 + 1e-6, .y = 0, .z = 0}, nearB{1, 0, 1 - 1e-6, 0};
    const Row rows[] = {
        {"two on the pencil's line 2", points(false, {}, {}, true, B, A),
         points(true, nearA, nearB, false, {}, {}), points(false, {}, {}, true, nearB, nearA)},
        {"two on the fallback's line 2", points(true, A, B, false, {}, {}),
         points(false, {}, {}, true, nearB, nearA), points(true, nearA, nearB, false, {}, {})},
        {"four, paired otherwise", points(true, A, C, true, B, D), points(true, A, B, true, C, D),
         points(true, A, C, true, B, D)},
        {"counts differ: left as found", points(true, A, C, true, B, D),
         points(true, A, B, false, {}, {}), points(true, A, B, false, {}, {})},
        {"two nearest one: left as found", points(false, {}, {}, true, A, C),
         points(true, nearA, A, false, {}, {}), points(true, nearA, A, false, {}, {})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ResultPoints R = row.fallback;
        LabelLikePencil(row.pencil, R);
        ASSERT_EQ(R.linesFound, row.expected.linesFound);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(R.line[i].valid, row.expected.line[i].valid) << "line " << i + 1;
            if (!R.line[i].valid)
                continue;
            for (int j = 0; j < 2; ++j) {
                EXPECT_EQ(R.line[i].point[j].x, row.expected.line[i].point[j].x);
                EXPECT_EQ(R.line[i].point[j].y, row.expected.line[i].point[j].y);
            }
        }
    }
}

}  // namespace

}  // namespace prunik::geometry
