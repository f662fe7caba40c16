#include "dialogue/ResultsScreen.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "dialogue/DialogueOperations.h"

namespace prunik::dialogue {

using namespace geometry;

using namespace console;

namespace {

// Significant digits after the first one.
constexpr int kFractionDigits = 14;
constexpr int kExponentDigits = 4;

std::string Index(int i) {
    return std::to_string(i);
}

// The point's line on the results screen: 86 characters, which the console
// continues on the next row after column 80.
void WritePointLine(int i, int j, const Vec4& P) {
    WriteText("      P(" + Index(i) + "," + Index(j) + ")=[" + FormatReal(P.x) + "," +
              FormatReal(P.y) + "," + FormatReal(P.z) + "]");
    WriteText("\n");
}

void WriteControlLines(int i, int j, const ControlValues& values) {
    WriteText("P" + Index(i) + Index(j) + ")Pruvodice:PF1=" + FormatReal(values.PF1) +
              ",PF2=" + FormatReal(values.PF2) + "Suma=" + FormatReal(values.sum) +
              "    Odchylka vektoru P-F1 a u:" + FormatReal(values.angle) + " stupnu.");
    WriteText("\n");
    WriteText("   Dosazenim do l.str.rovnice x2/a2+y2/a2+z2/b2-1=0 dostaneme " +
              FormatReal(values.residual));
    WriteText("\n");
}

}  // namespace

std::string FormatReal(double v) {
    if (!std::isfinite(v))
        return std::string(kRealTextWidth, '*');
    // to_chars gives the shortest form of the correctly rounded 15 digits:
    // d.ddddddddddddddde±x[x[x]]; the layout around the digits is ours.
    char digits[32];
    auto result = std::to_chars(digits, digits + sizeof digits, std::fabs(v),
                                std::chars_format::scientific, kFractionDigits);
    std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
    std::size_t exponentMark = text.find('e');
    int exponent = std::atoi(std::string(text.substr(exponentMark + 1)).c_str());

    std::string formatted;
    formatted += std::signbit(v) ? '-' : ' ';
    formatted += text.substr(0, exponentMark);
    formatted += 'E';
    formatted += exponent < 0 ? '-' : '+';
    std::string magnitude = std::to_string(std::abs(exponent));
    formatted += std::string(kExponentDigits - magnitude.size(), '0') + magnitude;
    return formatted;
}

void ShowResults(const ResultPoints& points, const ControlData& control) {
    if (points.linesFound) {
        ClearScreen();
        WriteBlankLine();
        MoveCursor(30, 3);
        WriteText("V Y S L E D K Y ");
        WriteText("\n");
        WriteBlankLine();
        for (int i = 1; i <= 2; ++i) {
            const ResultLine& line = points.line[i - 1];
            if (!line.valid)
                continue;
            for (int j = 1; j <= 2; ++j)
                WritePointLine(i, j, line.point[j - 1]);
        }
    }
    // Without a pair of lines the control data stand where the run's clearing
    // left the cursor, and hold only their heading.
    WriteBlankLine();
    WriteText("                K o n t r o l n i    u d a j e: ");
    WriteText("\n");
    WriteBlankLine();
    if (!points.linesFound)
        return;
    for (int i = 1; i <= 2; ++i) {
        const ResultLine& line = points.line[i - 1];
        if (!line.valid)
            continue;
        for (int j = 1; j <= 2; ++j)
            WriteControlLines(i, j, control.point[i - 1][j - 1]);
    }
}

}  // namespace prunik::dialogue
