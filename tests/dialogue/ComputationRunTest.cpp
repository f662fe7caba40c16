// The computation run from the main menu's choice 2: the end-to-end results,
// the incomplete table, and the inputs that the run refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "console/TestConsole.h"
#include "dialogue/ComputationRun.h"
#include "dialogue/InputDialog.h"
#include "dialogue/ResultsScreen.h"
#include "tests/dialogue/SessionFixture.h"

namespace prunik::dialogue {

using namespace prunik::cases;
using namespace prunik::console;
using namespace prunik::dialogue;

namespace {

constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();

// F1, F2, a, u, fi, ag, bg of the worked example.
constexpr double kExample[13] = {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5};

std::vector<std::string> Then(std::vector<std::string> lines,
                              std::initializer_list<std::string> more) {
    lines.insert(lines.end(), more);
    return lines;
}

// What the run wrote: everything after the main menu's last prompt.
std::string RunOutput() {
    const std::string& output = TestConsoleOutput();
    return output.substr(output.rfind("Zvolena moznost:") + 16);
}

// Whether the run wrote no number that is not finite, in the form the results screen would give
// it.
testing::AssertionResult ShowsNoNonFiniteNumber() {
    const std::string& output = TestConsoleOutput();
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        const std::string shown = FormatReal(bad);
        if (shown.empty())
            return testing::AssertionFailure() << "FormatReal(" << bad << ") is empty";
        if (output.find(shown) != std::string::npos)
            return testing::AssertionFailure() << "the output shows " << shown;
    }
    return testing::AssertionSuccess();
}

TEST(ComputationRun, TheWorkedExampleDigitForDigit) {
    SessionEnd end = RunSession(Then(EnterValues(kExample), {"2"}));
    ASSERT_TRUE(end.waiting);
    const std::string expected = ReadFixture("results_end_to_end.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(RunOutput(), expected);
    // Line 1 misses the circle: the points are P(2,1) and P(2,2).
    EXPECT_NE(expected.find("      P(2,1)=[ 1.90128100039314E+0000,-5.45834381838812E+0000,"),
              std::string::npos);

    ExpectedScreen screen;
    screen.Put(1, 1, std::string(80, ' ')).Put(30, 3, expected.substr(80));
    ExpectScreen(screen);

    // The closing read ends the program with exit code 0.
    end = RunSession(Then(EnterValues(kExample), {"2", "0"}), ScriptEnd::EndOfInput);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0);
}

// The worked example at cone angles where the platforms' own extended cosine and sine once gave
// different last digits: the correctly rounded ones give the reference model's.
TEST(ComputationRun, TheWorkedExampleAtOtherAnglesDigitForDigit) {
    struct Row {
        double fi;
        const char* fixture;
    };
    const Row rows[] = {{41.1496, "results_fi_41_1496.txt"}, {33.3928, "results_fi_33_3928.txt"}};
    for (const Row& row : rows) {
        double values[13];
        std::copy(std::begin(kExample), std::end(kExample), values);
        values[10] = row.fi;
        ASSERT_TRUE(RunSession(Then(EnterValues(values), {"2"})).waiting) << row.fi;
        const std::string expected = ReadFixture(row.fixture);
        ASSERT_FALSE(expected.empty()) << row.fixture;
        EXPECT_EQ(RunOutput(), expected) << "fi = " << row.fi;
    }
}

TEST(ComputationRun, FourPointsDigitForDigit) {
    const double values[13] = {0, 1, -1, -1, 1, 3, 5, -1, 2, -1, 120, 3, 6};
    ASSERT_TRUE(RunSession(Then(EnterValues(values), {"2"})).waiting);
    EXPECT_EQ(RunOutput(), ReadFixture("results_four_points.txt"));
}

TEST(ComputationRun, WithoutAPairOfLinesOnlyTheControlHeadingIsShown) {
    struct Case {
        const char* what;
        double values[13];
    };
    const Case cases[] = {
        // A geoid far larger than the section: the sign test fails on the solver's own root.
        {"the worked example on a large geoid", {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 1000, 1000}},
        // A small section just outside the unit sphere: the solver's root is crude and is
        // polished; its member is a complex-conjugate pair. Another root's member is a real pair
        // that misses the unit circle, and it must not bring the results' heading.
        {"a small section just outside the sphere",
         {1.01, 0, 0, 1.01, 0.0004, 0.0003, 0.002, 0, 1, 1, 60, 1, 1}},
    };
    const std::string blank(80, ' ');
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(RunSession(Then(EnterValues(row.values), {"2"})).waiting);
        EXPECT_EQ(RunOutput(),
                  blank + "                K o n t r o l n i    u d a j e: \n" + blank);
        ExpectedScreen screen;
        screen.Put(1, 1, blank + "                K o n t r o l n i    u d a j e: \n" + blank);
        ExpectScreen(screen);
    }
}

TEST(ComputationRun, AnIncompleteTableNamesTheFirstMissingVariableAndKeepsTheValues) {
    struct Case {
        std::vector<int> unset;
        const char* message;
    };
    const Case cases[] = {
        {{7}, " 7. anema prirazenu hodnotu."},
        {{3, 9}, " 3. F1[3]nema prirazenu hodnotu."},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, " 1. F1[1]nema prirazenu hodnotu."},
    };
    for (const Case& row : cases) {
        double values[13];
        std::copy(std::begin(kExample), std::end(kExample), values);
        for (int k : row.unset)
            values[k - 1] = kUnset;
        SCOPED_TRACE(row.message);
        // The message stays, at the cursor below the menu's entry.
        ASSERT_TRUE(RunSession(Then(EnterValues(values), {"2"})).waiting);
        ExpectedScreen screen = MainMenuScreen();
        screen.Put(60, 20, "2\n").Write(row.message);
        ExpectScreen(screen);
        // One entry brings the main menu back, with every value kept.
        ASSERT_TRUE(RunSession(Then(EnterValues(values), {"2", "x"})).waiting);
        ExpectedScreen menu = MainMenuScreen();
        menu.cursorColumn = 60;
        menu.cursorRow = 20;
        ExpectScreen(menu);
        for (int k = 1; k <= 13; ++k) {
            bool set = !std::isnan(values[k - 1]);
            EXPECT_EQ(VariableTable.assigned[k], set) << k;
            if (set) {
                EXPECT_EQ(VariableTable.value[k], values[k - 1]) << k;
            }
        }
    }
}

TEST(ComputationRun, AMissingValueEnteredAfterTheMessageLetsTheRunCompute) {
    double values[13];
    std::copy(std::begin(kExample), std::end(kExample), values);
    values[6] = kUnset;
    ASSERT_TRUE(
        RunSession(Then(EnterValues(values), {"2", "0", "1", "1", "7", "8", "2", "2"})).waiting);
    EXPECT_EQ(RunOutput(), ReadFixture("results_end_to_end.txt"));
}

TEST(ComputationRun, InputsThatBreakANeedAreRefusedWithTheirMessage) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> changes;  // variables (1 to 13) set in the example
        std::string_view message;                     // empty: the run computes
    };
    // Around each need, a value that breaks it and one just inside it. The
    // foci of the example lie on the x axis, 1 apart from their centre.
    const Case cases[] = {
        {"a = c", {{7, 1}}, kSemiAxisTooShortMessage},
        {"a < c", {{7, 0.5}}, kSemiAxisTooShortMessage},
        {"a just above c", {{7, 1.0000000001}}, {}},
        {"u = 0", {{8, 0}, {10, 0}}, kZeroAxisMessage},
        {"u along the foci: the section is a circle", {{10, 0}}, {}},
        {"u within 1e-10 of the foci line", {{10, 1e-11}}, {}},
        {"u 1e-9 off the foci line: a radicand the pencil rounds to 0, the fallback computes",
         {{10, 1e-9}},
         {}},
        {"u just off the foci line", {{10, 1e-7}}, {}},
        {"fi = 0", {{11, 0}}, kDegenerateAngleMessage},
        {"fi = 180", {{11, 180}}, kDegenerateAngleMessage},
        {"fi = -360", {{11, -360}}, kDegenerateAngleMessage},
        {"fi = 179.999", {{11, 179.999}}, {}},
        {"ag = 0", {{12, 0}}, kZeroSemiAxisMessage},
        {"bg = 0", {{13, 0}}, kZeroSemiAxisMessage},
        {"ag below 2^-900 of the case's size", {{12, 1e-280}}, kZeroSemiAxisMessage},
        {"ag and bg too small for the pencil's quadric, computed by the fallback",
         {{12, 1e-200}, {13, 1e-200}},
         {}},
        {"ag below 2^-40 of bg: a needle thinner than the shapes computed",
         {{12, 4e-12}},
         kZeroSemiAxisMessage},
        {"ag just above 1e-12 of bg", {{12, 5.1e-12}}, {}},
        {"ag small but fine", {{12, 1e-3}}, {}},
        {"a squared beyond the range, computed scaled", {{7, 2e154}}, {}},
        {"a squared just within it", {{7, 1.3e154}}, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        double values[13];
        std::copy(std::begin(kExample), std::end(kExample), values);
        for (const auto& [variable, value] : row.changes)
            values[variable - 1] = value;
        ASSERT_TRUE(RunSession(Then(EnterValues(values), {"2"})).waiting);
        EXPECT_TRUE(ShowsNoNonFiniteNumber());
        if (row.message.empty()) {
            // Past the checks: the screen was cleared for the results.
            EXPECT_NE(TestConsoleRowText(20).substr(43, 16), "Zvolena moznost:");
            EXPECT_EQ(RunOutput().find("Zvolena"), std::string::npos);
            continue;
        }
        ExpectedScreen screen = MainMenuScreen();
        screen.Put(60, 20, "2\n").Write(row.message);
        ExpectScreen(screen);
        // Nothing was computed: one entry, and the main menu is back with the values kept.
        ASSERT_TRUE(RunSession(Then(EnterValues(values), {"2", "0"})).waiting);
        EXPECT_EQ(TestConsoleRowText(20).substr(43, 16), "Zvolena moznost:");
        EXPECT_EQ(TestConsoleCursorRow(), 20);
        for (int k = 1; k <= 13; ++k)
            EXPECT_EQ(VariableTable.value[k], values[k - 1]) << "variable " << k;
    }
}

// Results beyond the double range are refused like any other case that can't be computed: the
// message at the cursor, one entry, and the main menu again with the values kept.
TEST(ComputationRun, ResultsBeyondTheDoubleRangeGoBackToTheMenu) {
    const double values[13] = {0, 0, 0, 1e308, 0, 0, 1.7e308, 0, 1, 0, 60, 1.5e308, 1.5e308};
    ASSERT_TRUE(RunSession(Then(EnterValues(values), {"2"})).waiting);
    EXPECT_TRUE(ShowsNoNonFiniteNumber());
    ExpectedScreen screen = MainMenuScreen();
    screen.Put(60, 20, "2\n").Write(kOutOfRangeMessage);
    ExpectScreen(screen);
    ASSERT_TRUE(RunSession(Then(EnterValues(values), {"2", "0"})).waiting);
    EXPECT_EQ(TestConsoleRowText(20).substr(43, 16), "Zvolena moznost:");
    EXPECT_EQ(VariableTable.value[7], 1.7e308);
}

}  // namespace

}  // namespace prunik::dialogue
