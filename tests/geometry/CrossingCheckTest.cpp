// The crossing check itself, on outcomes made up from the oracle's own answer: the oracle's
// crossings reported are no fault, while a crossing dropped or moved off, or a refusal for a cause
// the case does not have, is one; and the refusals whose causes hold pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "tests/geometry/ContractCases.h"
#include "tests/geometry/CrossingCheck.h"

namespace prunik::geometry {

using namespace prunik::cases;

namespace {

// The oracle's crossings as the program's points.
ProgramOutcome Reporting(const OracleSection& s) {
    ProgramOutcome o{CaseStatus::Computed, Cause::None, {}};
    for (int i = 0; i < s.count; ++i) {
        // The count doubles as the append position, so points[k] always stands for crossing[k].
        // The test below depends on this when it uses one index for both the section's crossings
        // and the points.
        ReportedPoint& X = o.points.points[o.points.count++];
        X = ReportedPoint{};
        // Crossings 0, 1, 2 and 3 become P(1,1), P(1,2), P(2,1) and P(2,2). JudgeOutcome prints
        // these labels but matches points by distance alone.
        X.i = 1 + i / 2, X.j = 1 + i % 2;
        X.x = s.crossing[i].point[0], X.y = s.crossing[i].point[1], X.z = s.crossing[i].point[2];
    }
    return o;
}

ProgramOutcome Refusing(Cause cause) {
    // The points stay empty because JudgeOutcome returns before reading them when the status is
    // not Computed.
    return ProgramOutcome{CaseStatus::InputsRefused, cause, {}};
}

TEST(CrossingCheck, TheOraclesCrossingsPassAndADroppedOrMovedOneFails) {
    int cases = 0, dropped = 0;
    for (CaseFamily family : kFamilies)
        for (int row = 0; row < FamilyRows(family); ++row) {
            // The seed depends only on family and row, so a failing row can be replayed alone.
            // Seeds stay distinct while a family has at most 100 rows.
            EngineDraws draws(std::uint64_t(family) * 100 + std::uint64_t(row));
            FamilyCase c;
            // There is no cap on the attempts: a row for which no case can be constructed would
            // hang the test here.
            while (!ConstructFamilyCase(family, row, draws, c)) {
            }
            OracleSection s;
            FindCrossings(c.values, s);
            CrossingVerdict v;
            JudgeOutcome(c.values, s, Reporting(s), v);
            ++cases;
            EXPECT_EQ(v.problem, "") << FamilyRowLabel(family, row);
            EXPECT_EQ(v.missed, 0);
            // Needs its own check, since JudgeOutcome counts spurious points without setting the
            // problem text.
            EXPECT_EQ(v.spurious, 0);
            // Also guards the search below, which has no bound and would run past the crossings if
            // none were good.
            if (s.GoodCount() == 0)
                continue;
            // The first good crossing left out, then moved 1e-9·L along x.
            int first = 0;
            while (!s.crossing[first].good)
                ++first;
            ProgramOutcome fewer = Reporting(s);
            // Closes the gap by shifting the tail one place left: with four points and first = 1,
            // points 2 and 3 move to 1 and 2. std::copy allows this overlap because the
            // destination starts before the source.
            std::copy(fewer.points.points + first + 1, fewer.points.points + fewer.points.count,
                      fewer.points.points + first);
            --fewer.points.count;
            JudgeOutcome(c.values, s, fewer, v);
            // Exactly one, because the other good crossings still find their own points at
            // distance zero. This needs no remaining point to lie within the dropped crossing's
            // tolerance.
            EXPECT_EQ(v.missed, 1) << FamilyRowLabel(family, row);
            EXPECT_NE(v.problem, "");
            ProgramOutcome moved = Reporting(s);
            // Ten times kReportedPointTolerance. Only offContract is asserted, not missed, because
            // ReportTolerance grows as the sines shrink and may still accept the moved point.
            moved.points.points[first].x += 1e-9 * s.scale;
            JudgeOutcome(c.values, s, moved, v);
            EXPECT_EQ(v.offContract, 1) << FamilyRowLabel(family, row);
            EXPECT_NE(v.problem, "");
            ++dropped;
        }
    // Keeps the test from passing idly: more than half of the cases must have had a good crossing
    // to drop and move.
    EXPECT_GT(dropped, cases / 2);
}

// In values, index 6 is the length that minorRatio scales to the spheroid's b, 7 to 9 are the axis
// u, 10 is the cone's angle in degrees, and 11 and 12 are ag and bg.
struct RefusalRow {
    const char* name;
    double values[13];
    Cause cause;
    RefusalTruth truth;
};

// Several rows bracket a limit from both sides. For the ray, 540 = 3·180 holds while 180 - 1e-6
// and 1e-14 do not; for the thin disc, bg/ag = 1.2e-12/6 = 2e-13 is refused rightly and 6e-12/6 =
// 1e-12 wrongly.
const RefusalRow kRefusalRows[] = {
    {"the worked example as out of the double range",
     {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5},
     Cause::Span,
     RefusalTruth::False},
    {"the worked example as clinging",
     {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5},
     Cause::Clinging,
     RefusalTruth::False},
    {"the worked example's cone as a ray",
     {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5},
     Cause::DegenerateAngle,
     RefusalTruth::False},
    {"the cone of 180 - 1e-6 degrees as a ray",
     {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 180 - 1e-6, 6, 5},
     Cause::DegenerateAngle,
     RefusalTruth::False},
    {"the cone of 540 degrees as a ray",
     {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 540, 6, 5},
     Cause::DegenerateAngle,
     RefusalTruth::True},
    {"a below half the focal distance",
     {2, 0, 7, 4, 0, 7, 1, 1, 0, -1, 180, 6, 5},
     Cause::SemiAxisTooShort,
     RefusalTruth::True},
    {"u = 0", {2, 0, 7, 4, 0, 7, 8, 0, 0, 0, 60, 6, 5}, Cause::ZeroAxis, RefusalTruth::True},
    {"bg = 0", {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 0}, Cause::ZeroSemiAxis, RefusalTruth::True},
    {"ag = 1e-300 of the size",
     {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 1e-300, 5},
     Cause::ZeroSemiAxis,
     RefusalTruth::True},
    {"lengths of 1e-312",
     {2e-312, 0, 7e-312, 4e-312, 0, 7e-312, 8e-312, 1, 0, -1, 60, 6e-312, 5e-312},
     Cause::Span,
     RefusalTruth::True},
    {"a circle touching the sphere from inside",
     {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 90, 2, 2},
     Cause::Clinging,
     RefusalTruth::True},
    {"a circle on the geoid",
     {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 90, 1, 0.5},
     Cause::Clinging,
     RefusalTruth::True},
    // Crossings that can't be told apart beside good ones: a refusal would lose the good ones.
    {"a touch beside two good crossings as clinging",
     {-0.8, 0.4, 0, -0.8, 0.4, 0, 1, 1, 0, 0, 36.86989764584402, 1, 0.5},
     Cause::Clinging,
     RefusalTruth::False},
    {"a cone of 1e-14 degrees as a ray",
     {1.5, 0, 0, 1.5, 0, 0, 0.5, 3, 0, 0, 1e-14, 2, 1},
     Cause::DegenerateAngle,
     RefusalTruth::False},
    {"a disc of bg/ag = 2e-13 as too small a semi-axis",
     {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 1.2e-12},
     Cause::ZeroSemiAxis,
     RefusalTruth::True},
    {"a disc of bg/ag = 1e-12 as too small a semi-axis",
     {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 6e-12},
     Cause::ZeroSemiAxis,
     RefusalTruth::False},
};

TEST(CrossingCheck, ARefusalIsJudgedByItsCause) {
    for (const RefusalRow& row : kRefusalRows) {
        OracleSection s;
        FindCrossings(row.values, s);
        CrossingVerdict v;
        JudgeOutcome(row.values, s, Refusing(row.cause), v);
        EXPECT_EQ(v.refusal, row.truth) << row.name;
        // A refusal that holds leaves no problem even when the case has good crossings, which then
        // count as refusedGood instead of missed.
        EXPECT_EQ(v.problem.empty(), row.truth == RefusalTruth::True) << row.name;
    }
}

}  // namespace

}  // namespace prunik::geometry
