// Need checks of the section and of the intersection, in the order the stages would trip on them.
#include "geometry/Needs.h"

#include <cmath>

#include "elementary/Extended.h"
#include "geometry/Section.h"

namespace prunik::geometry {

namespace {

// fmod(fi, 180) == 0, without the call inside one turn: there the remainder, exact, is fi, or
// fi ∓ 180 beyond a half turn, which is 0 only at ±180.
bool IsMultipleOfHalfTurn(double fi) {
    const double magnitude = std::fabs(fi);
    if (magnitude < 360) {
        return magnitude == 0 || magnitude == 180;
    }
    return std::fmod(fi, 180.0) == 0;
}

}  // namespace

SectionNeed CheckSectionInputNeeds(const Vec4& F1, const Vec4& F2, double a, const Vec4& u,
                                   double fi, SectionStart& start) {
    // The section's own frame: its c and e1.
    FormFocalFrame(F1, F2, start.frame);
    const double c = start.frame.c;
    if (!(c > 0)) {
        return SectionNeed::FociCoincide;
    }
    // Written so that a NaN a fails too.
    if (!(a > c)) {
        return SectionNeed::SemiAxisTooShort;
    }
    // The length √s of u, s its square rounded, is positive exactly where s is: the root itself
    // decides nothing.
    double lengthSquared;
    Dot3(u, u, lengthSquared);
    if (!(lengthSquared > 0)) {
        return SectionNeed::ZeroAxis;
    }

    // The perpendicular part of the unit axis, measured against the section's own e1.
    start.unitAxis = u;
    Normalize3(start.unitAxis);
    Dot3(start.unitAxis, start.frame.e1, start.cosAlpha);
    Combine(start.unitAxis, start.frame.e1, 1.0, -start.cosAlpha, start.across);
    double perpendicularLength;
    Norm3(start.across, perpendicularLength);
    if (!(perpendicularLength > kParallelAxisTolerance)) {
        return SectionNeed::AxisAlongFoci;
    }

    // At a multiple of 180 degrees both generatrices coincide and the ellipse shrinks to a point;
    // near it, rounding can make the square of the minor semi-axis negative.
    if (!std::isfinite(fi) || IsMultipleOfHalfTurn(fi)) {
        return SectionNeed::DegenerateAngle;
    }
    return SectionNeed::Met;
}

SectionNeed CheckSectionInputNeeds(const Vec4& F1, const Vec4& F2, double a, const Vec4& u,
                                   double fi) {
    SectionStart start;
    return CheckSectionInputNeeds(F1, F2, a, u, fi, start);
}

SectionNeed CheckSectionRadicandNeeds(double sinAlpha2, double t2) {
    if (!(sinAlpha2 > 0)) {
        return SectionNeed::AxisAlongFoci;
    }
    if (!(t2 > 0)) {
        return SectionNeed::DegenerateAngle;
    }
    return SectionNeed::Met;
}

SectionNeed CheckSectionNeeds(const Vec4& F1, const Vec4& F2, double a, const Vec4& u, double fi) {
    const SectionNeed inputNeed = CheckSectionInputNeeds(F1, F2, a, u, fi);
    if (inputNeed != SectionNeed::Met) {
        return inputNeed;
    }
    double sinAlpha2;
    double t2;
    SectionRadicands(F1, F2, a, u, fi, sinAlpha2, t2);
    return CheckSectionRadicandNeeds(sinAlpha2, t2);
}

GeoidNeed CheckGeoidNeeds(double ag, double bg) {
    // The geoid's quadric divides by ag² and bg²; its coefficients must be finite doubles.
    const double qa = 1 / (Extended(ag) * ag);
    const double qb = 1 / (Extended(bg) * bg);
    if (!std::isfinite(qa) || !std::isfinite(qb)) {
        return GeoidNeed::ZeroSemiAxis;
    }
    return GeoidNeed::Met;
}

}  // namespace prunik::geometry
