#include "case/Case.h"

#include <cmath>

#include "geometry/Contract.h"
#include "geometry/Extended.h"
#include "geometry/Fallback.h"
#include "geometry/Needs.h"

void BindValues(const double* values, RunInputsRecord& inputs) {
    // Variable k is values[k - 1].
    const auto value = [values](int k) { return values[k - 1]; };
    inputs.F1 = Vec4{1.0, value(1), value(2), value(3)};
    inputs.F2 = Vec4{1.0, value(4), value(5), value(6)};
    inputs.a = value(7);
    inputs.u = Vec4{0.0, value(8), value(9), value(10)};
    inputs.fi = value(11);
    inputs.ag = value(12);
    inputs.bg = value(13);
}

namespace {

// What the pencil's checks say of a case: whether it can compute, and where it can't, the cause
// in the inputs (None for coincident foci, which the fallback computes as a sphere).
struct DesignCheck {
    bool met;
    Refusal cause;
};

DesignCheck SectionNeedCheck(SectionNeed need) {
    switch (need) {
        case SectionNeed::Met:
            break;
        case SectionNeed::FociCoincide:
            return {false, Refusal::None};
        case SectionNeed::SemiAxisTooShort:
            return {false, Refusal::SemiAxisTooShort};
        case SectionNeed::ZeroAxis:
            return {false, Refusal::ZeroAxis};
        case SectionNeed::AxisAlongFoci:
            return {false, Refusal::AxisAlongFoci};
        case SectionNeed::DegenerateAngle:
            return {false, Refusal::DegenerateAngle};
    }
    return {true, Refusal::None};
}

// The refusals that the inputs show before the section is formed.
DesignCheck CheckInputsBeforeSection(const RunInputsRecord& inputs) {
    // The section squares the distance of the foci and a. Beyond the double
    // range those squares say nothing about the other needs, so they come first.
    Vec4 focalChord;
    Combine(inputs.F1, inputs.F2, 1.0, -1.0, focalChord);
    double focalDistance2 = 0;
    Dot3(focalChord, focalChord, focalDistance2);
    const double a2 = static_cast<double>(Extended(inputs.a) * inputs.a);
    if (!std::isfinite(focalDistance2) || !std::isfinite(a2))
        return {false, Refusal::OutOfRange};
    return SectionNeedCheck(
        CheckSectionInputNeeds(inputs.F1, inputs.F2, inputs.a, inputs.u, inputs.fi));
}

// The rest, once the section has given its radicands.
DesignCheck CheckInputsAfterSection(const RunInputsRecord& inputs, double sinAlpha2, double t2) {
    if (const DesignCheck check = SectionNeedCheck(CheckSectionRadicandNeeds(sinAlpha2, t2));
        !check.met)
        return check;
    if (CheckGeoidNeeds(inputs.ag, inputs.bg) != GeoidNeed::Met)
        return {false, Refusal::ZeroSemiAxis};
    return {true, Refusal::None};
}

// The refusals whose cause lies in the inputs themselves, whatever the method: where the pencil
// refused for one of them and the fallback refuses too, the pencil's cause stands.
bool IsInputsOwnRefusal(Refusal cause) {
    switch (cause) {
        case Refusal::SemiAxisTooShort:
        case Refusal::ZeroAxis:
        case Refusal::AxisAlongFoci:
        case Refusal::DegenerateAngle:
        case Refusal::ZeroSemiAxis:
            return true;
        case Refusal::None:
        case Refusal::OutOfRange:
        case Refusal::Span:
        case Refusal::Clinging:
            break;
    }
    return false;
}

// Ends the case with a refusal: nothing computed is kept, and the axis is the one given.
void Refuse(Refusal cause, const Vec4& givenAxis, RunInputsRecord& inputs, CaseResult& result) {
    inputs.u = givenAxis;
    result.section = SectionEllipse{};
    result.points = ResultPoints{};
    result.control = ControlData{};
    result.refusal = cause;
    result.status =
        cause == Refusal::OutOfRange ? CaseStatus::OutOfRange : CaseStatus::InputsRefused;
}

// The needs that no method can do without: a cone with an axis and an opening, a spheroid, a
// geoid with two semi-axes. The fallback computes everything else.
Refusal CheckFallbackNeeds(const RunInputsRecord& inputs, double size) {
    const double values[] = {inputs.F1.x, inputs.F1.y, inputs.F1.z, inputs.F2.x, inputs.F2.y,
                             inputs.F2.z, inputs.a,    inputs.u.x,  inputs.u.y,  inputs.u.z,
                             inputs.fi,   inputs.ag,   inputs.bg};
    for (double value : values)
        if (!std::isfinite(value))
            return Refusal::Span;
    if (!std::isfinite(size))
        return Refusal::Span;
    const Extended halfFocalDistance =
        std::sqrt((Extended(inputs.F1.x) - inputs.F2.x) * (Extended(inputs.F1.x) - inputs.F2.x) +
                  (Extended(inputs.F1.y) - inputs.F2.y) * (Extended(inputs.F1.y) - inputs.F2.y) +
                  (Extended(inputs.F1.z) - inputs.F2.z) * (Extended(inputs.F1.z) - inputs.F2.z)) /
        2;
    if (!(inputs.a > halfFocalDistance))
        return Refusal::SemiAxisTooShort;
    if (inputs.u.x == 0 && inputs.u.y == 0 && inputs.u.z == 0)
        return Refusal::ZeroAxis;
    if (std::fmod(inputs.fi, 180.0) == 0)
        return Refusal::DegenerateAngle;
    // A semi-axis this far below the case's size makes the geoid a disc or a needle thinner than
    // any rounding of the case; dividing by it would leave the double range.
    const double smallest = std::ldexp(size, -kSmallestSemiAxisExponent);
    if (!(std::fabs(inputs.ag) > smallest) || !(std::fabs(inputs.bg) > smallest))
        return Refusal::ZeroSemiAxis;
    return Refusal::None;
}

// True when the pencil of conics is known to find every crossing: on geoids whose axes differ by
// less than kDesignShapeRatio, its conic in the ellipse's plane keeps both axes' terms to a
// rounding. Elsewhere the fallback is asked as well.
bool DesignCountIsTrusted(double ag, double bg) {
    const double ratio = std::fabs(bg) / std::fabs(ag);
    return ratio <= kDesignShapeRatio && ratio >= 1 / kDesignShapeRatio;
}

// True when the two results report as many points and each of fallback's lies within
// kSamePointTolerance·size of a point of design's.
bool SamePoints(const ResultPoints& design, const ResultPoints& fallback, double size) {
    int designCount = 0, fallbackCount = 0;
    for (int i = 0; i < 2; ++i) {
        designCount += design.linesFound && design.line[i].valid ? 2 : 0;
        fallbackCount += fallback.linesFound && fallback.line[i].valid ? 2 : 0;
    }
    if (designCount != fallbackCount)
        return false;
    const Extended tolerance = Extended(kSamePointTolerance) * size;
    for (const ResultLine& line : fallback.line) {
        if (!fallback.linesFound || !line.valid)
            continue;
        for (const Vec4& P : line.point) {
            bool near = false;
            for (const ResultLine& other : design.line) {
                if (!other.valid)
                    continue;
                for (const Vec4& Q : other.point) {
                    const Extended dx = Extended(P.x) - Q.x, dy = Extended(P.y) - Q.y,
                                   dz = Extended(P.z) - Q.z;
                    near = near || std::sqrt((dx * dx + dy * dy) + dz * dz) <= tolerance;
                }
            }
            if (!near)
                return false;
        }
    }
    return true;
}

}  // namespace

void ComputeCase(RunInputsRecord& inputs, CaseResult& result) {
    result = CaseResult{};
    const Vec4 givenAxis = inputs.u;
    const double size = CaseSize(inputs.F1, inputs.F2, inputs.a, inputs.ag, inputs.bg);
    // The cone angle's cosine and sine as the section takes them; for the distances from the
    // cone, the angle is taken in [0, 180].
    double cosFi = 0, sinFi = 0;
    if (std::isfinite(inputs.fi))
        ConeAngleCosSin(inputs.fi, cosFi, sinFi);
    const double sinConeAngle = std::fabs(sinFi);

    // The pencil of conics first, with its own checks, the section formed once.
    DesignCheck design = CheckInputsBeforeSection(inputs);
    Vec4 unitAxis = inputs.u;
    if (design.met) {
        double sinAlpha2 = 0, t2 = 0;
        ComputeSectionAndRadicands(inputs.F1, inputs.F2, inputs.a, unitAxis, cosFi, sinFi,
                                   result.section, sinAlpha2, t2);
        design = CheckInputsAfterSection(inputs, sinAlpha2, t2);
    }
    const bool designComputed = design.met;
    bool designHolds = false;
    if (designComputed) {
        inputs.u = unitAxis;
        IntersectWithGeoid(result.section, inputs.ag, inputs.bg, result.points);
        ComputeControlData(result.points, inputs.F1, inputs.F2, inputs.u, inputs.ag, inputs.bg,
                           result.control);
        designHolds = ControlDataAreFinite(result.points, result.control) &&
                      PointsMeetContract(result.points, inputs.F1, inputs.F2, inputs.a, inputs.u,
                                         cosFi, sinConeAngle, inputs.ag, inputs.bg, size);
        if (designHolds && DesignCountIsTrusted(inputs.ag, inputs.bg)) {
            result.status = CaseStatus::Computed;
            return;
        }
    }

    // Where the pencil refuses, or its points miss the contract, or its count is not trusted.
    const ResultPoints designPoints = result.points;
    const Refusal refusal = CheckFallbackNeeds(inputs, size);
    if (refusal != Refusal::None) {
        Refuse(IsInputsOwnRefusal(design.cause) ? design.cause : refusal, givenAxis, inputs,
               result);
        return;
    }
    SectionEllipse section;
    ResultPoints points;
    switch (ComputeFallback(inputs.F1, inputs.F2, inputs.a, inputs.u, inputs.fi, inputs.ag,
                            inputs.bg, section, points)) {
        case FallbackStatus::Computed:
            break;
        case FallbackStatus::AxisAlongFoci:
            Refuse(Refusal::AxisAlongFoci, givenAxis, inputs, result);
            return;
        case FallbackStatus::DegenerateAngle:
            Refuse(Refusal::DegenerateAngle, givenAxis, inputs, result);
            return;
        case FallbackStatus::Unresolved:
            Refuse(Refusal::Clinging, givenAxis, inputs, result);
            return;
    }
    // The pencil's points stand when they meet the contract and the fallback finds the same ones.
    if (designHolds && SamePoints(designPoints, points, size)) {
        result.status = CaseStatus::Computed;
        return;
    }
    if (!designComputed) {
        // The unit axis as the section would leave it, from a vector of any size.
        Vec4 axis = inputs.u;
        int exponent;
        std::frexp(std::fmax(std::fabs(axis.x), std::fmax(std::fabs(axis.y), std::fabs(axis.z))),
                   &exponent);
        axis = Vec4{0, std::ldexp(axis.x, -exponent), std::ldexp(axis.y, -exponent),
                    std::ldexp(axis.z, -exponent)};
        Normalize3(axis);
        inputs.u = axis;
    }
    LabelLikeDesign(designPoints, points);
    result.section = section;
    result.points = points;
    ComputeControlData(result.points, inputs.F1, inputs.F2, inputs.u, inputs.ag, inputs.bg,
                       result.control);
    // Inputs near the ends of the double range can carry a point or a control value beyond it;
    // no such number is shown.
    if (!ControlDataAreFinite(result.points, result.control)) {
        Refuse(Refusal::OutOfRange, givenAxis, inputs, result);
        return;
    }
    if (!PointsMeetContract(result.points, inputs.F1, inputs.F2, inputs.a, inputs.u, cosFi,
                            sinConeAngle, inputs.ag, inputs.bg, size)) {
        Refuse(Refusal::Span, givenAxis, inputs, result);
        return;
    }
    result.status = CaseStatus::Computed;
}
