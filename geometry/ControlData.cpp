#include "geometry/ControlData.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"
#include "geometry/Scalar.h"

namespace prunik::geometry {

using namespace elementary;

namespace {

// 1 − |cos| of the angle below which the control angle comes from its tangent: about 0.08 degrees
// from the axis, where the arc cosine of a rounded cosine has lost some eleven of its digits.
constexpr Extended kNarrowAngleCosine = 0x1p-20L;

}  // namespace

namespace {

// ComputeControlValues with |u| as Norm3 gives it, which every point of a case shares.
void ControlValuesWithAxisLength(const Vec4& P, const Vec4& F1, const Vec4& F2, const Vec4& u,
                                 double axisLength, double ag, double bg, ControlValues& values) {
    Distance3(F1, P, values.PF1);
    Distance3(P, F2, values.PF2);
    values.sum = static_cast<double>(Extended(values.PF1) + values.PF2);

    Vec4 fromApex;
    Combine(P, F1, 1.0, -1.0, fromApex);
    // The stored square of |P − F1| leaves the double range beyond about 1e154 and loses digits
    // in the subnormals below 1e-154; the same formula on the difference scaled by a power of two
    // (which changes no rounding) gives the digits it would give with an unbounded exponent.
    double squared = 0;
    Dot3(fromApex, fromApex, squared);
    const bool inRange = squared >= std::numeric_limits<double>::min() &&
                         squared <= std::numeric_limits<double>::max();
    if (!inRange) {
        const double largest = std::fmax(std::fabs(fromApex.x),
                                         std::fmax(std::fabs(fromApex.y), std::fabs(fromApex.z)));
        if (largest > 0 && std::isfinite(largest)) {
            int exponent;
            std::frexp(largest, &exponent);
            fromApex = Vec4{.w = 0,
                            .x = std::ldexp(fromApex.x, -exponent),
                            .y = std::ldexp(fromApex.y, -exponent),
                            .z = std::ldexp(fromApex.z, -exponent)};
        }
    }
    double dot = 0, apexDistance = 0;
    Dot3(fromApex, u, dot);
    if (inRange) {
        apexDistance = std::sqrt(Extended(squared));  // Norm3(fromApex): its square is formed
    } else {
        Norm3(fromApex, apexDistance);
    }
    Extended lengths = Extended(apexDistance) * axisLength;
    // A point at the apex has no direction; the inputs' checks keep every
    // point of the section away from F1, so this only guards the division.
    double cosine = lengths != 0 ? static_cast<double>(dot / lengths) : 1.0;
    if (lengths == 0) {
        values.angle = 0;
    } else if (1 - std::fabs(Extended(cosine)) < kNarrowAngleCosine) {
        // Within about 0.08 degrees of the axis the arc cosine of a rounded cosine errs by a
        // rounding over the angle's sine; the tangent of the angle, |(P − F1) × u| over
        // (P − F1)·u, keeps it to a rounding of itself.
        Vec4 across;
        Cross3(fromApex, u, across);
        const Extended ratio = ExtendedNorm3(across) / std::fabs(ExtendedDot3(fromApex, u));
        const Extended arc = dot < 0 ? kPi - ExtendedAtan(ratio) : ExtendedAtan(ratio);
        values.angle = static_cast<double>((180 * arc) / kPi);
    } else {
        double arc = ArcCos(cosine);
        values.angle = static_cast<double>((180 * Extended(arc)) / kPi);
    }

    const Extended x = P.x, y = P.y, z = P.z;
    values.residual =
        static_cast<double>(((x * x) / (Extended(ag) * ag) + (y * y) / (Extended(ag) * ag)) +
                            (z * z) / (Extended(bg) * bg) - 1);
}

}  // namespace

void ComputeControlValues(const Vec4& P, const Vec4& F1, const Vec4& F2, const Vec4& u, double ag,
                          double bg, ControlValues& values) {
    double axisLength = 0;
    Norm3(u, axisLength);
    ControlValuesWithAxisLength(P, F1, F2, u, axisLength, ag, bg, values);
}

void ComputeControlData(const ResultPoints& points, const Vec4& F1, const Vec4& F2, const Vec4& u,
                        double ag, double bg, ControlData& data) {
    data = ControlData{};
    if (!points.linesFound)
        return;
    double axisLength = 0;  // the same for every point: formed once
    Norm3(u, axisLength);
    for (int i = 0; i < 2; ++i) {
        if (!points.line[i].valid)
            continue;
        for (int j = 0; j < 2; ++j)
            ControlValuesWithAxisLength(points.line[i].point[j], F1, F2, u, axisLength, ag, bg,
                                        data.point[i][j]);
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

}  // namespace prunik::geometry
