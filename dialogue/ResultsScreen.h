// The results screen: every intersection point, then its control data: the
// distances to the two foci and their sum (2a on the spheroid), the angle
// between P − F1 and the cone's axis u (fi on the cone), and the geoid's
// residual x²/ag² + y²/ag² + z²/bg² − 1 (0 on the geoid).
#pragma once

#include <string>

#include "geometry/Intersection.h"
#include "geometry/VectorMath.h"

// Width of every real number on the results screen.
inline constexpr int kRealTextWidth = 23;

// v in scientific form with 15 significant digits, correctly rounded, in
// exactly 23 characters: a sign position ("-" when the sign bit is set, else a
// blank), d.dddddddddddddd, "E", the exponent's sign and four exponent digits.
// A value that is not finite, which the run never shows, gives 23 "*".
std::string FormatReal(double v);

// The control values of one point, each rounded once when stored.
struct ControlValues {
    double PF1;       // distance from F1 to P
    double PF2;       // distance from P to F2
    double sum;       // PF1 + PF2
    double angle;     // angle between P − F1 and u, in degrees, in [0, 180]
    double residual;  // the geoid's equation at P
};

void ComputeControlValues(const Vec4& P, const Vec4& F1, const Vec4& F2, const Vec4& u, double ag,
                          double bg, ControlValues& values);

// True when every point of the valid lines and every control value of them is
// a finite number, so that the screen can show them.
bool ResultsAreFinite(const ResultPoints& points, const Vec4& F1, const Vec4& F2, const Vec4& u,
                      double ag, double bg);

// Writes the results screen, when a pair of lines was found, and then the
// control data of every point of the valid lines.
void ShowResults(const ResultPoints& points, const Vec4& F1, const Vec4& F2, const Vec4& u,
                 double ag, double bg);
