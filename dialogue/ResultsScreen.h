// The results screen: every intersection point, then its control data (the
// distances to the two foci and their sum, the angle between P − F1 and the
// cone's axis u, the geoid's residual; geometry/ControlData computes them),
// and the 23-character form of every real number on it.
#pragma once

#include <string>

#include "geometry/ControlData.h"
#include "geometry/Intersection.h"

namespace prunik::dialogue {

// Width of every real number on the results screen.
inline constexpr int kRealTextWidth = 23;

// v in scientific form with 15 significant digits, correctly rounded, in
// exactly 23 characters: a sign position ("-" when the sign bit is set, else a
// blank), d.dddddddddddddd, "E", the exponent's sign and four exponent digits.
// A value that is not finite, which the run never shows, gives 23 "*".
std::string FormatReal(double v);

// Writes the results screen, when a pair of lines was found, and then the
// control data of every point of the valid lines, as ComputeControlData gave
// them: the screen formats numbers and computes none.
void ShowResults(const geometry::ResultPoints& points, const geometry::ControlData& control);

}  // namespace prunik::dialogue
