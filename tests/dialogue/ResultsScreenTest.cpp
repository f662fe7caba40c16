// The real-number text form and the layout of the results screen, on the test
// console.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "console/ConsoleCrt.h"
#include "console/TestConsole.h"
#include "dialogue/ResultsScreen.h"
#include "tests/dialogue/SessionFixture.h"

namespace prunik::dialogue {

using namespace prunik::console;
using namespace prunik::dialogue;
using namespace prunik::geometry;

namespace {

// The text is always 23 characters: a sign place, one digit, the point, 14 decimals, E, the
// exponent's sign and four exponent digits. Positive values have a space in the sign place, so
// columns line up with negative ones.
TEST(FormatReal, LaysOutFifteenCorrectlyRoundedDigits) {
    struct Case {
        double value;
        const char* text;
    };
    // Negative zero keeps its minus, which a comparison with zero would miss, as -0.0 < 0 is
    // false. 123456789012345678 is cut after its 15th digit, 5, and the 678 that follows rounds it
    // up to 6. The largest, smallest normal and smallest denormal doubles cover both ends of the
    // exponent.
    const Case cases[] = {
        {1234.5, " 1.23450000000000E+0003"},
        {-0.0125, "-1.25000000000000E-0002"},
        {30, " 3.00000000000000E+0001"},
        {0.0, " 0.00000000000000E+0000"},
        {-0.0, "-0.00000000000000E+0000"},
        {0.1, " 1.00000000000000E-0001"},
        // The 16th digit rounds up and carries into the exponent.
        {9.999999999999998, " 1.00000000000000E+0001"},
        {9.99999999999999, " 9.99999999999999E+0000"},
        {123456789012345678.0, " 1.23456789012346E+0017"},
        {0.000123456789012345, " 1.23456789012345E-0004"},
        {1e100, " 1.00000000000000E+0100"},
        {2.5e-300, " 2.50000000000000E-0300"},
        {std::numeric_limits<double>::max(), " 1.79769313486232E+0308"},
        {-std::numeric_limits<double>::min(), "-2.22507385850720E-0308"},
        {std::numeric_limits<double>::denorm_min(), " 4.94065645841247E-0324"},
        // Never shown by the run; no digits rather than a misleading number.
        {std::numeric_limits<double>::infinity(), "***********************"},
        {std::numeric_limits<double>::quiet_NaN(), "***********************"},
    };
    for (const Case& row : cases) {
        std::string text = FormatReal(row.value);
        EXPECT_EQ(text, row.text) << row.value;
        // The width is checked on the rows of asterisks too, since the screen layout counts on a
        // fixed width for every number.
        EXPECT_EQ(text.size(), static_cast<std::size_t>(kRealTextWidth));
    }
}

// Four points whose control values are known exactly: F1 at the origin, F2 =
// (0, 0, 4), u along z, and the geoid with ag = 1, bg = 2.
const Vec4 kF1{.w = 1, .x = 0, .y = 0, .z = 0}, kF2{1, 0, 0, 4}, kAxis{0, 0, 0, 1};
constexpr double kAg = 1, kBg = 2;

// All four points lie on the surface x2/ag2 + y2/ag2 + z2/bg2 = 1: (0, 0, 2) gives 4/4 - 1 = 0 and
// (1, 0, 0) gives 1/1 - 1 = 0. ControlLines relies on this when it expects zero for every
// substitution, so a changed point must stay on the surface.
ResultPoints FourKnownPoints() {
    ResultPoints points{};
    points.linesFound = true;
    points.line[0].valid = true;
    points.line[0].point[0] = Vec4{.w = 1, .x = 0, .y = 0, .z = 2};  // PF1 2, PF2 2, angle 0
    points.line[0].point[1] = Vec4{.w = 1, .x = 1, .y = 0, .z = 0};  // PF1 1, PF2 √17, angle 90
    points.line[1].valid = true;
    points.line[1].point[0] = Vec4{.w = 1, .x = 0, .y = 1, .z = 0};   // as the one before
    points.line[1].point[1] = Vec4{.w = 1, .x = 0, .y = 0, .z = -2};  // PF1 2, PF2 6, angle 180
    return points;
}

// Exactly one row of 80 columns without a newline: the wrap after column 80 already puts the
// cursor at the start of the next row.
const std::string kBlank(80, ' ');
const std::string kControlHeading = "                K o n t r o l n i    u d a j e: \n";
const std::string kZero = " 0.00000000000000E+0000";

// A point line has 86 characters: 14 up to the bracket, three numbers of 23, two commas and the
// closing bracket. The last 6 wrap onto a second row, so each point takes two rows.
std::string PointLine(const char* index, const char* x, const char* y, const char* z) {
    return std::string("      P(") + index + ")=[" + x + "," + y + "," + z + "]\n";
}

// Gives two output lines for one point, both longer than 80 characters, so they fill four screen
// rows. No comma stands between PF2 and Suma in the expected text.
std::string ControlLines(const char* index, const char* pf1, const char* pf2, const char* sum,
                         const char* angle) {
    return std::string("P") + index + ")Pruvodice:PF1=" + pf1 + ",PF2=" + pf2 + "Suma=" + sum +
           "    Odchylka vektoru P-F1 a u:" + angle + " stupnu.\n" +
           "   Dosazenim do l.str.rovnice x2/a2+y2/a2+z2/b2-1=0 dostaneme " + kZero + "\n";
}

// Typed out as literals rather than made with FormatReal, so an error in the number format can't
// hide by appearing on both sides of the comparison.
const char* kOne = " 1.00000000000000E+0000";
const char* kTwo = " 2.00000000000000E+0000";
const char* kRoot17 = " 4.12310562561766E+0000";
const char* kOnePlusRoot17 = " 5.12310562561766E+0000";

// The screen of the points, with their control data computed as the run does.
void Show(const ResultPoints& points) {
    ControlData control;
    ComputeControlData(points, kF1, kF2, kAxis, kAg, kBg, control);
    ShowResults(points, control);
}

// The colours are set before the clear so that the blank cells take them too; ExpectScreen wants
// white on green in every cell. The mark comes last, which keeps the setup out of the text that
// TestConsoleOutputSinceMark returns.
void StartResultsConsole(int height) {
    TestConsoleReset(80, height);
    InitConsole();
    SetTextBackground(2);
    SetTextColor(15);
    ClearScreen();
    TestConsoleMarkOutput();
}

TEST(ShowResults, BothLinesValidShowFourPointsThenEightControlLines) {
    // The results reach down to row 31: points in rows 5 to 12, the control heading in row 14 and
    // four rows for each point from row 16. Sixty rows leave room for them without scrolling.
    StartResultsConsole(60);
    Show(FourKnownPoints());
    const std::string points =
        PointLine("1,1", kZero.c_str(), kZero.c_str(), kTwo) +
        PointLine("1,2", kOne, kZero.c_str(), kZero.c_str()) +
        PointLine("2,1", kZero.c_str(), kOne, kZero.c_str()) +
        PointLine("2,2", kZero.c_str(), kZero.c_str(), "-2.00000000000000E+0000");
    const std::string controls =
        ControlLines("11", kTwo, kTwo, " 4.00000000000000E+0000", kZero.c_str()) +
        ControlLines("12", kOne, kRoot17, kOnePlusRoot17, " 9.00000000000000E+0001") +
        ControlLines("21", kOne, kRoot17, kOnePlusRoot17, " 9.00000000000000E+0001") +
        ControlLines("22", kTwo, " 6.00000000000000E+0000", " 8.00000000000000E+0000",
                     " 1.80000000000000E+0002");
    const std::string expected = kBlank + "V Y S L E D K Y \n" + kBlank + points + kBlank +
                                 kControlHeading + kBlank + controls;
    // The output text holds no trace of cursor moves, so the heading's place at column 30 is
    // proved only by the screen comparison below.
    EXPECT_EQ(TestConsoleOutputSinceMark(), expected);

    // On the screen: the heading from column 30 of row 3, the point lines
    // from row 5 on, each wrapped after column 80.
    ExpectedScreen screen(80, 60);
    screen.Put(30, 3, "V Y S L E D K Y \n").Write(kBlank).Write(points).Write(kBlank);
    screen.Write(kControlHeading).Write(kBlank).Write(controls);
    ExpectScreen(screen);
    EXPECT_EQ(TestConsoleRowText(5).substr(0, 14), "      P(1,1)=[");
    // The third number starts in column 63, so its first 18 characters, up to the E, fit in the
    // row and its exponent wraps.
    EXPECT_EQ(TestConsoleRowText(6), "+0000]" + std::string(74, ' '));
}

TEST(ShowResults, AnInvalidLineIsLeftOutAndTheOtherKeepsItsNumber) {
    StartResultsConsole(60);
    ResultPoints points = FourKnownPoints();
    points.line[0].valid = false;
    Show(points);
    const std::string output = TestConsoleOutputSinceMark();
    EXPECT_EQ(output.find("P(1,"), std::string::npos);
    EXPECT_EQ(output.find("P1"), std::string::npos);
    EXPECT_NE(output.find("P21)Pruvodice:PF1="), std::string::npos);
    // P22 follows the newline that ends P21's lines, while P21 comes straight after a blank row
    // written without one; hence only this search begins with a newline.
    EXPECT_NE(output.find("\nP22)Pruvodice:PF1="), std::string::npos);
    // Both lines invalid: the two headings only.
    StartResultsConsole(60);
    points.line[1].valid = false;
    Show(points);
    // The two blank rows in the middle meet because no point lines stand between them.
    EXPECT_EQ(TestConsoleOutputSinceMark(),
              kBlank + "V Y S L E D K Y \n" + kBlank + kBlank + kControlHeading + kBlank);
}

TEST(ShowResults, WithoutLinesOnlyTheControlHeadingFollowsTheRunsClear) {
    StartResultsConsole(25);
    // Unlike two invalid lines with linesFound set, this leaves out the V Y S L E D K Y heading as
    // well.
    ResultPoints none{};
    Show(none);
    EXPECT_EQ(TestConsoleOutputSinceMark(), kBlank + kControlHeading + kBlank);
    ExpectedScreen screen;
    // The first blank fills row 1 and wraps, so the control heading lands in row 2.
    screen.Put(1, 2, kControlHeading).Write(kBlank);
    ExpectScreen(screen);
}

}  // namespace

}  // namespace prunik::dialogue
