/*
 * Flattens a computed case's lines and crossings into one list, joining each point's coordinates
 * with its control values and geodetic position.
 */
#include "case/ReportedPoints.h"

#include "geometry/Geodetic.h"

namespace prunik::cases {

using namespace geometry;

void ListReportedPoints(const CaseResult& result, double ag, double bg, ReportedPoints& list) {
    list.count = 0;
    if (result.status != CaseStatus::Computed || !result.points.linesFound)
        return;
    for (int i = 1; i <= 2; ++i) {
        const ResultLine& line = result.points.line[i - 1];
        if (!line.valid)
            continue;
        for (int j = 1; j <= 2; ++j) {
            const Vec4& P = line.point[j - 1];
            const ControlValues& values = result.control.point[i - 1][j - 1];
            ReportedPoint& point = list.points[list.count++];
            point = ReportedPoint{i,          j,          P.x,        P.y,          P.z,
                                  values.PF1, values.PF2, values.sum, values.angle, values.residual,
                                  0,          0};
            GeodeticCoordinates(P, ag, bg, point.latitude, point.longitude);
        }
    }
}

}  // namespace prunik::cases
