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
#include "tests/dialogue/NumberGrammarTable.h"

namespace prunik::dialogue {

using namespace prunik::cases;
using namespace prunik::console;
using namespace prunik::dialogue;

namespace {

// Compares the bytes, because == treats -0.0 and 0.0 as equal and so couldn't tell whether "-0"
// kept its sign.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(NumberReading, WholeNumberTokens) {
    // 12345 is no value in the table, so finding it afterwards shows that a rejected token left
    // the output argument untouched.
    for (const WholeGrammarCase& row : kWholeGrammar) {
        std::int32_t number = 12345;
        bool accepted = ParseWholeNumber(row.token, number);
        EXPECT_EQ(accepted, row.accepted) << "token \"" << row.token << "\"";
        EXPECT_EQ(number, row.accepted ? row.value : 12345) << "token \"" << row.token << "\"";
    }
    std::int32_t number = 12345;
    EXPECT_FALSE(ParseWholeNumber("", number));
    EXPECT_EQ(number, 12345);
}

TEST(NumberReading, RealNumberTokens) {
    for (const RealGrammarCase& row : kRealGrammar) {
        // The same check as for whole numbers: 42.0 must survive a rejection, bit for bit.
        double number = 42.0;
        bool accepted = ParseRealNumber(row.token, number);
        EXPECT_EQ(accepted, row.accepted) << "token \"" << row.token << "\"";
        // Bit for bit: the sign of a zero counts.
        EXPECT_TRUE(SameBits(number, row.accepted ? row.value : 42.0))
            << "token \"" << row.token << "\" gave " << number;
    }
    // What the console reader never hands over as one token.
    for (const char* token : {"", "3,5", "1 2"}) {
        double number = 42.0;
        EXPECT_FALSE(ParseRealNumber(token, number)) << token;
        EXPECT_EQ(number, 42.0);
    }
}

// The table typed at the console, a token a line and all on one line, read as the dialog reads.
TEST(NumberReading, TheGrammarTableTypedAtTheConsole) {
    // The first pass types each token on its own line. The second joins them into one line, reals
    // followed by a blank and whole numbers by a tab, so both separators are covered.
    for (bool oneLine : {false, true}) {
        TestConsoleReset(80, 25);
        std::string all;
        for (const RealGrammarCase& row : kRealGrammar) {
            // A token over the limit would be cut in two, and each later read would then be
            // compared with the wrong row.
            ASSERT_LE(std::strlen(row.token), static_cast<std::size_t>(kRealTokenLength));
            if (oneLine)
                all += std::string(row.token) + " ";
            else
                TestConsoleType(row.token);
        }
        for (const WholeGrammarCase& row : kWholeGrammar) {
            ASSERT_LE(std::strlen(row.token), static_cast<std::size_t>(kWholeTokenLength));
            if (oneLine)
                all += std::string(row.token) + "\t";
            else
                TestConsoleType(row.token);
        }
        if (oneLine)
            TestConsoleType(all);
        InitConsole();
        for (const RealGrammarCase& row : kRealGrammar) {
            // Unlike ParseRealNumber, the reading function gives 0 for a rejected token, so only
            // the status tells "abc" from a typed "0". It is checked before the next read replaces
            // it.
            const double number = ReadRealNumber();
            EXPECT_EQ(LastReadStatus(), row.accepted ? ReadStatus::Number : ReadStatus::NotANumber)
                << row.token;
            EXPECT_EQ(LastToken(), row.token);
            EXPECT_TRUE(SameBits(number, row.accepted ? row.value : 0.0)) << row.token;
        }
        for (const WholeGrammarCase& row : kWholeGrammar) {
            const std::int32_t number = ReadWholeNumber();
            EXPECT_EQ(LastReadStatus(), row.accepted ? ReadStatus::Number : ReadStatus::NotANumber)
                << row.token;
            EXPECT_EQ(number, row.accepted ? row.value : 0) << row.token;
        }
        // One read beyond the tables must find the input ended, which shows that no token was
        // split or left over.
        ReadRealNumber();
        EXPECT_EQ(LastReadStatus(), ReadStatus::InputEnded);
    }
}

// One read in a sequence: whole or real, and what it should give.
struct Read {
    bool whole;
    // A double holds every 32-bit whole number exactly, so one field serves both kinds of read.
    double value;
    ReadStatus status;
};

// Types the lines, then makes the reads in order on one console, so each read starts where the one
// before stopped. Values are compared with ==, which ignores the sign of a zero.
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
    // The last literal is split because a hexadecimal escape takes every hex digit after it:
    // "\x1f3" would be one escape and the 3 would be lost.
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
    // "3,5" is rejected as one token: the read after it gives -0.5, not 5.
    ExpectReads(
        {"abc 4 3,5 -0.5"},
        {{kWhole, 0, kNot}, {kWhole, 4, kNumber}, {kReal, 0, kNot}, {kReal, -0.5, kNumber}});
}

// The last two digits show where the cut falls. A whole token cut one character earlier would give
// 0 and 12, and one cut later would give 12 and then the end of the input.
TEST(NumberReading, LongTokensAreCutAtTheirLimit) {
    // 32 characters make one whole token; the 33rd starts the next one.
    ExpectReads({std::string(31, '0') + "12"}, {{kWhole, 1, kNumber}, {kWhole, 2, kNumber}});
    // 64 for a real token.
    ExpectReads({std::string(63, '0') + "45"}, {{kReal, 4, kNumber}, {kReal, 5, kNumber}});
}

TEST(NumberReading, TheEndOfInputGivesZeroEveryTime) {
    // Both kinds of read are repeated after the end, so the ended state must persist and not
    // depend on which kind met it first.
    ExpectReads({}, {{kWhole, 0, kEnded}, {kReal, 0, kEnded}, {kWhole, 0, kEnded}});
}

}  // namespace

}  // namespace prunik::dialogue
