// The control values of a point, their layout over the reported points, and the finiteness check
// that the run's out-of-range refusal rests on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "elementary/Extended.h"
#include "geometry/ControlData.h"

namespace prunik::geometry {

using namespace prunik;
using namespace prunik::geometry;

namespace {

// F1 at the origin, F2 = (0, 0, 4), u along z with the length 2 (divided out), and the geoid
// with ag = 1, bg = 2: every value below is exact or one rounding of a square root.
const Vec4 kF1{.w = 1, .x = 0, .y = 0, .z = 0}, kF2{1, 0, 0, 4}, kAxis{0, 0, 0, 2};
constexpr double kAg = 1, kBg = 2;

TEST(ControlValues, KnownPoints) {
    struct Case {
        Vec4 P;
        ControlValues expected;
    };
    const double root17 = std::sqrt(17.0);
    const Case cases[] = {
        {{1, 0, 0, 2}, {2, 2, 4, 0, 0}},
        {{1, 1, 0, 0}, {1, root17, 1 + root17, 90, 0}},
        {{1, 0, -1, 0}, {1, root17, 1 + root17, 90, 0}},
        {{1, 0, 0, -2}, {2, 6, 8, 180, 0}},
        // Off the geoid: 1/1 + 0 + 16/4 − 1 = 4; the angle of (1, 0, 4) is atan(1/4).
        {{1, 1, 0, 4}, {std::sqrt(17.0), 1, 1 + root17, 14.036243467926479, 4}},
    };
    for (const Case& row : cases) {
        ControlValues values{};
        ComputeControlValues(row.P, kF1, kF2, kAxis, kAg, kBg, values);
        SCOPED_TRACE(testing::Message()
                     << "P = (" << row.P.x << ", " << row.P.y << ", " << row.P.z << ")");
        EXPECT_EQ(values.PF1, row.expected.PF1);
        EXPECT_EQ(values.PF2, row.expected.PF2);
        EXPECT_EQ(values.sum, row.expected.sum);
        EXPECT_NEAR(values.angle, row.expected.angle, 1e-13);
        EXPECT_EQ(values.residual, row.expected.residual);
    }
}

TEST(ControlValues, ACosineRoundedBeyondOneGivesTheAngleZeroOr180) {
    // Points along the unit axis (1, 1, 1)/√3 as doubles: in extended
    // arithmetic their cosines can come out a hair beyond ±1.
    const double third = 1 / std::sqrt(3.0);
    const Vec4 axis{.w = 0, .x = third, .y = third, .z = third};
    int beyond = 0;
    for (int step = 1; step <= 200; ++step) {
        for (double side : {1.0, -1.0}) {
            const double t = side * step * 0.37;
            const Vec4 P{.w = 1, .x = t, .y = t, .z = t};
            // The cosine as the control data form it, before any clamp.
            Vec4 fromApex{.w = 0, .x = t, .y = t, .z = t};
            double dot = 0, apexDistance = 0, axisLength = 0;
            Dot3(fromApex, axis, dot);
            Norm3(fromApex, apexDistance);
            Norm3(axis, axisLength);
            double cosine = static_cast<double>(dot / (Extended(apexDistance) * axisLength));
            if (std::fabs(cosine) > 1.0)
                ++beyond;
            ControlValues values{};
            ComputeControlValues(P, Vec4{.w = 1, .x = 0, .y = 0, .z = 0},
                                 Vec4{.w = 1, .x = 1, .y = 0, .z = 0}, axis, 1, 1, values);
            ASSERT_EQ(values.angle, side > 0 ? 0.0 : 180.0) << "t = " << t;
        }
    }
    // The table reaches the rounding it guards against.
    EXPECT_GT(beyond, 0);
}

ResultPoints TwoLines() {
    ResultPoints points{};
    points.linesFound = true;
    points.line[0].valid = true;
    points.line[0].point[0] = Vec4{.w = 1, .x = 0, .y = 0, .z = 2};
    points.line[0].point[1] = Vec4{.w = 1, .x = 1, .y = 0, .z = 0};
    points.line[1].valid = true;
    points.line[1].point[0] = Vec4{.w = 1, .x = 0, .y = -1, .z = 0};
    points.line[1].point[1] = Vec4{.w = 1, .x = 0, .y = 0, .z = -2};
    return points;
}

TEST(ControlData, EachReportedPointInItsPlaceAndNothingElse) {
    struct Case {
        const char* name;
        bool linesFound, valid1, valid2;
    };
    const Case cases[] = {
        {"both lines", true, true, true},   {"line 2 only", true, false, true},
        {"line 1 only", true, true, false}, {"no valid line", true, false, false},
        {"no lines", false, true, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ResultPoints points = TwoLines();
        points.linesFound = row.linesFound;
        points.line[0].valid = row.valid1;
        points.line[1].valid = row.valid2;
        ControlData data;
        // Whatever the record held before is replaced.
        for (auto& line : data.point)
            for (ControlValues& values : line)
                values = ControlValues{7, 7, 7, 7, 7};
        ComputeControlData(points, kF1, kF2, kAxis, kAg, kBg, data);
        const bool valid[2] = {row.valid1, row.valid2};
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                ControlValues expected{};
                if (row.linesFound && valid[i])
                    ComputeControlValues(points.line[i].point[j], kF1, kF2, kAxis, kAg, kBg,
                                         expected);
                const ControlValues& got = data.point[i][j];
                EXPECT_EQ(got.PF1, expected.PF1) << i << j;
                EXPECT_EQ(got.PF2, expected.PF2) << i << j;
                EXPECT_EQ(got.sum, expected.sum) << i << j;
                EXPECT_EQ(got.angle, expected.angle) << i << j;
                EXPECT_EQ(got.residual, expected.residual) << i << j;
            }
        }
        // The reported points' values are not all zero, so the comparison says something.
        if (row.linesFound && row.valid1) {
            EXPECT_EQ(data.point[0][0].sum, 4);
        }
    }
}

TEST(ControlData, FiniteOnlyWhenEveryShownNumberIs) {
    constexpr double kHuge = 1e300, kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        int line, j;      // the point changed
        Vec4 P;           // its new place
        bool validLine;   // its line's valid flag
        bool linesFound;  // the record's flag
        bool finite;
    };
    const Case cases[] = {
        {"all on the geoid", 0, 0, {1, 0, 0, 2}, true, true, true},
        {"a coordinate beyond the range", 1, 1, {1, 0, 0, kInf}, true, true, false},
        {"a distance beyond the range", 0, 1, {1, kHuge, kHuge, 0}, true, true, false},
        {"a residual beyond the range", 1, 0, {1, 0, 1e200, 0}, true, true, false},
        {"a NaN on a line not reported", 1, 0, {1, NAN, 0, 0}, false, true, true},
        {"a NaN without lines", 0, 0, {1, NAN, 0, 0}, true, false, true},
    };
    for (const Case& row : cases) {
        ResultPoints points = TwoLines();
        points.linesFound = row.linesFound;
        points.line[row.line].valid = row.validLine;
        points.line[row.line].point[row.j] = row.P;
        ControlData data;
        ComputeControlData(points, kF1, kF2, kAxis, kAg, kBg, data);
        EXPECT_EQ(ControlDataAreFinite(points, data), row.finite) << row.name;
    }
}

}  // namespace

}  // namespace prunik::geometry
