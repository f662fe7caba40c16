// The points of a computed case as the batch writes them and the library returns them: in the
// order of their labels P(i, j), line by line, each with its control values and its geodetic
// coordinates on the case's geoid. No I/O.
#pragma once

#include "case/Case.h"

namespace prunik::cases {

// One reported point: its label, its place, its control values (geometry/ControlData.h) and its
// geodetic latitude and longitude in degrees (geometry/Geodetic.h).
struct ReportedPoint {
    int i, j;  // the label P(i, j): line i, crossing j, each 1 or 2
    double x, y, z;
    double PF1, PF2, sum, angle, residual;
    double latitude, longitude;
};

// At most two lines of two crossings each.
inline constexpr int kMaxReportedPoints = 4;
struct ReportedPoints {
    int count;  // points[0] to points[count − 1] are set
    ReportedPoint points[kMaxReportedPoints];
};

// The points of result, a case computed (CaseStatus::Computed) on the geoid of semi-axes ag and bg;
// none for any other status.
void ListReportedPoints(const CaseResult& result, double ag, double bg, ReportedPoints& list);

}  // namespace prunik::cases
