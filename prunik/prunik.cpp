#include "prunik/prunik.h"

#include <cmath>
#include <iterator>

#include "case/Case.h"
#include "case/Refusal.h"
#include "case/ReportedPoints.h"
#include "case/Variables.h"

using namespace prunik::cases;

namespace prunik {

namespace {

// The one cause that the case never gives: its values never hold an inf or a NaN, since neither
// the input dialog nor the batch's reader takes one (the batch says "neni konecne realne cislo" of
// the field); the library's caller can pass one.
constexpr std::string_view kNotFiniteMessage =
    "Hodnota neni konecne realne cislo: zadejte konecna cisla (promenne 1 az 13).";
constexpr std::string_view kNotFiniteEnglish =
    "A value is not a finite real number: enter finite numbers (variables 1 to 13).";

// Each cause of ours but not_finite beside the case's own: one row a cause of the case's table.
struct CausePair {
    Refusal ours;
    cases::Cause theirs;
};
constexpr CausePair kCauses[] = {
    {Refusal::none, cases::Cause::None},
    {Refusal::semi_axis_too_short, cases::Cause::SemiAxisTooShort},
    {Refusal::zero_axis, cases::Cause::ZeroAxis},
    {Refusal::degenerate_angle, cases::Cause::DegenerateAngle},
    {Refusal::zero_semi_axis, cases::Cause::ZeroSemiAxis},
    {Refusal::out_of_range, cases::Cause::OutOfRange},
    {Refusal::span, cases::Cause::Span},
    {Refusal::clinging, cases::Cause::Clinging},
};

// Every cause of the case's table is in kCauses once, and every one of ours once, not_finite
// apart: a cause added on either side without the other fails to compile.
constexpr bool CausesPairOneToOne() {
    if (std::size(kCauses) != std::size(cases::kCauseTexts) ||
        std::size(kCauses) != static_cast<std::size_t>(Refusal::not_finite))
        return false;
    for (std::size_t a = 0; a < std::size(kCauses); ++a) {
        if (kCauses[a].ours == Refusal::not_finite)
            return false;
        for (std::size_t b = 0; b < a; ++b)
            if (kCauses[a].ours == kCauses[b].ours || kCauses[a].theirs == kCauses[b].theirs)
                return false;
    }
    return true;
}
static_assert(CausesPairOneToOne());

cases::Cause CauseOfCase(Refusal cause) {
    for (const CausePair& pair : kCauses)
        if (pair.ours == cause)
            return pair.theirs;
    return cases::Cause::None;
}

Refusal OurCause(cases::Cause cause) {
    for (const CausePair& pair : kCauses)
        if (pair.theirs == cause)
            return pair.ours;
    return Refusal::none;
}

static_assert(sizeof Points::point / sizeof(Point) == cases::kMaxReportedPoints);

}  // namespace

std::string_view message(Refusal cause) noexcept {
    return cause == Refusal::not_finite ? kNotFiniteMessage
                                        : cases::CauseMessage(CauseOfCase(cause));
}

std::string_view english(Refusal cause) noexcept {
    return cause == Refusal::not_finite ? kNotFiniteEnglish
                                        : cases::CauseEnglish(CauseOfCase(cause));
}

Result compute(const Case& c) noexcept {
    // The thirteen values in the batch's columns, bound as a batch line's are.
    const double values[cases::kVariableCount] = {
        c.F1.x, c.F1.y, c.F1.z, c.F2.x, c.F2.y, c.F2.z, c.a, c.u.x, c.u.y, c.u.z, c.fi, c.ag, c.bg};
    Result result{Status::bad_input, Refusal::not_finite, Points{0, {}}};
    for (double value : values)
        if (!std::isfinite(value))
            return result;
    cases::RunInputsRecord inputs;
    cases::BindValues(values, inputs);
    cases::CaseResult computed;
    cases::ComputeCase(inputs, computed);
    switch (computed.status) {
        case CaseStatus::Computed:
            result.status = Status::computed;
            break;
        case CaseStatus::InputsRefused:
            result.status = Status::refused;
            break;
        case CaseStatus::OutOfRange:
            result.status = Status::out_of_range;
            break;
    }
    result.refusal = OurCause(computed.refusal);
    cases::ReportedPoints list;
    cases::ListReportedPoints(computed, inputs.ag, inputs.bg, list);
    result.points.count = list.count;
    for (int k = 0; k < list.count; ++k) {
        const ReportedPoint& p = list.points[k];
        result.points.point[k] = Point{p.i,   p.j,   p.x,     p.y,        p.z,        p.PF1,
                                       p.PF2, p.sum, p.angle, p.residual, p.latitude, p.longitude};
    }
    return result;
}

std::string_view version() noexcept {
    return PRUNIK_VERSION;
}

}  // namespace prunik
