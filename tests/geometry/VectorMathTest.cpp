// Vector and matrix primitives: the listed edge cases, aliasing of outputs with inputs.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/VectorMath.h"
#include "tests/geometry/GeometryTestSupport.h"

namespace prunik::geometry {

using namespace prunik::geometry;

namespace {

// Takes the elements in row-major order, so a call reads like the written matrix and element (i,
// j) lands in e[3·i + j].
Mat3 Rows(double a00, double a01, double a02, double a10, double a11, double a12, double a20,
          double a21, double a22) {
    return Mat3{{a00, a01, a02, a10, a11, a12, a20, a21, a22}};
}

// Compares with no tolerance and reports the first mismatch: n = 5 is element (1, 2). A NaN fails,
// while −0 equals 0.
testing::AssertionResult Mat3Equal(const Mat3& actual, const Mat3& expected) {
    for (int n = 0; n < 9; ++n) {
        if (actual.e[n] != expected.e[n]) {
            return testing::AssertionFailure() << "element (" << n / 3 << ", " << n % 3 << ") is "
                                               << actual.e[n] << ", expected " << expected.e[n];
        }
    }
    return testing::AssertionSuccess();
}

TEST(Combine, CarriesWLikeTheOtherComponents) {
    const Vec4 A = Point(1, 2, 3);
    const Vec4 B = Point(5, -6, 7);
    struct Row {
        const char* name;
        double s, t;
        Vec4 expected;
    };
    // The weights act on w too: 1·1 − 1·1 = 0 turns two points into a direction, and 0.5 + 0.5 = 1
    // keeps the midpoint a point.
    const Row rows[] = {
        {"difference of points is a direction", 1, -1, Direction(-4, 8, -4)},
        {"midpoint of points is a point", 0.5, 0.5, Point(3, -2, 5)},
        {"second vector unchanged", 0, 1, B},
        {"first coefficient multiplies the first vector", 2, 0,
         Vec4{.w = 2, .x = 2, .y = 4, .z = 6}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Vec4 R;
        Combine(A, B, row.s, row.t, R);
        EXPECT_TRUE(Vec4Equal(R, row.expected));
    }
}

TEST(Combine, OutputMayBeAnInput) {
    Vec4 A = Point(1, 2, 3);
    const Vec4 B = Direction(1, 1, 1);
    Combine(A, B, 1, 2, A);
    EXPECT_TRUE(Vec4Equal(A, Point(3, 4, 5)));
    Vec4 C = Direction(1, 1, 1);
    // Here the output is the second input: w = −1 + 3·0 = −1, and x = −1 + 3·1 = 2.
    Combine(Point(1, 2, 3), C, -1, 3, C);
    EXPECT_TRUE(Vec4Equal(C, Vec4{.w = -1, .x = 2, .y = 1, .z = 0}));
}

TEST(Cross3, IsRightHandedAndIgnoresW) {
    struct Row {
        Vec4 A, B, expected;
    };
    // The inputs' w differ between rows, yet w is 0 in each result. The last row is (2·6 − 3·5,
    // 3·4 − 1·6, 1·5 − 2·4).
    const Row rows[] = {
        {Vec4{.w = 1, .x = 1, .y = 0, .z = 0}, Vec4{.w = 1, .x = 0, .y = 1, .z = 0},
         Vec4{.w = 0, .x = 0, .y = 0, .z = 1}},
        {Direction(0, 1, 0), Direction(0, 0, 1), Direction(1, 0, 0)},
        {Direction(0, 0, 1), Direction(1, 0, 0), Direction(0, 1, 0)},
        {Point(1, 2, 3), Point(4, 5, 6), Direction(-3, 6, -3)},
    };
    for (const Row& row : rows) {
        Vec4 R;
        Cross3(row.A, row.B, R);
        EXPECT_TRUE(Vec4Equal(R, row.expected));
    }
    // In place, in either position.
    Vec4 A = Point(1, 2, 3);
    // Each component needs the other two of both inputs, so they must be read before any is
    // overwritten: with x already −3, y would come out as 3·4 + 3·6 = 30, not 6.
    Cross3(A, Point(4, 5, 6), A);
    EXPECT_TRUE(Vec4Equal(A, Direction(-3, 6, -3)));
    Vec4 B = Point(4, 5, 6);
    Cross3(Point(1, 2, 3), B, B);
    EXPECT_TRUE(Vec4Equal(B, Direction(-3, 6, -3)));
}

TEST(Normalize3, DividesByTheLengthAndMakesADirection) {
    // The length is 5, from x and z alone; w = 1 must not enter it and must end as 0.
    Vec4 V{.w = 1, .x = 3, .y = 0, .z = 4};
    Normalize3(V);
    EXPECT_TRUE(Vec4Equal(V, Direction(0.6, 0, 0.8)));
    Vec4 U = Direction(0, -2, 0);
    Normalize3(U);
    EXPECT_TRUE(Vec4Equal(U, Direction(0, -1, 0)));
}

TEST(LengthAndDistance, IgnoreW) {
    // No distance is negative, so −1 would show an output left unset.
    double d = -1;
    Distance3(Vec4{.w = 1, .x = 0, .y = 0, .z = 0}, Vec4{.w = 0, .x = 3, .y = 4, .z = 0}, d);
    EXPECT_EQ(d, 5);
    Distance3(Point(1, 2, 3), Point(1, 2, 3), d);
    EXPECT_EQ(d, 0);
    double n = -1;
    Norm3(Vec4{.w = 1, .x = 3, .y = 0, .z = 4}, n);
    EXPECT_EQ(n, 5);
    double dot = 0;
    // 4 − 10 + 18 = 12; counting w would add 7·(−9) = −63.
    Dot3(Vec4{.w = 7, .x = 1, .y = 2, .z = 3}, Vec4{.w = -9, .x = 4, .y = -5, .z = 6}, dot);
    EXPECT_EQ(dot, 12);
}

// A vector of any length has the unit vector of its direction: no square leaves the double range,
// however small or large its components; a zero vector stays zero.
TEST(UnitVector, OfAnyLength) {
    // The nonzero pairs are in the ratio 3 to 4. At 2^998 a plain square would overflow, at 2^-997
    // it would vanish to 0, and 5e-324 is the smallest positive double. The second row also has w
    // = 1, which must become 0.
    const struct {
        Vec4 V;
        Vec4 unit;
    } rows[] = {
        {{0, 3, 0, -4}, {0, 0.6, 0, -0.8}},
        {{1, 0x1.8p+997, 0, -0x1p+998}, {0, 0.6, 0, -0.8}},
        {{0, 0x1.8p-998, 0, -0x1p-997}, {0, 0.6, 0, -0.8}},
        {{0, 0, 5e-324, 0}, {0, 0, 1, 0}},
        {{0, -0x1.8p+1022, 0x1p+1023, 0}, {0, -0.6, 0.8, 0}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.V.x << " " << row.V.y << " " << row.V.z);
        // Filled with 9s so that a component left unwritten shows, above all for the zero vector,
        // whose result must be written as zeros.
        Vec4 R{.w = 9, .x = 9, .y = 9, .z = 9};
        UnitVector(row.V, R);
        EXPECT_TRUE(Vec4Equal(R, row.unit));
    }
}

TEST(Adjugate3, IsTheTransposedCofactorMatrix) {
    struct Row {
        const char* name;
        Mat3 M, expected;
    };
    // In the first row, element (0, 1) is the cofactor of (1, 0), −(2·0 − 3·6) = 18; without the
    // transpose it would be 20. In a rank 1 matrix each 2×2 minor vanishes, so the adjugate is 0.
    const Row rows[] = {
        {"general", Rows(1, 2, 3, 0, 1, 4, 5, 6, 0), Rows(-24, 18, 5, 20, -15, -4, -5, 4, 1)},
        {"transpose visible", Rows(1, 2, 0, 0, 1, 0, 0, 0, 1), Rows(1, -2, 0, 0, 1, 0, 0, 0, 1)},
        {"diagonal", Rows(2, 0, 0, 0, 3, 0, 0, 0, 4), Rows(12, 0, 0, 0, 8, 0, 0, 0, 6)},
        {"rank 1 has adjugate 0", Rows(1, 2, 3, 2, 4, 6, 3, 6, 9), Rows(0, 0, 0, 0, 0, 0, 0, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mat3 R;
        Adjugate3(row.M, R);
        EXPECT_TRUE(Mat3Equal(R, row.expected));
        Mat3 same = row.M;
        // Each cofactor draws on four elements of the input, so writing results over the matrix
        // before they are all formed would spoil later ones.
        Adjugate3(same, same);
        EXPECT_TRUE(Mat3Equal(same, row.expected)) << "in place";
    }
}

TEST(ArgMaxAbs3, FirstLargestMagnitudeWins) {
    struct Row {
        double a0, a1, a2;
        int expected;
    };
    // Ties go to the lowest index, as −3 before 3 does, and all zeros give 0. Even 1e-300 beats a
    // zero of either sign.
    const Row rows[] = {
        {1, -3, 3, 1}, {2, 2, 2, 0},  {0, 0, 0, 0},    {-0.0, 0, -1e-300, 2},
        {1, 2, -3, 2}, {-4, 2, 3, 0}, {1, 1, -1.5, 2},
    };
    for (const Row& row : rows) {
        // −1 is no valid index, so a call that never sets k fails even where 0 is expected.
        int k = -1;
        ArgMaxAbs3(row.a0, row.a1, row.a2, k);
        EXPECT_EQ(k, row.expected) << row.a0 << ", " << row.a1 << ", " << row.a2;
    }
}

TEST(ArgMaxAbsMat3, FirstLargestInRowMajorOrder) {
    struct Row {
        const char* name;
        Mat3 M;
        int row, col;
    };
    // The ties tell the scan order apart: going down the columns would meet −5 at (2, 0) before 5
    // at (0, 2), and 7 at (2, 0) before −7 at (1, 1).
    const Row rows[] = {
        {"5 at (0, 2) before -5 at (2, 0)", Rows(1, 2, 5, 0, -4, 3, -5, 0, 1), 0, 2},
        {"zero matrix", Rows(0, 0, 0, 0, 0, 0, 0, 0, 0), 0, 0},
        {"-7 at (1, 1) before 7 at (2, 0)", Rows(1, 0, 0, 0, -7, 7, 7, 0, 0), 1, 1},
        {"a row's maximum is not the first entry", Rows(1, 1, 1, 2, 3, 1, 0, 3, 0), 1, 1},
        {"last element", Rows(1, 0, 0, 0, 1, 0, 0, 0, -2), 2, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int r = -1;
        int c = -1;
        ArgMaxAbsMat3(row.M, r, c);
        EXPECT_EQ(r, row.row);
        EXPECT_EQ(c, row.col);
    }
}

TEST(OtherAxes, AreTheNextTwoCyclically) {
    // The order matters as well as the pair: i = 1 gives (2, 0), not (0, 2), so (i, j, k) stays an
    // even permutation of the axes and cross products keep their sign.
    const int expected[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
        int j = -1;
        int k = -1;
        OtherAxes(i, j, k);
        EXPECT_EQ(j, expected[i][0]) << "i = " << i;
        EXPECT_EQ(k, expected[i][1]) << "i = " << i;
    }
}

}  // namespace

}  // namespace prunik::geometry
