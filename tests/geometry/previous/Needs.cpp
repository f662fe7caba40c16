// The section's need checks as they were before they shared the section's first steps.
#include <cmath>

#include "elementary/Extended.h"
#include "geometry/Section.h"
#include "tests/geometry/previous/Previous.h"

namespace prunik::geometry::previous {

SectionNeed PreviousCheckSectionInputNeeds(const Vec4& F1, const Vec4& F2, double a, const Vec4& u,
                                           double fi) {
    // The section's own frame: its c and e1.
    FocalFrame frame;
    PreviousFormFocalFrame(F1, F2, frame);
    const double c = frame.c;
    if (!(c > 0)) {
        return SectionNeed::FociCoincide;
    }
    // Written so that a NaN a fails too.
    if (!(a > c)) {
        return SectionNeed::SemiAxisTooShort;
    }
    double length;
    Norm3(u, length);
    if (!(length > 0)) {
        return SectionNeed::ZeroAxis;
    }

    // The perpendicular part of the unit axis, measured against the section's own e1.
    Vec4 unit = u;
    Normalize3(unit);
    double along;
    Dot3(unit, frame.e1, along);
    Vec4 perpendicular;
    Combine(unit, frame.e1, 1.0, -along, perpendicular);
    double perpendicularLength;
    Norm3(perpendicular, perpendicularLength);
    if (!(perpendicularLength > kParallelAxisTolerance)) {
        return SectionNeed::AxisAlongFoci;
    }

    // At a multiple of 180 degrees both generatrices coincide and the ellipse shrinks to a point;
    // near it, rounding can make the square of the minor semi-axis negative.
    if (!std::isfinite(fi) || std::fmod(fi, 180.0) == 0) {
        return SectionNeed::DegenerateAngle;
    }
    return SectionNeed::Met;
}

SectionNeed PreviousCheckSectionRadicandNeeds(double sinAlpha2, double t2) {
    if (!(sinAlpha2 > 0)) {
        return SectionNeed::AxisAlongFoci;
    }
    if (!(t2 > 0)) {
        return SectionNeed::DegenerateAngle;
    }
    return SectionNeed::Met;
}

SectionNeed PreviousCheckSectionNeeds(const Vec4& F1, const Vec4& F2, double a, const Vec4& u,
                                      double fi) {
    const SectionNeed inputNeed = PreviousCheckSectionInputNeeds(F1, F2, a, u, fi);
    if (inputNeed != SectionNeed::Met) {
        return inputNeed;
    }
    double sinAlpha2;
    double t2;
    PreviousSectionRadicands(F1, F2, a, u, fi, sinAlpha2, t2);
    return PreviousCheckSectionRadicandNeeds(sinAlpha2, t2);
}

GeoidNeed PreviousCheckGeoidNeeds(double ag, double bg) {
    // The geoid's quadric divides by ag² and bg²; its coefficients must be finite doubles.
    const double qa = 1 / (Extended(ag) * ag);
    const double qb = 1 / (Extended(bg) * bg);
    if (!std::isfinite(qa) || !std::isfinite(qb)) {
        return GeoidNeed::ZeroSemiAxis;
    }
    return GeoidNeed::Met;
}

}  // namespace prunik::geometry::previous
