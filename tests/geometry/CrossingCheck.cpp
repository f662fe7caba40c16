#include "tests/geometry/CrossingCheck.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "tests/geometry/ContractOracle.h"

namespace prunik::geometry {

using namespace prunik::cases;

namespace {

double Distance(const double* p, double x, double y, double z) {
    return std::hypot(p[0] - x, p[1] - y, p[2] - z);
}

// The case lies beyond what a double holds (CrossingCheck.h, kSpanLimit).
bool BeyondTheDoubles(const double* values, const OracleSection& section) {
    const double L = section.scale;
    double smallest = std::fmin(std::fabs(values[11]), std::fabs(values[12]));
    if (section.minorRatio > 0)
        smallest = std::fmin(smallest, section.minorRatio * std::fabs(values[6]));
    return !(L <= kSpanLimit * DBL_MAX) || L * kContractTolerance < DBL_MIN ||
           smallest < kSpanRatio * L;
}

RefusalTruth Holds(bool cause) {
    return cause ? RefusalTruth::True : RefusalTruth::False;
}

}  // namespace

const char* RefusalName(Cause cause) {
    switch (cause) {
        case Cause::None:
            return "none";
        case Cause::SemiAxisTooShort:
            return "semi-axis too short";
        case Cause::ZeroAxis:
            return "zero axis";
        case Cause::DegenerateAngle:
            return "degenerate angle";
        case Cause::ZeroSemiAxis:
            return "zero semi-axis";
        case Cause::OutOfRange:
            return "out of range";
        case Cause::Span:
            return "span";
        case Cause::Clinging:
            return "clinging";
        default:
            return "another cause";
    }
}

RefusalTruth JudgeRefusal(Cause cause, const double* values, const OracleSection& section) {
    switch (cause) {
        case Cause::None:
            return RefusalTruth::True;
        case Cause::SemiAxisTooShort:
            return Holds(section.Lacks(SectionKind::NoSpheroid));
        case Cause::ZeroAxis:
            return Holds(section.Lacks(SectionKind::NoAxis));
        case Cause::DegenerateAngle:
            // A multiple of 180 alone: a cone narrower than a rounding is computed as the ray it
            // is to within the contract.
            return Holds(section.Lacks(SectionKind::Ray));
        case Cause::ZeroSemiAxis: {
            // The program's stated cuts: a semi-axis below 2^-kSmallestSemiAxisExponent of L, or
            // below 2^-kThinnestGeoidExponent of the other.
            const double ag = std::fabs(values[11]), bg = std::fabs(values[12]);
            return Holds(
                section.Lacks(SectionKind::NoGeoid) ||
                std::fmin(ag, bg) <= std::ldexp(section.scale, -kSmallestSemiAxisExponent) ||
                std::fmin(ag, bg) < std::ldexp(std::fmax(ag, bg), -kThinnestGeoidExponent));
        }
        case Cause::OutOfRange:
            // Or a point a rounding of the case (2^-53·L) off a semi-axis s of the geoid, where
            // the geoid's equation, the residual every point shows, is about (2^-53·L/s)².
            return Holds(BeyondTheDoubles(values, section) ||
                         std::fmin(std::fabs(values[11]), std::fabs(values[12])) <
                             0x1p-53 * section.scale / std::sqrt(DBL_MAX));
        case Cause::Span:
            // Or the program's stated cut: a spheroid's b below 2^-kThinnestSpheroidExponent of L.
            return Holds(BeyondTheDoubles(values, section) ||
                         (section.minorRatio > 0 &&
                          section.minorRatio * std::fabs(values[6]) <
                              std::ldexp(section.scale, -kThinnestSpheroidExponent)));
        case Cause::Clinging:
            // Crossings that can't be told apart, or a curve that only nearly reaches the geoid,
            // where points of the contract may or may not be there; and only where they are all
            // there is: no good crossing is lost.
            return Holds((section.inseparable || section.nearMisses > 0) &&
                         section.GoodCount() == 0);
        default:
            return RefusalTruth::Unjudged;
    }
}

void RunProgram(const double* values, ProgramOutcome& outcome) {
    RunInputsRecord inputs;
    BindValues(values, inputs);
    CaseResult result;
    ComputeCase(inputs, result);
    outcome.status = result.status;
    outcome.refusal = result.refusal;
    ListReportedPoints(result, values[11], values[12], outcome.points);
}

bool AllCrossingsGood(const OracleSection& s) {
    if (s.kind != SectionKind::Curve || s.inseparable)
        return false;
    for (int i = 0; i < s.count; ++i)
        if (!s.crossing[i].good)
            return false;
    return true;
}

bool SameCountUnderSymmetry(bool exact, const OracleSection& moved, const OracleSection& base) {
    const bool clean = !base.inseparable && base.nearMisses == 0 && !base.alongGeoid;
    if (exact)
        return clean;
    return clean && AllCrossingsGood(moved) && AllCrossingsGood(base) &&
           moved.count == base.count && moved.nearMisses == 0;
}

double ReportTolerance(const OracleCrossing& crossing) {
    return std::fmax(kReportedPointTolerance,
                     4 * kContractTolerance / (crossing.sine * crossing.sineNormals));
}

void CheckCrossings(const double* values, CrossingVerdict& v) {
    OracleSection section;
    FindCrossings(values, section);
    ProgramOutcome program;
    RunProgram(values, program);
    JudgeOutcome(values, section, program, v);
}

void JudgeOutcome(const double* values, const OracleSection& section, const ProgramOutcome& program,
                  CrossingVerdict& v) {
    v = CrossingVerdict{};
    v.section = section;
    v.program = program;
    const OracleSection& s = v.section;
    const double L = s.scale;
    v.good = s.GoodCount();
    char text[512];
    const auto fault = [&v, values](const char* what) {
        if (v.problem.empty())
            v.problem = what + std::string(": ") + DescribeInputs(values);
    };

    if (v.program.status != CaseStatus::Computed) {
        v.refusal = JudgeRefusal(v.program.refusal, values, s);
        (v.refusal == RefusalTruth::True ? v.refusedGood : v.missed) = v.good;
        if (v.refusal == RefusalTruth::True)
            return;
        std::snprintf(
            text, sizeof text, "refused (%s: \"%s\") where the cause %s; %d good crossings",
            RefusalName(v.program.refusal), std::string(CauseMessage(v.program.refusal)).c_str(),
            v.FalseRefusal() ? "does not hold" : "is not known to the check", v.good);
        fault(text);
        return;
    }
    v.refusal = RefusalTruth::True;

    const ReportedPoints& reported = v.program.points;
    ContractOracle contract(values);
    for (int k = 0; k < reported.count; ++k) {
        const ReportedPoint& X = reported.points[k];
        const ContractDistances d = contract.Measure(X.x, X.y, X.z);
        v.worst = std::fmax(v.worst, d.Worst());
        if (d.Met())
            continue;
        ++v.offContract;
        std::snprintf(text, sizeof text,
                      "point P(%d,%d) (%.17g, %.17g, %.17g) lies %.3g L off the %s", X.i, X.j, X.x,
                      X.y, X.z, d.Worst(), d.WorstSurface());
        fault(text);
    }

    // Each good crossing takes the nearest reported point not yet taken, if it is near enough.
    bool taken[kMaxReportedPoints] = {};
    for (int i = 0; i < s.count; ++i) {
        const OracleCrossing& x = s.crossing[i];
        if (!x.good)
            continue;
        int nearest = -1;
        double distance = INFINITY;
        for (int k = 0; k < reported.count; ++k) {
            const ReportedPoint& X = reported.points[k];
            const double d = Distance(x.point, X.x, X.y, X.z);
            if (!taken[k] && d < distance)
                nearest = k, distance = d;
        }
        // Where the crossings can't be told apart at the contract's tolerance, the points that
        // meet it run along the curve from the crossing, as far as the other crossings lie.
        const double tolerance = s.inseparable
                                     ? std::fmax(ReportTolerance(x), kGoodCrossingSeparation)
                                     : ReportTolerance(x);
        if (nearest >= 0 && distance <= tolerance * L) {
            taken[nearest] = true;
            continue;
        }
        ++v.missed;
        std::snprintf(text, sizeof text,
                      "the good crossing (%.17g, %.17g, %.17g) (sine %.3g, normals' %.3g) is not "
                      "reported: %d points, the nearest %.3g L off",
                      x.point[0], x.point[1], x.point[2], x.sine, x.sineNormals, reported.count,
                      distance / L);
        fault(text);
    }

    for (int k = 0; k < reported.count; ++k) {
        const ReportedPoint& X = reported.points[k];
        bool near = false;
        for (int i = 0; i < s.count; ++i)
            near = near || Distance(s.crossing[i].point, X.x, X.y, X.z) <=
                               10 * ReportTolerance(s.crossing[i]) * L;
        for (int i = 0; i < s.nearMisses; ++i)
            near = near || Distance(s.nearMiss[i], X.x, X.y, X.z) <= s.nearMissReach[i] * L;
        v.spurious += !near && !s.alongGeoid;
    }
}

}  // namespace prunik::geometry
