// The control data of the intersection points: for each point P its distances to the foci F1 and
// F2 and their sum (2a on the spheroid |PF1| + |PF2| = 2a), the angle between P − F1 and the cone's
// axis u in degrees (fi on the cone), and the geoid's residual x²/ag² + y²/ag² + z²/bg² − 1 (0 on
// the geoid). Accuracy contract: each value is one formula evaluated in Extended and rounded to
// double once, when stored; the angle is 180·ArcCos(cosine)/π, but within about 0.08 degrees of
// the axis, where the arc cosine of a rounded cosine loses its digits, 180·atan(|PF1 × u| /
// |PF1·u|)/π; at any scale, the square of |P − F1| formed scaled where it would leave the double
// range or its normal numbers.
#pragma once

#include "geometry/Intersection.h"
#include "geometry/VectorMath.h"

namespace prunik::geometry {

// The control values of one point, each rounded once when stored.
struct ControlValues {
    double PF1;       // distance from F1 to P
    double PF2;       // distance from P to F2
    double sum;       // PF1 + PF2
    double angle;     // angle between P − F1 and u, in degrees, in [0, 180]
    double residual;  // the geoid's equation at P
};

// The control values of every point of a ResultPoints, in its layout: point[i][j] belongs to
// line i's crossing j, and is set only when linesFound and line i's valid flag are.
struct ControlData {
    ControlValues point[2][2];
};

// The control values of P. Needs ag ≠ 0 and bg ≠ 0; u may have any nonzero length, which is
// divided out. A P at F1 has no direction and gets the angle 0.
void ComputeControlValues(const Vec4& P, const Vec4& F1, const Vec4& F2, const Vec4& u, double ag,
                          double bg, ControlValues& values);

// The control values of every reported point; the others are cleared.
void ComputeControlData(const ResultPoints& points, const Vec4& F1, const Vec4& F2, const Vec4& u,
                        double ag, double bg, ControlData& data);

// True when every reported point and every control value of it is a finite number.
bool ControlDataAreFinite(const ResultPoints& points, const ControlData& data);

}  // namespace prunik::geometry
