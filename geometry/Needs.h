// The conditions the geometric stages need of their inputs, checked before anything divides, so
// that the caller can tell which one fails. The checks compute nothing that the stages keep.
// Accuracy contract: each need is decided on the values the stage itself would form, as it rounds
// them.
#pragma once

#include "geometry/Section.h"
#include "geometry/VectorMath.h"

namespace prunik::geometry {

// The needs of ComputeSection, in the order they are checked; the first that fails is reported.
enum class SectionNeed {
    Met,
    FociCoincide,      // F1 = F2: half the focal distance c is 0 and e1 is undefined
    SemiAxisTooShort,  // a ≤ c: the spheroid is empty or flat, a focal radius's denominator can be
                       // 0
    ZeroAxis,         // u = 0: the cone has no axis
    AxisAlongFoci,    // u parallel (or nearly) to the foci line: the plane of e1 and u is undefined
    DegenerateAngle,  // fi a multiple of 180, or rounding leaves no room for the minor semi-axis
};

// Perpendicular part of the unit axis below which u is taken to be parallel to the foci line. The
// part is |û − (û·e1)·e1| of the unit vector û, i.e. sin α: relative to the unit scale, well above
// the rounding of a unit vector (~1e-16) and far below any angle a person enters on purpose.
inline constexpr double kParallelAxisTolerance = 1e-10;

SectionNeed CheckSectionNeeds(const Vec4& F1, const Vec4& F2, double a, const Vec4& u, double fi);

// CheckSectionNeeds in its two parts, for a caller that forms the section anyway: the needs that
// the inputs show before the section is formed (all but the last two), and the last two, on the
// radicands as SectionRadicands or ComputeSectionAndRadicands report them.
SectionNeed CheckSectionInputNeeds(const Vec4& F1, const Vec4& F2, double a, const Vec4& u,
                                   double fi);
// The same check, which forms the section's first steps on its way (StartSection's, to the bit):
// start is whole where the verdict is Met, for ComputeSectionFromStart; otherwise it is set only
// in part.
SectionNeed CheckSectionInputNeeds(const Vec4& F1, const Vec4& F2, double a, const Vec4& u,
                                   double fi, SectionStart& start);
SectionNeed CheckSectionRadicandNeeds(double sinAlpha2, double t2);

// The needs of IntersectWithGeoid.
enum class GeoidNeed {
    Met,
    ZeroSemiAxis,  // ag or bg is 0 (or so small that 1/ag² or 1/bg² is not a finite double)
};

GeoidNeed CheckGeoidNeeds(double ag, double bg);

}  // namespace prunik::geometry
