// The oracle itself, on answers worked out by hand: if it were wrong, the
// fuzzer would report the readers' agreement with it as correct.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/fuzz/NumberOracle.h"

namespace prunik::fuzz {

namespace {

// Each row puts one edge of the whole-number grammar or range to a single token. The largest
// accepted hexadecimal value is 2147483647, so $80000000 is refused and does not wrap to a
// negative number, while decimal reaches down to -2147483648. The two long refused rows overflow
// even 64 bits.
TEST(NumberOracle, WholeTokens) {
    struct Case {
        const char* token;
        bool accepted;
        std::int32_t value;
    };
    const Case cases[] = {
        {"2", true, 2},
        {"+2", true, 2},
        {"-0", true, 0},
        {"$3", true, 3},
        {"0x3", true, 3},
        {"0XaF", true, 175},
        {"x7fffffff", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"00000000000000000000000000000042", true, 42},
        {"2147483648", false, 0},
        {"$80000000", false, 0},
        {"$FFFFFFFFFFFFFFFFFFFF", false, 0},
        {"99999999999999999999", false, 0},
        {"-$1", false, 0},
        {"+0x1", false, 0},
        {"0x", false, 0},
        {"$", false, 0},
        {"0x0x1", false, 0},
        {"1.0", false, 0},
        {" 1", false, 0},
        {"1e2", false, 0},
        {"", false, 0},
    };
    for (const Case& row : cases) {
        // No row expects -7, so finding it afterwards proves that a refused token leaves the
        // output untouched. The 0 in the refused rows is a filler that is never compared.
        std::int32_t value = -7;
        EXPECT_EQ(OracleWholeToken(row.token, value), row.accepted) << row.token;
        EXPECT_EQ(value, row.accepted ? row.value : -7) << row.token;
    }
}

TEST(NumberOracle, RealTokens) {
    struct Case {
        const char* token;
        bool accepted;
        double value;
    };
    // The two ends of the positive double range, which the decimal rows near them must round to
    // exactly.
    const double kMax = std::numeric_limits<double>::max();
    const double kTiny = std::numeric_limits<double>::denorm_min();
    const Case cases[] = {
        {"-0.5", true, -0.5},
        {"1e3", true, 1000.0},
        {".5", true, 0.5},
        {"5.", true, 5.0},
        {"-0", true, -0.0},
        {"+.0e+0", true, 0.0},
        {"1e-400", true, 0.0},
        {"-1e-400", true, -0.0},
        {"1.7976931348623157e308", true, kMax},
        // Just above the largest double, but nearer to it than to the next
        // power of two: rounds down to it.
        {"1.7976931348623158e308", true, kMax},
        {"4.9406564584124654e-324", true, kTiny},
        // Halfway between 0 and the smallest subnormal: ties to the even zero.
        {"2.4703282292062327e-324", true, 0.0},
        {"2.4703282292062328e-324", true, kTiny},
        {"1.7976931348623159e308", false, 0},
        {"1e999", false, 0},
        {"3,5", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"0x1p0", false, 0},
        {".", false, 0},
        {"e1", false, 0},
        {"1e", false, 0},
        {"1.e", false, 0},
        {"1..2", false, 0},
        {"+-1", false, 0},
        {"", false, 0},
    };
    for (const Case& row : cases) {
        double value = 42.0;
        EXPECT_EQ(OracleRealToken(row.token, value), row.accepted) << row.token;
        const double expected = row.accepted ? row.value : 42.0;
        // The bytes are compared because == takes -0.0 and 0.0 for equal: -1e-400 has to give the
        // negative zero and 1e-400 the positive one. A refused token must leave all the bytes of
        // 42.0 in place.
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
            << row.token << " gave " << value;
    }
}

// A sequence of reads over typed bytes, each with what it should give.
struct Step {
    bool whole;
    OracleStatus status;
    // Holds the expected result of either kind, as a double represents every 32-bit whole number
    // exactly; 0 where the read finds no number.
    double value;
    int line;
};

// One input is carried through all the steps, so each read starts where the one before it stopped,
// and a read that takes too much or too little also upsets the steps after it.
void ExpectSteps(const std::string& bytes, const std::vector<Step>& steps) {
    OracleInput input = OracleInputFrom(bytes);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        OracleRead read = OracleNextRead(input, step.whole);
        EXPECT_EQ(read.status, step.status) << "read " << i;
        EXPECT_EQ(step.whole ? read.whole : read.real, step.value) << "read " << i;
        // A read that finds the end has no token and so no line; the 0 in those steps is not
        // compared.
        if (step.status != OracleStatus::InputEnded) {
            EXPECT_EQ(read.line, step.line) << "read " << i;
        }
    }
}

constexpr bool kWhole = true, kReal = false;
constexpr OracleStatus kNumber = OracleStatus::Number, kNot = OracleStatus::NotANumber,
                       kEnded = OracleStatus::InputEnded;

// The third line opens with a blank and the bytes 1 and 31, all of them separators. Its literal is
// split before the 3 because a hexadecimal escape would otherwise take that digit in.
TEST(NumberOracle, TokensRunBetweenBytesUpToTheBlank) {
    ExpectSteps(
        "  1 7\t2.5\n\n \x01\x1f"
        "3\x7f 4\xff",
        {{kWhole, kNumber, 1, 1},
         {kWhole, kNumber, 7, 1},
         {kReal, kNumber, 2.5, 1},
         {kWhole, kNot, 0, 3},  // 3 and DEL make one token
         {kWhole, kNot, 0, 3},  // and so do 4 and the byte 255
         {kWhole, kEnded, 0, 0},
         {kReal, kEnded, 0, 0}});
}

// The first line has 33 digits: a whole read stops after 32, giving 1, and the 2 left over is a
// token of its own. The second has 65: a real read stops after 64, giving 4, and leaves the 5 to a
// whole read.
TEST(NumberOracle, LongRunsAreCutIntoTokens) {
    ExpectSteps(std::string(31, '0') + "12\n" + std::string(63, '0') + "45",
                {{kWhole, kNumber, 1, 1},
                 {kWhole, kNumber, 2, 1},
                 {kReal, kNumber, 4, 2},
                 {kWhole, kNumber, 5, 2},
                 {kWhole, kEnded, 0, 0}});
}

// Empty input splits into no lines at all, whereas the second input makes three lines holding
// nothing but separators, which one read must skip to find the end.
TEST(NumberOracle, NoBytesMeanTheEndAtOnce) {
    ExpectSteps("", {{kReal, kEnded, 0, 0}, {kWhole, kEnded, 0, 0}});
    ExpectSteps("\n \n\t", {{kWhole, kEnded, 0, 0}});
}

}  // namespace

}  // namespace prunik::fuzz
