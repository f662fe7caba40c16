// The number reader: the grammar of whole and real tokens, and reading token by
// token from the typed lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "console/ConsoleCrt.h"
#include "console/TestConsole.h"
#include "dialogue/NumberReading.h"

namespace {

TEST(NumberReading, WholeNumberTokens) {
    struct Case {
        const char* token;
        bool accepted;
        std::int32_t value;
    };
    const Case cases[] = {
        {"2", true, 2},
        {"+2", true, 2},
        {"-1", true, -1},
        {"007", true, 7},
        {"$3", true, 3},
        {"0x3", true, 3},
        {"0X1f", true, 31},
        {"x1F", true, 31},
        {"X10", true, 16},
        {"$7FFFFFFF", true, 2147483647},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$80000000", false, 0},
        {"99999999999999999999999", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"--5", false, 0},
        {"+-5", false, 0},
        {"-$5", false, 0},
        {"1.5", false, 0},
        {"1e3", false, 0},
        {"abc", false, 0},
        {"12a", false, 0},
        {"$G", false, 0},
        {"0x-5", false, 0},
    };
    for (const Case& row : cases) {
        std::int32_t number = 12345;
        bool accepted = ParseWholeNumber(row.token, number);
        EXPECT_EQ(accepted, row.accepted) << "token \"" << row.token << "\"";
        EXPECT_EQ(number, row.accepted ? row.value : 12345) << "token \"" << row.token << "\"";
    }
}

TEST(NumberReading, RealNumberTokens) {
    struct Case {
        const char* token;
        bool accepted;
        double value;
    };
    const double kSmallestSubnormal = std::numeric_limits<double>::denorm_min();
    const Case cases[] = {
        {"-0.5", true, -0.5},
        {"1e3", true, 1000.0},
        {".5", true, 0.5},
        {"5.", true, 5.0},
        {"+2.5", true, 2.5},
        {"7", true, 7.0},
        {"1E-2", true, 0.01},
        {"1e+2", true, 100.0},
        {"0.1", true, 0.1},
        // Halfway between two doubles: rounds to the even one.
        {"9007199254740993", true, 9007199254740992.0},
        {"1.7976931348623157e308", true, std::numeric_limits<double>::max()},
        {"4.9406564584124654e-324", true, kSmallestSubnormal},
        {"1e-400", true, 0.0},
        {"-1e-400", true, -0.0},
        {"0.0000001e-320", true, 0.0},
        {"1e999", false, 0},
        {"-1e999", false, 0},
        {"1000000e303", false, 0},
        {"1.8e308", false, 0},
        {"3,5", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"-infinity", false, 0},
        {"0x1p3", false, 0},
        {"$10", false, 0},
        {".", false, 0},
        {"-.", false, 0},
        {"e5", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"1.2.3", false, 0},
        {"++1", false, 0},
        {"1d5", false, 0},
        {"", false, 0},
    };
    for (const Case& row : cases) {
        double number = 42.0;
        bool accepted = ParseRealNumber(row.token, number);
        EXPECT_EQ(accepted, row.accepted) << "token \"" << row.token << "\"";
        double expected = row.accepted ? row.value : 42.0;
        // Bit for bit: the sign of a zero counts.
        EXPECT_EQ(std::memcmp(&number, &expected, sizeof number), 0)
            << "token \"" << row.token << "\" gave " << number;
    }
}

// One read in a sequence: whole or real, and what it should give.
struct Read {
    bool whole;
    double value;
    ReadStatus status;
};

void ExpectReads(const std::vector<std::string>& lines, const std::vector<Read>& reads) {
    TestConsoleReset(80, 25);
    for (const std::string& line : lines)
        TestConsoleType(line);
    InitConsole();
    int index = 0;
    for (const Read& read : reads) {
        double value = read.whole ? ReadWholeNumber() : ReadRealNumber();
        EXPECT_EQ(value, read.value) << "read " << index;
        EXPECT_EQ(LastReadStatus(), read.status) << "read " << index;
        ++index;
    }
}

constexpr bool kWhole = true, kReal = false;
constexpr ReadStatus kNumber = ReadStatus::Number, kNot = ReadStatus::NotANumber,
                     kEnded = ReadStatus::InputEnded;

TEST(NumberReading, TokensAreTakenOneAtATimeAcrossLines) {
    ExpectReads({"  1 7\t2.5", "", "   ",
                 "\x01\x1f"
                 "3"},
                {{kWhole, 1, kNumber},
                 {kWhole, 7, kNumber},
                 {kReal, 2.5, kNumber},
                 {kWhole, 3, kNumber},
                 {kWhole, 0, kEnded},
                 {kReal, 0, kEnded}});
}

TEST(NumberReading, ARejectedTokenIsConsumedAndTheRestStays) {
    ExpectReads(
        {"abc 4 3,5 -0.5"},
        {{kWhole, 0, kNot}, {kWhole, 4, kNumber}, {kReal, 0, kNot}, {kReal, -0.5, kNumber}});
}

TEST(NumberReading, LongTokensAreCutAtTheirLimit) {
    // 32 characters make one whole token; the 33rd starts the next one.
    ExpectReads({std::string(31, '0') + "12"}, {{kWhole, 1, kNumber}, {kWhole, 2, kNumber}});
    // 64 for a real token.
    ExpectReads({std::string(63, '0') + "45"}, {{kReal, 4, kNumber}, {kReal, 5, kNumber}});
}

TEST(NumberReading, TheEndOfInputGivesZeroEveryTime) {
    ExpectReads({}, {{kWhole, 0, kEnded}, {kReal, 0, kEnded}, {kWhole, 0, kEnded}});
}

}  // namespace
