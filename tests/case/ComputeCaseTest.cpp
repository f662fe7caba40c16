// ComputeCase, the one computation behind the interactive run and the batch: the cause of each
// refusal, whichever method meets it first, and the axis it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "case/Case.h"
#include "geometry/Intersection.h"
#include "geometry/Section.h"

namespace prunik::cases {

using namespace prunik::cases;
using namespace prunik::geometry;

namespace {

// F1, F2, a, u, fi, ag, bg of the worked example.
constexpr double kExample[13] = {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5};

struct Row {
    const char* what;
    double values[13];
    Cause cause;  // None: computed
};

// The worked example with variable (1 to 13) set to value.
Row ExampleWith(const char* what, int variable, double value, Cause cause) {
    Row row{what, {}, cause};
    std::copy(std::begin(kExample), std::end(kExample), row.values);
    row.values[variable - 1] = value;
    return row;
}

// ComputeCase refuses with the cause, whichever method meets it first, leaves u as it was then,
// and replaces it by its unit vector when it computes, by either method.
TEST(ComputeCase, RefusesWithItsCauseAndTouchesTheAxisOnlyWhenItComputes) {
    const Row rows[] = {
        ExampleWith("the worked example", 11, 60, Cause::None),
        ExampleWith("fi = 180: refused before the section", 11, 180, Cause::DegenerateAngle),
        ExampleWith("u within 1e-10 of the foci line: the fallback's nearly circular section", 10,
                    1e-11, Cause::None),
        ExampleWith("u along the foci line: a circle", 10, 0, Cause::None),
        ExampleWith("u 1e-9 off the foci line: the pencil refuses on its radicand", 10, 1e-9,
                    Cause::None),
        ExampleWith("ag = 0: refused after the section", 12, 0, Cause::ZeroSemiAxis),
        ExampleWith("a just above c", 7, 1.0000000001, Cause::None),
        ExampleWith("a flat geoid: the fallback computes", 13, 1e-8, Cause::None),
        ExampleWith("coincident foci: a sphere", 4, 2, Cause::None),
        {"a sphere of radius 0",
         {2, 0, 7, 2, 0, 7, 0, 1, 0, -1, 60, 6, 5},
         Cause::SemiAxisTooShort},
        {"the results beyond the double range",
         {0, 0, 0, 1e308, 0, 0, 1.7e308, 0, 1, 0, 60, 1.5e308, 1.5e308},
         Cause::OutOfRange},
        ExampleWith("fi = 5e-324: a cone narrower than a rounding, the ray it is", 11, 5e-324,
                    Cause::None),
        ExampleWith("fi = -360: a multiple of 180", 11, -360, Cause::DegenerateAngle),
        ExampleWith("bg/ag = 1.7e-13: a disc thinner than the shapes computed", 13, 1e-12,
                    Cause::ZeroSemiAxis),
        ExampleWith("bg/ag = 2e13: a needle thinner than the shapes computed", 13, 1.2e14,
                    Cause::ZeroSemiAxis),
        ExampleWith("bg/ag = 1e-12: the thinnest disc computed", 13, 6e-12, Cause::None),
        ExampleWith("u of length 1e-300: its direction alone counts", 8, 1e-300, Cause::None),
        {"u of length 1e-300 in every component",
         {2, 0, 7, 4, 0, 7, 8, 1e-300, 0, -1e-300, 60, 6, 5},
         Cause::None},
        {"a sphere of 1e-160 of the case: more than the doubles hold",
         {0, 0, 0, 0, 0, 0, 1e-160, 1, 0, 0, 60, 1, 1},
         Cause::Span},
        {"a great circle of the sphere that is the geoid: it lies on it all the way round",
         {0, 0, 0, 0, 0, 0, 5, 1, 2, 2, 90, 5, 5},
         Cause::Clinging},
        // The program's readers take finite numbers alone, and the library names a value that
        // is not finite before it computes: here ComputeCase is its own last guard.
        ExampleWith("fi not a number", 11, NAN, Cause::Span),
        {"finite values whose norm leaves the doubles",
         {1.7e308, 1.7e308, 0, 1.7e308, 1.6e308, 0, 1e308, 1, 0, 0, 60, 1e308, 1e308},
         Cause::Span},
        {"a needle whose a exceeds c by 2^-1240 of a: a spheroid still, 2e-186 of the case thin",
         {5.438674629420442e-320, 0, 7.0632744564452601e-304, 2.6704362979989525e-306,
          3.5072946300157024e-292, 3.2681798877449433e+69, 1.6340899438724717e+69, 0, 1, 1, 30, 6,
          5},
         Cause::Span},
        {"the same needle's near focus 7e-304 down its axis: a just below c",
         {5.438674629420442e-320, 0, -7.0632744564452601e-304, 2.6704362979989525e-306,
          3.5072946300157024e-292, 3.2681798877449433e+69, 1.6340899438724717e+69, 0, 1, 1, 30, 6,
          5},
         Cause::SemiAxisTooShort},
        {"a sphere's circle touching the geoid beside two crossings",
         {-0.8, 0.4, 0, -0.8, 0.4, 0, 1, 1, 0, 0, 36.86989764584402, 1, 0.5},
         Cause::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RunInputsRecord inputs;
        BindValues(row.values, inputs);
        const RunInputsRecord given = inputs;
        CaseResult result;
        ComputeCase(inputs, result);
        EXPECT_EQ(result.refusal, row.cause);
        if (row.cause != Cause::None) {
            EXPECT_EQ(result.status, row.cause == Cause::OutOfRange ? CaseStatus::OutOfRange
                                                                    : CaseStatus::InputsRefused);
            EXPECT_TRUE(inputs.u.x == given.u.x && inputs.u.y == given.u.y &&
                        inputs.u.z == given.u.z);
            EXPECT_FALSE(result.points.linesFound);
            continue;
        }
        EXPECT_EQ(result.status, CaseStatus::Computed);
        Vec4 unit = given.u;
        Normalize3(unit);
        EXPECT_TRUE(inputs.u.x == unit.x && inputs.u.y == unit.y && inputs.u.z == unit.z);
    }
}

// Where both methods compute a cone of a whole number of quarter turns, the pencil holds the cone
// of its rounded cosine and the fallback the exact plane: on an ordinary geoid the pencil's
// points stand beside the fallback's, though these place them a few 1e-12 of the case apart,
// and on a disc of 1e-12 whose mid-plane the section holds, where the pencil's tilt moves the
// rim's crossings by 1.2e-10 of the case, the fallback's exact plane stands.
TEST(ComputeCase, AtAQuarterTurnThePencilsPointsStandUnlessTheGeoidIsThin) {
    struct QuarterTurnRow {
        const char* what;
        double values[13];
        bool pencilStands;
    };
    const QuarterTurnRow rows[] = {
        {"fi = -270 on a geoid of bg/ag = 0.997, the fallback's points 1.4e-12 of the case off",
         {-18780.003812784013, -619893.96205317311, -8303.6248195113913, -18779.781574295215,
          -619893.33020880865, -8303.6003158188632, 335118.51552267582, 0.0028912976660555949,
          -0.0015538523282096106, 0.0013957501251351792, -270, 342122.85826374986,
          340975.78509590839},
         true},
        {"fi = 450 in the mid-plane of a disc of bg/ag = 1e-12",
         {-1757214.3024790853, -878574.70883443672, 0, -1757213.5975760662, -878574.25967281382, 0,
          417921.77196513012, 0, 0, 20.94373225166677, 450, 1707075.5323228925,
          1.7070755323228925e-06},
         false},
    };
    for (const QuarterTurnRow& row : rows) {
        SCOPED_TRACE(row.what);
        RunInputsRecord inputs;
        BindValues(row.values, inputs);
        CaseResult result;
        ComputeCase(inputs, result);
        ASSERT_EQ(result.status, CaseStatus::Computed);
        // The pencil's own points: the design's section and its intersection.
        RunInputsRecord given;
        BindValues(row.values, given);
        SectionEllipse E;
        ComputeSection(given.F1, given.F2, given.a, given.u, given.fi, E);
        ResultPoints pencil;
        IntersectWithGeoid(E, given.ag, given.bg, pencil);
        ASSERT_TRUE(pencil.linesFound && result.points.linesFound);
        bool same = true;
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(pencil.line[i].valid, result.points.line[i].valid);
            for (int j = 0; j < 2 && pencil.line[i].valid; ++j) {
                const Vec4 &P = pencil.line[i].point[j], &Q = result.points.line[i].point[j];
                same = same && P.x == Q.x && P.y == Q.y && P.z == Q.z;
                // The fallback's points lie in the disc's mid-plane, the plane of the cone.
                if (!row.pencilStands) {
                    EXPECT_EQ(Q.z, 0);
                }
            }
        }
        EXPECT_EQ(same, row.pencilStands);
    }
}

}  // namespace

}  // namespace prunik::cases
