#include "case/Case.h"

#include <cmath>

#include "elementary/Extended.h"
#include "geometry/Contract.h"
#include "geometry/Fallback.h"
#include "geometry/Needs.h"
#include "geometry/Spheroid.h"

namespace prunik::cases {

using namespace geometry;

void BindValues(const double* values, RunInputsRecord& inputs) {
    // Variable k is values[k - 1].
    const auto value = [values](int k) { return values[k - 1]; };
    inputs.F1 = Vec4{.w = 1.0, .x = value(1), .y = value(2), .z = value(3)};
    inputs.F2 = Vec4{.w = 1.0, .x = value(4), .y = value(5), .z = value(6)};
    inputs.a = value(7);
    inputs.u = Vec4{.w = 0.0, .x = value(8), .y = value(9), .z = value(10)};
    inputs.fi = value(11);
    inputs.ag = value(12);
    inputs.bg = value(13);
}

namespace {

// A quarter turn, in the degrees of fi.
constexpr double kQuarterTurnDegrees = 90;

// A u whose largest component lies within this and its inverse has its squares, and their sums,
// far inside the normal doubles.
constexpr double kAxisSquaresInside = 0x1p-500;

// Whether the pencil can compute the case: its own needs, decided on the values it forms and as
// it rounds them. Where they fail, the fallback's needs, decided on the values themselves, say
// whether the case is refused and why. Where they hold, start holds the section's first steps.
bool PencilCanCompute(const RunInputsRecord& inputs, SectionStart& start) {
    // The section squares the distance of the foci and a. Beyond the double range those squares
    // say nothing about the other needs, so they come first.
    Vec4 focalChord;
    Combine(inputs.F1, inputs.F2, 1.0, -1.0, focalChord);
    double focalDistance2 = 0;
    Dot3(focalChord, focalChord, focalDistance2);
    const double a2 = static_cast<double>(Extended(inputs.a) * inputs.a);
    return std::isfinite(focalDistance2) && std::isfinite(a2) &&
           CheckSectionInputNeeds(inputs.F1, inputs.F2, inputs.a, inputs.u, inputs.fi, start) ==
               SectionNeed::Met;
}

// The rest, once the section has given its radicands.
bool PencilCanIntersect(const RunInputsRecord& inputs, double sinAlpha2, double t2) {
    return CheckSectionRadicandNeeds(sinAlpha2, t2) == SectionNeed::Met &&
           CheckGeoidNeeds(inputs.ag, inputs.bg) == GeoidNeed::Met;
}

// Ends the case with a refusal: nothing computed is kept, and the axis is the one given.
void Refuse(Cause cause, const Vec4& givenAxis, RunInputsRecord& inputs, CaseResult& result) {
    inputs.u = givenAxis;
    result.section = SectionEllipse{};
    result.points = ResultPoints{};
    result.control = ControlData{};
    result.refusal = cause;
    result.status = cause == Cause::OutOfRange ? CaseStatus::OutOfRange : CaseStatus::InputsRefused;
}

// What the whole computation shares: the case's size, the cone angle's cosine and sine as the
// section takes them, and the sine of the angle in [0, 180] as the contract's check takes it.
struct CaseScale {
    double size;
    double cosFi, sinFi, sinConeAngle;
    Extended largestFocus;  // max(|F1|, |F2|), as the size takes them
};

// The size alone; the cone's angle is added by AddConeAngle, which RunPencil calls once the
// section's first steps are under way, so that its sine and cosine overlap with them.
CaseScale ScaleOf(const RunInputsRecord& inputs) {
    CaseScale scale{0, 0, 0, 0, 0};
    scale.size = CaseSize(inputs.F1, inputs.F2, inputs.a, inputs.ag, inputs.bg, scale.largestFocus);
    return scale;
}

void AddConeAngle(const RunInputsRecord& inputs, CaseScale& scale) {
    if (std::isfinite(inputs.fi))
        ConeAngleCosSin(inputs.fi, scale.cosFi, scale.sinFi);
    scale.sinConeAngle = std::fabs(scale.sinFi);
}

bool MeetsContract(const ResultPoints& points, const RunInputsRecord& inputs,
                   const CaseScale& scale, Extended c) {
    return PointsMeetContract(points, inputs.F1, inputs.F2, inputs.a, inputs.u, scale.cosFi,
                              scale.sinConeAngle, inputs.ag, inputs.bg, scale.size, c);
}

// std::fmax and std::fmin of Extended as the C library gives them on x87, without its call: the
// one that is a number where the other is a NaN.
Extended Larger(Extended x, Extended y) {
    return std::isnan(y) || y < x ? x : y;
}
Extended Smaller(Extended x, Extended y) {
    return std::isnan(y) || x < y ? x : y;
}

// How the pencil of conics came out.
struct PencilOutcome {
    bool computed;     // its needs were met, and it computed
    bool holds;        // it computed, and its points and control values meet the contract
    bool trusted;      // and the case lies where its count needs no second opinion
    double sinAlpha2;  // its radicand 1 − cos²α
};

// True when the case lies where the pencil's count of points is trusted (the bounds in Case.h).
bool PencilCountIsTrusted(const RunInputsRecord& inputs, const SectionEllipse& section,
                          double sinAlpha2, const CaseScale& scale, Extended c) {
    const double size = scale.size;
    const double ag = std::fabs(inputs.ag), bg = std::fabs(inputs.bg);
    const double ratio = bg / ag;
    if (!(ratio <= kPencilShapeRatio && ratio >= 1 / kPencilShapeRatio))
        return false;
    if (!(std::fmin(ag, bg) >= kPencilGeoidPart * size))
        return false;
    if (!(c >= kPencilFociPart * scale.largestFocus))
        return false;
    const Extended a = inputs.a;
    if (!((a - c) * (a + c) >= kPencilSpheroidThinness * (a * a)))
        return false;
    if (!(sinAlpha2 >= kPencilAxisSine2))
        return false;
    const Extended v1 = ExtendedNorm3(section.V1), v2 = ExtendedNorm3(section.V2);
    const Extended major = Larger(v1, v2), minor = Smaller(v1, v2);
    if (!(minor * size >= kPencilMinorAxisPart * (a * a)))
        return false;
    return size * major <= kPencilSectionCurvature * (minor * minor);
}

// The touches the pencil's rounding of Δ took for none (kPencilTangentLine in Case.h), each shown
// as that point twice on its line: the ellipse's point nearest the line, where the unit circle
// meets the line's normal through the origin.
void ShowMissedTouches(const RunInputsRecord& inputs, const SectionEllipse& E, double size,
                       ResultPoints& points) {
    if (!points.linesFound)
        return;
    for (ResultLine& line : points.line) {
        if (line.valid)
            continue;
        const Extended l0 = line.coeffs[0], l1 = line.coeffs[1], l2 = line.coeffs[2];
        const Extended nu = l1 * l1 + l2 * l2;
        if (!(nu > 0) || !(l0 * l0 - nu <= kPencilTangentLine * nu))
            continue;
        const Extended norm = (l0 < 0 ? -1 : 1) * std::sqrt(nu);
        const double c = static_cast<double>(-l1 / norm), s = static_cast<double>(-l2 / norm);
        Vec4 inPlane, P;
        Combine(E.V1, E.V2, c, s, inPlane);
        Combine(E.M, inPlane, 1.0, 1.0, P);
        const Extended x = P.x / Extended(inputs.ag), y = P.y / Extended(inputs.ag),
                       z = P.z / Extended(inputs.bg);
        const Extended g = (x * x + y * y) + z * z - 1;
        const Extended gradient =
            2 * std::sqrt((x / inputs.ag) * (x / inputs.ag) + (y / inputs.ag) * (y / inputs.ag) +
                          (z / inputs.bg) * (z / inputs.bg));
        if (!(std::fabs(g) <= kPencilTouch * size * gradient))
            continue;
        line.valid = true;
        for (int j = 0; j < 2; ++j) {
            line.param[j][0] = c;
            line.param[j][1] = s;
            line.point[j] = P;
        }
    }
}

// The pencil of conics, the program's own method, with its checks: its section, points and control
// data in result, and u replaced by its unit vector in inputs when it computes. The cone's angle
// is added to scale, whatever the outcome.
PencilOutcome RunPencil(RunInputsRecord& inputs, CaseScale& scale, CaseResult& result) {
    SectionStart start;
    PencilOutcome pencil{PencilCanCompute(inputs, start), false, false, 0};
    AddConeAngle(inputs, scale);
    if (!pencil.computed)
        return pencil;
    double t2 = 0;
    ComputeSectionFromStart(start, inputs.F1, inputs.a, scale.cosFi, scale.sinFi, result.section,
                            pencil.sinAlpha2, t2);
    pencil.computed = PencilCanIntersect(inputs, pencil.sinAlpha2, t2);
    if (!pencil.computed)
        return pencil;
    inputs.u = start.unitAxis;
    IntersectWithGeoid(result.section, inputs.ag, inputs.bg, result.points);
    ShowMissedTouches(inputs, result.section, scale.size, result.points);
    ComputeControlData(result.points, inputs.F1, inputs.F2, inputs.u, inputs.ag, inputs.bg,
                       result.control);
    // Half the focal distance, for the contract's check and the trust in the count alike.
    const Extended c = HalfFocalDistance(inputs.F1, inputs.F2);
    pencil.holds = ControlDataAreFinite(result.points, result.control) &&
                   MeetsContract(result.points, inputs, scale, c);
    pencil.trusted =
        pencil.holds && PencilCountIsTrusted(inputs, result.section, pencil.sinAlpha2, scale, c);
    return pencil;
}

// The needs that no method can do without: finite values, a spheroid, a cone with an axis and an
// opening, a geoid with two semi-axes. The fallback computes everything else.
Cause CheckFallbackNeeds(const RunInputsRecord& inputs, double size) {
    const double values[] = {inputs.F1.x, inputs.F1.y, inputs.F1.z, inputs.F2.x, inputs.F2.y,
                             inputs.F2.z, inputs.a,    inputs.u.x,  inputs.u.y,  inputs.u.z,
                             inputs.fi,   inputs.ag,   inputs.bg};
    for (double value : values)
        if (!std::isfinite(value))
            return Cause::Span;
    if (!std::isfinite(size))
        return Cause::Span;
    // a more than half the focal distance, decided on exact squares: a needle whose a exceeds c by
    // the last of its digits is a spheroid still.
    SpheroidFrame spheroid;
    FormSpheroidFrame(inputs.F1, inputs.F2, inputs.a, spheroid);
    if (!(inputs.a > 0 && spheroid.b2 > 0))
        return Cause::SemiAxisTooShort;
    if (inputs.u.x == 0 && inputs.u.y == 0 && inputs.u.z == 0)
        return Cause::ZeroAxis;
    if (std::fmod(inputs.fi, 180.0) == 0)
        return Cause::DegenerateAngle;
    // A semi-axis this far below the case's size makes the geoid a disc or a needle thinner than
    // any rounding of the case; dividing by it would leave the double range.
    const double smallest = std::ldexp(size, -kSmallestSemiAxisExponent);
    if (!(std::fabs(inputs.ag) > smallest) || !(std::fabs(inputs.bg) > smallest))
        return Cause::ZeroSemiAxis;
    // A geoid thinner than the shapes computed is refused on its semi-axes' ratio, however it lies.
    const double ag = std::fabs(inputs.ag), bg = std::fabs(inputs.bg);
    if (std::fmin(ag, bg) < std::ldexp(std::fmax(ag, bg), -kThinnestGeoidExponent))
        return Cause::ZeroSemiAxis;
    const Extended thinnest = std::ldexp(Extended(size), -kThinnestSpheroidExponent);
    if (!(spheroid.b2 > thinnest * thinnest))
        return Cause::Span;
    return Cause::None;
}

// The fallback's section and points, or the cause it can't compute: its one refusal, an ellipse
// lying along the geoid all the way round.
Cause RunFallback(const RunInputsRecord& inputs, SectionEllipse& section, ResultPoints& points) {
    const FallbackStatus status = ComputeFallback(inputs.F1, inputs.F2, inputs.a, inputs.u,
                                                  inputs.fi, inputs.ag, inputs.bg, section, points);
    return status == FallbackStatus::Computed ? Cause::None : Cause::Clinging;
}

int PointCount(const ResultPoints& points) {
    int count = 0;
    for (const ResultLine& line : points.line)
        count += points.linesFound && line.valid ? 2 : 0;
    return count;
}

// True when the two results report as many points and each of fallback's lies within the
// tolerance (a fraction of the case's size) of a point of the pencil's.
bool SamePoints(const ResultPoints& pencil, const ResultPoints& fallback, double size,
                double fraction) {
    if (PointCount(pencil) != PointCount(fallback))
        return false;
    const Extended tolerance = Extended(fraction) * size;
    for (const ResultLine& line : fallback.line) {
        if (!fallback.linesFound || !line.valid)
            continue;
        for (const Vec4& P : line.point) {
            bool near = false;
            for (const ResultLine& other : pencil.line) {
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

// u scaled by the power of two that brings its largest component into [1/2, 1): u enters only by
// its direction, and the scaling changes no rounding, so every u along it gives the same answer
// to the bit, however short or long (the squares the pencil forms of a u of length 1e-170 would
// leave the doubles). Left as it is when zero or not finite, and where its squares keep far inside
// the doubles, which gives the same bits.
Vec4 ScaledAxis(const Vec4& u) {
    const double largest = std::fmax(std::fabs(u.x), std::fmax(std::fabs(u.y), std::fabs(u.z)));
    if (!(largest > 0) || !std::isfinite(largest) ||
        (largest >= kAxisSquaresInside && largest <= 1 / kAxisSquaresInside))
        return u;
    int exponent;
    std::frexp(largest, &exponent);
    return Vec4{.w = u.w,
                .x = std::ldexp(u.x, -exponent),
                .y = std::ldexp(u.y, -exponent),
                .z = std::ldexp(u.z, -exponent)};
}

}  // namespace

bool PencilStandsAlone(const RunInputsRecord& given) {
    RunInputsRecord inputs = given;
    inputs.u = ScaledAxis(given.u);
    CaseResult result{};
    CaseScale scale = ScaleOf(inputs);
    return RunPencil(inputs, scale, result).trusted;
}

void ComputeCase(RunInputsRecord& inputs, CaseResult& result) {
    result = CaseResult{};
    const Vec4 givenAxis = inputs.u;
    inputs.u = ScaledAxis(givenAxis);
    CaseScale scale = ScaleOf(inputs);  // the cone's angle added by RunPencil

    // The pencil first: its result stands where it holds and its count is trusted.
    const PencilOutcome pencil = RunPencil(inputs, scale, result);
    if (pencil.trusted) {
        result.status = CaseStatus::Computed;
        return;
    }

    // The fallback, where the case allows any method. Its needs are decided on the values
    // themselves, where the pencil's may have been decided on their rounded squares: its cause
    // is the true one.
    if (const Cause cause = CheckFallbackNeeds(inputs, scale.size); cause != Cause::None) {
        Refuse(cause, givenAxis, inputs, result);
        return;
    }
    SectionEllipse section;
    ResultPoints points;
    if (const Cause cause = RunFallback(inputs, section, points); cause != Cause::None) {
        Refuse(cause, givenAxis, inputs, result);
        return;
    }

    // The choice: the pencil's points stand when they hold and the fallback finds the same ones;
    // otherwise the fallback's, with the pencil's labels where they match one to one.
    const bool thinGeoid =
        std::fmin(std::fabs(inputs.ag), std::fabs(inputs.bg)) < kQuarterTurnThinGeoid * scale.size;
    const double sameWithin = std::fmod(inputs.fi, kQuarterTurnDegrees) == 0 && thinGeoid
                                  ? kQuarterTurnSamePointTolerance
                                  : kSamePointTolerance;
    if (pencil.holds && SamePoints(result.points, points, scale.size, sameWithin)) {
        result.status = CaseStatus::Computed;
        return;
    }
    if (!pencil.computed)
        UnitVector(givenAxis, inputs.u);
    LabelLikePencil(result.points, points);
    result.section = section;
    result.points = points;
    ComputeControlData(result.points, inputs.F1, inputs.F2, inputs.u, inputs.ag, inputs.bg,
                       result.control);
    // Inputs near the ends of the double range can carry a point or a control value beyond it;
    // no such number is shown.
    if (!ControlDataAreFinite(result.points, result.control)) {
        Refuse(Cause::OutOfRange, givenAxis, inputs, result);
        return;
    }
    if (!MeetsContract(result.points, inputs, scale, HalfFocalDistance(inputs.F1, inputs.F2))) {
        Refuse(Cause::Span, givenAxis, inputs, result);
        return;
    }
    result.status = CaseStatus::Computed;
}

}  // namespace prunik::cases
