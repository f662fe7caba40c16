#include "dialogue/ResultsScreen.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "dialogue/DialogueOperations.h"
#include "geometry/Extended.h"
#include "geometry/Scalar.h"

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

void ComputeControlValues(const Vec4& P, const Vec4& F1, const Vec4& F2, const Vec4& u, double ag,
                          double bg, ControlValues& values) {
    Distance3(F1, P, values.PF1);
    Distance3(P, F2, values.PF2);
    values.sum = static_cast<double>(Extended(values.PF1) + values.PF2);

    Vec4 fromApex;
    Combine(P, F1, 1.0, -1.0, fromApex);
    double dot = 0, apexDistance = 0, axisLength = 0;
    Dot3(fromApex, u, dot);
    Norm3(fromApex, apexDistance);
    Norm3(u, axisLength);
    Extended lengths = Extended(apexDistance) * axisLength;
    // A point at the apex has no direction; the inputs' checks keep every
    // point of the section away from F1, so this only guards the division.
    double cosine = lengths != 0 ? static_cast<double>(dot / lengths) : 1.0;
    // Along the axis rounding can carry the cosine just beyond ±1: the angle
    // is then 0 or 180.
    if (cosine > 1.0)
        cosine = 1.0;
    if (cosine < -1.0)
        cosine = -1.0;
    double arc = ArcCos(cosine);
    values.angle = static_cast<double>((180 * Extended(arc)) / kPi);

    const Extended x = P.x, y = P.y, z = P.z;
    values.residual =
        static_cast<double>(((x * x) / (Extended(ag) * ag) + (y * y) / (Extended(ag) * ag)) +
                            (z * z) / (Extended(bg) * bg) - 1);
}

bool ResultsAreFinite(const ResultPoints& points, const Vec4& F1, const Vec4& F2, const Vec4& u,
                      double ag, double bg) {
    if (!points.linesFound)
        return true;
    for (const ResultLine& line : points.line) {
        if (!line.valid)
            continue;
        for (const Vec4& P : line.point) {
            ControlValues values{};
            ComputeControlValues(P, F1, F2, u, ag, bg, values);
            for (double shown :
                 {P.x, P.y, P.z, values.PF1, values.PF2, values.sum, values.angle, values.residual})
                if (!std::isfinite(shown))
                    return false;
        }
    }
    return true;
}

void ShowResults(const ResultPoints& points, const Vec4& F1, const Vec4& F2, const Vec4& u,
                 double ag, double bg) {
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
        for (int j = 1; j <= 2; ++j) {
            ControlValues values{};
            ComputeControlValues(line.point[j - 1], F1, F2, u, ag, bg, values);
            WriteControlLines(i, j, values);
        }
    }
}
