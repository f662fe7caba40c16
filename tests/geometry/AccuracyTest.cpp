// Accuracy of the section–geoid intersection on the accuracy suite: the known point is found, no
// reported point is spurious, and the number of points is right; and wherever the solver's root is
// one to rounding, the member split is the unrefined algorithm's. geometry_accuracy_report prints
// the figures, for the unrefined algorithm beside them.
#include <gtest/gtest.h>

#include <vector>

#include "geometry/Intersection.h"
#include "geometry/Section.h"
#include "tests/geometry/AccuracyEvaluation.h"
#include "tests/geometry/GeometryTestSupport.h"
#include "tests/geometry/UnrefinedIntersection.h"

namespace prunik::geometry {

using namespace prunik::geometry;

namespace {

// Wherever the unrefined root is within two units in the last place of a root, at any scale, the
// refinement splits the very member the unrefined algorithm splits. About one case in twelve has
// such a root (most are small ellipses, whose root is crude); fewer than one in twenty would mean
// the test checks little.
TEST(IntersectionAccuracy, CasesWithARootToRoundingSplitTheUnrefinedMember) {
    const std::vector<AccuracyCase>& cases = AccuracySuite();
    long checked = 0;
    for (int index = 0; index < int(cases.size()); ++index) {
        const AccuracyCase& c = cases[index];
        Vec4 u = c.u;
        SectionEllipse E;
        ComputeSection(c.F1, c.F2, c.a, u, c.fi, E);
        UnrefinedPencilCubic pencil;
        UnrefinedPencil(E, c.ag, c.bg, pencil);
        if (!IsWithinTwoUlpsOfARoot(pencil)) {
            continue;
        }
        ++checked;
        EXPECT_TRUE(ChoosesTheUnrefinedMember(pencil)) << "case " << index;
    }
    EXPECT_GT(checked, kAccuracyCaseCount / 20);
}

TEST(IntersectionAccuracy, RefinedAlgorithm) {
    const Evaluation e = Evaluate(IntersectWithGeoid);
    // Over half of the cases have a well-conditioned crossing, and nine in ten a certified count:
    // far fewer would leave the checks below little to check.
    EXPECT_GT(e.wellConditioned, kAccuracyCaseCount / 3);
    EXPECT_GT(e.certified, kAccuracyCaseCount * 3 / 4);
    EXPECT_EQ(e.knownWithin, e.wellConditioned) << "first case " << e.firstFar;
    EXPECT_EQ(e.countWrong, 0) << "first case " << e.firstWrongCount;
    EXPECT_EQ(e.spuriousCases, 0) << "first case " << e.firstSpurious;
    EXPECT_EQ(e.nonFinite, 0);
}

}  // namespace

}  // namespace prunik::geometry
