// The need checks name the first need an input breaks, and inputs that meet them all compute
// finitely.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/Intersection.h"
#include "geometry/Needs.h"
#include "geometry/Section.h"
#include "tests/geometry/GeometryTestSupport.h"

namespace prunik::geometry {

using namespace prunik::geometry;

namespace {

// Runs the section's and the geoid's input checks on cases with known verdicts, then the section's
// computation on cases that pass. One table drives three tests: the whole check, the check in two
// parts around a single computation, and the finiteness of an accepted row's section. The
// computations overwrite the axis they are given with its unit vector, so the tests pass them
// copies of the table's axis. The radicands tie the halves together: the second part of the check
// judges them, and t2 is the squared length of V2.
struct SectionRow {
    const char* name;
    Vec4 F1, F2;
    // Must exceed c, half the distance between the foci: with foci 2 apart c is 1, so a = 1 is
    // refused and a = 2 passes.
    double a;
    // Any non-zero length will do; only the direction counts.
    Vec4 u;
    // In degrees, of either sign; a multiple of 180 is refused.
    double fi;
    SectionNeed expected;
};

// The row with nothing entered breaks the foci, semi-axis, axis and angle needs at once, and so
// fixes that the foci are reported first. The rows at 1e-8 and 1e-6 bracket the limit for u: 1e-6
// squared is 1e-12, well above a double's spacing near 1 (about 2e-16), so 1 − cos²α stays above
// 0.
const SectionRow kSectionRows[] = {
    {"worked example", Point(0, 0, 0), Point(-2, 0, 0), 2, Direction(0, 1, 0), 30,
     SectionNeed::Met},
    {"end-to-end inputs", Point(2, 0, 7), Point(4, 0, 7), 8, Direction(1, 0, -1), 60,
     SectionNeed::Met},
    {"nothing entered: the foci come first", Point(0, 0, 0), Point(0, 0, 0), 0, Direction(0, 0, 0),
     0, SectionNeed::FociCoincide},
    {"F1 = F2", Point(1, 2, 3), Point(1, 2, 3), 5, Direction(0, 1, 0), 30,
     SectionNeed::FociCoincide},
    {"a = c", Point(0, 0, 0), Point(-2, 0, 0), 1, Direction(0, 1, 0), 30,
     SectionNeed::SemiAxisTooShort},
    {"a < c", Point(0, 0, 0), Point(-2, 0, 0), 0.5, Direction(0, 1, 0), 30,
     SectionNeed::SemiAxisTooShort},
    {"a = 0", Point(0, 0, 0), Point(-2, 0, 0), 0, Direction(0, 1, 0), 30,
     SectionNeed::SemiAxisTooShort},
    {"negative a", Point(0, 0, 0), Point(-2, 0, 0), -3, Direction(0, 1, 0), 30,
     SectionNeed::SemiAxisTooShort},
    {"u = 0", Point(0, 0, 0), Point(-2, 0, 0), 2, Direction(0, 0, 0), 30, SectionNeed::ZeroAxis},
    {"u along F1 - F2", Point(0, 0, 0), Point(-2, 0, 0), 2, Direction(1, 0, 0), 30,
     SectionNeed::AxisAlongFoci},
    {"u along F2 - F1", Point(0, 0, 0), Point(-2, 0, 0), 2, Direction(-3, 0, 0), 30,
     SectionNeed::AxisAlongFoci},
    {"u off the foci line by 1e-12", Point(0, 0, 0), Point(-2, 0, 0), 2, Direction(1, 1e-12, 0), 30,
     SectionNeed::AxisAlongFoci},
    {"u oblique to an oblique foci line", Point(1, 1, 1), Point(3, 3, 3), 4, Direction(-2, -2, -2),
     45, SectionNeed::AxisAlongFoci},
    // cos α = 1/√(1 + 1e-16) rounds to 1, so 1 − cos²α is 0: the section would take α = 0.
    {"u off the foci line by 1e-8", Point(0, 0, 0), Point(-2, 0, 0), 2, Direction(1, 1e-8, 0), 30,
     SectionNeed::AxisAlongFoci},
    {"u off the foci line by 1e-6", Point(0, 0, 0), Point(-2, 0, 0), 2, Direction(1, 1e-6, 0), 30,
     SectionNeed::Met},
    {"fi = 0", Point(0, 0, 0), Point(-2, 0, 0), 2, Direction(0, 1, 0), 0,
     SectionNeed::DegenerateAngle},
    {"fi = 180", Point(0, 0, 0), Point(-2, 0, 0), 2, Direction(0, 1, 0), 180,
     SectionNeed::DegenerateAngle},
    {"fi = -360", Point(0, 0, 0), Point(-2, 0, 0), 2, Direction(0, 1, 0), -360,
     SectionNeed::DegenerateAngle},
    {"fi = 90", Point(0, 0, 0), Point(-2, 0, 0), 2, Direction(0, 1, 0), 90, SectionNeed::Met},
    {"fi = 179", Point(0, 0, 0), Point(-2, 0, 0), 2, Direction(0, 1, 0), 179, SectionNeed::Met},
};

TEST(CheckSectionNeeds, NamesTheFirstNeedThatFails) {
    for (const SectionRow& row : kSectionRows) {
        EXPECT_EQ(CheckSectionNeeds(row.F1, row.F2, row.a, row.u, row.fi), row.expected)
            << row.name;
    }
}

// The two parts, with the radicands of the one run that also forms the section, give the whole
// check's verdict; that run's section and radicands are those of ComputeSection and
// SectionRadicands, bit for bit.
TEST(CheckSectionNeeds, ItsTwoPartsAroundOneSectionGiveTheSameVerdict) {
    for (const SectionRow& row : kSectionRows) {
        SCOPED_TRACE(row.name);
        SectionNeed need = CheckSectionInputNeeds(row.F1, row.F2, row.a, row.u, row.fi);
        // A refusal by the input part is already the final verdict, and no section is computed for
        // it.
        if (need != SectionNeed::Met) {
            EXPECT_EQ(need, row.expected);
            continue;
        }
        Vec4 u = row.u;
        SectionEllipse E;
        double sinAlpha2 = 0;
        double t2 = 0;
        double cosPhi, sinPhi;
        ConeAngleCosSin(row.fi, cosPhi, sinPhi);
        ComputeSectionAndRadicands(row.F1, row.F2, row.a, u, cosPhi, sinPhi, E, sinAlpha2, t2);
        // Rows the input part let through may still be refused here, so the expected verdict need
        // not be Met.
        EXPECT_EQ(CheckSectionRadicandNeeds(sinAlpha2, t2), row.expected);

        Vec4 separateU = row.u;
        SectionEllipse separateE;
        ComputeSection(row.F1, row.F2, row.a, separateU, row.fi, separateE);
        double separateSinAlpha2 = 0;
        double separateT2 = 0;
        SectionRadicands(row.F1, row.F2, row.a, row.u, row.fi, separateSinAlpha2, separateT2);
        EXPECT_TRUE(SameBits(sinAlpha2, separateSinAlpha2) && SameBits(t2, separateT2));
        EXPECT_TRUE(Vec4Equal(u, separateU));
        // A row refused by its radicands promises no usable section, so only its radicands and
        // axis are compared.
        if (row.expected == SectionNeed::Met) {
            EXPECT_TRUE(Vec4Equal(E.M, separateE.M) && Vec4Equal(E.V1, separateE.V1) &&
                        Vec4Equal(E.V2, separateE.V2));
        }
    }
}

TEST(CheckSectionNeeds, LeavesTheAxisAlone) {
    // Length 3, so that normalizing in place would show as (0, 1, 0).
    const Vec4 u = Direction(0, 3, 0);
    EXPECT_EQ(CheckSectionNeeds(Point(0, 0, 0), Point(-2, 0, 0), 2, u, 30), SectionNeed::Met);
    EXPECT_TRUE(Vec4Equal(u, Direction(0, 3, 0)));
}

TEST(CheckSectionNeeds, MetNeedsGiveAFiniteSection) {
    for (const SectionRow& row : kSectionRows) {
        if (row.expected != SectionNeed::Met) {
            continue;
        }
        SCOPED_TRACE(row.name);
        Vec4 u = row.u;
        SectionEllipse E;
        ComputeSection(row.F1, row.F2, row.a, u, row.fi, E);
        for (const Vec4* v : {&E.M, &E.V1, &E.V2}) {
            EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
        }
        double sinAlpha2;
        double t2;
        // Takes the row's own axis, since ComputeSection has already changed u.
        SectionRadicands(row.F1, row.F2, row.a, row.u, row.fi, sinAlpha2, t2);
        EXPECT_GT(sinAlpha2, 0);
        EXPECT_GT(t2, 0);
        double length;
        Norm3(E.V2, length);
        // V2 has length t, so squaring it gives t2 back up to rounding; the tolerance is relative,
        // a few units in the last place.
        EXPECT_NEAR(length * length, t2, 1e-15 * t2);
    }
}

TEST(SectionRadicands, WorkedExample) {
    // cos α = 0, so 1 − cos²α = 1; t = √0.6.
    double sinAlpha2 = 0;
    double t2 = 0;
    SectionRadicands(Point(0, 0, 0), Point(-2, 0, 0), 2, Direction(0, 5, 0), 30, sinAlpha2, t2);
    // Exact: the foci lie along x and u along y, so their dot product is 0 without rounding.
    EXPECT_EQ(sinAlpha2, 1);
    EXPECT_NEAR(t2, 0.6, 1e-15);
}

TEST(CheckGeoidNeeds, BothSemiAxesNonZero) {
    struct Row {
        double ag, bg;
        GeoidNeed expected;
    };
    // The sign of a semi-axis does not matter, and −0.0 counts as zero. A tiny value is refused
    // like zero: for 1e-200, 1/ag² would be 1e400, past the largest double, about 1.8e308.
    const Row rows[] = {
        {6, 5, GeoidNeed::Met},
        {-6, 5, GeoidNeed::Met},
        {6378137, 6356752.3142, GeoidNeed::Met},
        {0, 5, GeoidNeed::ZeroSemiAxis},
        {6, 0, GeoidNeed::ZeroSemiAxis},
        {-0.0, 1, GeoidNeed::ZeroSemiAxis},
        {0, 0, GeoidNeed::ZeroSemiAxis},
        {1e-200, 1, GeoidNeed::ZeroSemiAxis},  // 1/ag² overflows a double
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CheckGeoidNeeds(row.ag, row.bg), row.expected) << row.ag << ", " << row.bg;
    }
}

}  // namespace

}  // namespace prunik::geometry
