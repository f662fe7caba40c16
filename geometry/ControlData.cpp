#include "geometry/ControlData.h"

#include <cmath>
#include <initializer_list>

#include "geometry/Extended.h"
#include "geometry/Scalar.h"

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

void ComputeControlData(const ResultPoints& points, const Vec4& F1, const Vec4& F2, const Vec4& u,
                        double ag, double bg, ControlData& data) {
    data = ControlData{};
    if (!points.linesFound)
        return;
    for (int i = 0; i < 2; ++i) {
        if (!points.line[i].valid)
            continue;
        for (int j = 0; j < 2; ++j)
            ComputeControlValues(points.line[i].point[j], F1, F2, u, ag, bg, data.point[i][j]);
    }
}

bool ControlDataAreFinite(const ResultPoints& points, const ControlData& data) {
    if (!points.linesFound)
        return true;
    for (int i = 0; i < 2; ++i) {
        if (!points.line[i].valid)
            continue;
        for (int j = 0; j < 2; ++j) {
            const Vec4& P = points.line[i].point[j];
            const ControlValues& values = data.point[i][j];
            for (double shown :
                 {P.x, P.y, P.z, values.PF1, values.PF2, values.sum, values.angle, values.residual})
                if (!std::isfinite(shown))
                    return false;
        }
    }
    return true;
}
