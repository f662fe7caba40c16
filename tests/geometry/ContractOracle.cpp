#include "tests/geometry/ContractOracle.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace prunik::geometry {

namespace {

// A NaN counts as the largest distance.
double Key(double d) {
    return std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
}

}  // namespace

double ContractDistances::Worst() const {
    return std::fmax(Key(geoid), std::fmax(Key(spheroid), Key(cone)));
}

const char* ContractDistances::WorstSurface() const {
    if (Key(spheroid) > Key(geoid) && Key(spheroid) >= Key(cone))
        return "spheroid";
    if (Key(cone) > Key(geoid) && Key(cone) > Key(spheroid))
        return "cone";
    return "geoid";
}

bool ContractDistances::Met() const {
    return geoid <= kContractTolerance && spheroid <= kContractTolerance &&
           cone <= kContractTolerance;
}

ContractOracle::ContractOracle(const double* values) {
    for (int i = 0; i < kCount; ++i)
        InitInline(r_[i], kOracleBits, digits_[i]);
    for (int i = 0; i < 3; ++i) {
        mpfr_set_d(r_[kF1 + i], values[i], MPFR_RNDN);  // exact
        mpfr_set_d(r_[kF2 + i], values[3 + i], MPFR_RNDN);
        mpfr_set_d(r_[kU + i], values[7 + i], MPFR_RNDN);
    }
    mpfr_set_d(r_[kA], values[6], MPFR_RNDN);
    // The spheroid's frame: S, the unit axis, and b² = a² − |F1 − F2|²/4, each difference and
    // square exact at this precision.
    mpfr_set_zero(r_[kT1], 1);
    for (int i = 0; i < 3; ++i) {
        mpfr_add(r_[kS + i], r_[kF1 + i], r_[kF2 + i], MPFR_RNDN);
        mpfr_div_ui(r_[kS + i], r_[kS + i], 2, MPFR_RNDN);
        mpfr_sub(r_[kE + i], r_[kF1 + i], r_[kF2 + i], MPFR_RNDN);
        mpfr_sqr(r_[kT0], r_[kE + i], MPFR_RNDN);
        mpfr_add(r_[kT1], r_[kT1], r_[kT0], MPFR_RNDN);
    }
    mpfr_sqr(r_[kB2], r_[kA], MPFR_RNDN);
    mpfr_div_ui(r_[kT0], r_[kT1], 4, MPFR_RNDN);
    mpfr_sub(r_[kB2], r_[kB2], r_[kT0], MPFR_RNDN);
    mpfr_sqrt(r_[kT1], r_[kT1], MPFR_RNDN);
    for (int i = 0; i < 3; ++i)
        if (!mpfr_zero_p(r_[kT1]))
            mpfr_div(r_[kE + i], r_[kE + i], r_[kT1], MPFR_RNDN);
    mpfr_set_d(r_[kAg2], values[11], MPFR_RNDN);
    mpfr_sqr(r_[kAg2], r_[kAg2], MPFR_RNDN);
    mpfr_set_d(r_[kBg2], values[12], MPFR_RNDN);
    mpfr_sqr(r_[kBg2], r_[kBg2], MPFR_RNDN);

    // φ = arccos(cos fi): cos φ = cos fi and sin φ = |sin fi|. fi·π/180 keeps about 1170 bits
    // after the point at the largest double, so its sine and cosine are far more accurate than
    // the contract needs.
    mpfr_const_pi(r_[kT0], MPFR_RNDN);
    mpfr_mul_d(r_[kT0], r_[kT0], values[10], MPFR_RNDN);
    mpfr_div_ui(r_[kT0], r_[kT0], 180, MPFR_RNDN);
    mpfr_sin_cos(r_[kSin], r_[kCos], r_[kT0], MPFR_RNDN);
    mpfr_abs(r_[kSin], r_[kSin], MPFR_RNDN);

    // |u|.
    mpfr_sqr(r_[kNormU], r_[kU], MPFR_RNDN);
    for (int i = 1; i < 3; ++i) {
        mpfr_sqr(r_[kT0], r_[kU + i], MPFR_RNDN);
        mpfr_add(r_[kNormU], r_[kNormU], r_[kT0], MPFR_RNDN);
    }
    mpfr_sqrt(r_[kNormU], r_[kNormU], MPFR_RNDN);

    // L = max(|F1|, |F2|, |a|, |ag|, |bg|).
    mpfr_set_zero(r_[kL], 1);
    for (int focus : {kF1, kF2}) {
        mpfr_sqr(r_[kT1], r_[focus], MPFR_RNDN);
        for (int i = 1; i < 3; ++i) {
            mpfr_sqr(r_[kT0], r_[focus + i], MPFR_RNDN);
            mpfr_add(r_[kT1], r_[kT1], r_[kT0], MPFR_RNDN);
        }
        mpfr_sqrt(r_[kT1], r_[kT1], MPFR_RNDN);
        mpfr_max(r_[kL], r_[kL], r_[kT1], MPFR_RNDN);
    }
    for (double length : {values[6], values[11], values[12]}) {
        mpfr_set_d(r_[kT0], std::fabs(length), MPFR_RNDN);
        mpfr_max(r_[kL], r_[kL], r_[kT0], MPFR_RNDN);
    }
    scale_ = mpfr_get_d(r_[kL], MPFR_RNDN);
}

double ContractOracle::Relative() {
    if (mpfr_nan_p(r_[kT0]))
        return std::numeric_limits<double>::infinity();
    mpfr_abs(r_[kT0], r_[kT0], MPFR_RNDN);
    mpfr_div(r_[kT0], r_[kT0], r_[kL], MPFR_RNDN);
    if (mpfr_nan_p(r_[kT0]))  // 0/0: a zero L and a point on the surface
        return 0;
    return mpfr_get_d(r_[kT0], MPFR_RNDN);
}

ContractDistances ContractOracle::Measure(double x, double y, double z) {
    ContractDistances d{};
    const double point[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(point[i])) {
            const double bad = std::numeric_limits<double>::infinity();
            return ContractDistances{bad, bad, bad};
        }
        mpfr_set_d(r_[kP + i], point[i], MPFR_RNDN);
    }

    // The geoid: g = x²/ag² + y²/ag² + z²/bg² − 1 and ∇g = 2·(x/ag², y/ag², z/bg²).
    mpfr_set_si(r_[kT1], -1, MPFR_RNDN);
    mpfr_set_zero(r_[kT2], 1);
    for (int i = 0; i < 3; ++i) {
        const mpfr_t& semiAxis2 = i < 2 ? r_[kAg2] : r_[kBg2];
        mpfr_div(r_[kT3], r_[kP + i], semiAxis2, MPFR_RNDN);  // half a component of ∇g
        mpfr_mul(r_[kT0], r_[kT3], r_[kP + i], MPFR_RNDN);
        mpfr_add(r_[kT1], r_[kT1], r_[kT0], MPFR_RNDN);
        mpfr_sqr(r_[kT3], r_[kT3], MPFR_RNDN);
        mpfr_add(r_[kT2], r_[kT2], r_[kT3], MPFR_RNDN);
    }
    mpfr_sqrt(r_[kT2], r_[kT2], MPFR_RNDN);
    mpfr_mul_ui(r_[kT2], r_[kT2], 2, MPFR_RNDN);
    // At the centre ∇g = 0 while g = −1: the distance is not defined, and the point fails.
    mpfr_div(r_[kT0], r_[kT1], r_[kT2], MPFR_RNDN);
    d.geoid = Relative();

    // The spheroid: v = P − F1 and w = P − F2 (exact), the sum of their lengths against 2a, over
    // the length of the gradient v/|v| + w/|w| (a zero vector contributes nothing to it).
    mpfr_set_zero(r_[kT1], 1);
    mpfr_set_zero(r_[kT2], 1);
    for (int i = 0; i < 3; ++i) {
        mpfr_sub(r_[kV + i], r_[kP + i], r_[kF1 + i], MPFR_RNDN);
        mpfr_sub(r_[kW + i], r_[kP + i], r_[kF2 + i], MPFR_RNDN);
        mpfr_sqr(r_[kT0], r_[kV + i], MPFR_RNDN);
        mpfr_add(r_[kT1], r_[kT1], r_[kT0], MPFR_RNDN);
        mpfr_sqr(r_[kT0], r_[kW + i], MPFR_RNDN);
        mpfr_add(r_[kT2], r_[kT2], r_[kT0], MPFR_RNDN);
    }
    mpfr_sqrt(r_[kT1], r_[kT1], MPFR_RNDN);  // PF1
    mpfr_sqrt(r_[kT2], r_[kT2], MPFR_RNDN);  // PF2
    mpfr_set_zero(r_[kT4], 1);
    for (int i = 0; i < 3; ++i) {
        mpfr_set_zero(r_[kCross + i], 1);
        if (!mpfr_zero_p(r_[kT1])) {
            mpfr_div(r_[kT0], r_[kV + i], r_[kT1], MPFR_RNDN);
            mpfr_add(r_[kCross + i], r_[kCross + i], r_[kT0], MPFR_RNDN);
        }
        if (!mpfr_zero_p(r_[kT2])) {
            mpfr_div(r_[kT0], r_[kW + i], r_[kT2], MPFR_RNDN);
            mpfr_add(r_[kCross + i], r_[kCross + i], r_[kT0], MPFR_RNDN);
        }
        mpfr_sqr(r_[kT0], r_[kCross + i], MPFR_RNDN);
        mpfr_add(r_[kT4], r_[kT4], r_[kT0], MPFR_RNDN);
    }
    mpfr_sqrt(r_[kT4], r_[kT4], MPFR_RNDN);
    mpfr_add(r_[kT3], r_[kT1], r_[kT2], MPFR_RNDN);
    mpfr_sub(r_[kT3], r_[kT3], r_[kA], MPFR_RNDN);
    mpfr_sub(r_[kT3], r_[kT3], r_[kA], MPFR_RNDN);
    if (mpfr_zero_p(r_[kT3]))
        mpfr_set_zero(r_[kT0], 1);  // on the surface, even where the gradient vanishes
    else
        mpfr_div(r_[kT0], r_[kT3], r_[kT4], MPFR_RNDN);  // x/0 = ∞: off a flat spheroid's segment
    const double focalSum = Relative();
    // The same to first order from the spheroid's equation in its own frame, f = x²/a² + ρ²/b²
    // − 1 over |∇f| = 2·√(x²/a⁴ + ρ²/b⁴), x along its axis from S and ρ across: the two agree
    // off the focal segment, where PF1 + PF2 has no gradient and the first form is no measure.
    // The nearer of the two counts.
    mpfr_set_zero(r_[kT1], 1);  // x
    mpfr_set_zero(r_[kT2], 1);  // |P − S|²
    for (int i = 0; i < 3; ++i) {
        mpfr_sub(r_[kT0], r_[kP + i], r_[kS + i], MPFR_RNDN);
        mpfr_mul(r_[kT3], r_[kT0], r_[kE + i], MPFR_RNDN);
        mpfr_add(r_[kT1], r_[kT1], r_[kT3], MPFR_RNDN);
        mpfr_sqr(r_[kT0], r_[kT0], MPFR_RNDN);
        mpfr_add(r_[kT2], r_[kT2], r_[kT0], MPFR_RNDN);
    }
    mpfr_sqr(r_[kT3], r_[kT1], MPFR_RNDN);
    mpfr_sub(r_[kT2], r_[kT2], r_[kT3], MPFR_RNDN);  // ρ²
    mpfr_sqr(r_[kT4], r_[kA], MPFR_RNDN);             // a²
    mpfr_div(r_[kT3], r_[kT3], r_[kT4], MPFR_RNDN);   // x²/a²
    mpfr_div(r_[kT0], r_[kT2], r_[kB2], MPFR_RNDN);   // ρ²/b²
    mpfr_add(r_[kT3], r_[kT3], r_[kT0], MPFR_RNDN);
    mpfr_sub_ui(r_[kT3], r_[kT3], 1, MPFR_RNDN);      // f
    mpfr_div(r_[kT1], r_[kT1], r_[kT4], MPFR_RNDN);   // x/a²
    mpfr_sqr(r_[kT1], r_[kT1], MPFR_RNDN);
    mpfr_sqr(r_[kT0], r_[kB2], MPFR_RNDN);
    mpfr_div(r_[kT2], r_[kT2], r_[kT0], MPFR_RNDN);   // ρ²/b⁴
    mpfr_add(r_[kT1], r_[kT1], r_[kT2], MPFR_RNDN);
    mpfr_sqrt(r_[kT1], r_[kT1], MPFR_RNDN);
    mpfr_mul_ui(r_[kT1], r_[kT1], 2, MPFR_RNDN);
    if (mpfr_sgn(r_[kB2]) <= 0)
        mpfr_set_nan(r_[kT0]);  // no spheroid: the distance is not defined
    else
        mpfr_div(r_[kT0], r_[kT3], r_[kT1], MPFR_RNDN);
    const double frameForm = Relative();
    // And, where both first orders vanish (at the centre), the distance can't exceed |P − S| + b:
    // the spheroid holds the point b from S across its axis. A sphere smaller than a rounding of
    // its centre is met so.
    mpfr_set_zero(r_[kT1], 1);
    for (int i = 0; i < 3; ++i) {
        mpfr_sub(r_[kT0], r_[kP + i], r_[kS + i], MPFR_RNDN);
        mpfr_sqr(r_[kT0], r_[kT0], MPFR_RNDN);
        mpfr_add(r_[kT1], r_[kT1], r_[kT0], MPFR_RNDN);
    }
    mpfr_sqrt(r_[kT1], r_[kT1], MPFR_RNDN);
    if (mpfr_sgn(r_[kB2]) <= 0) {
        mpfr_set_nan(r_[kT0]);
    } else {
        mpfr_sqrt(r_[kT0], r_[kB2], MPFR_RNDN);
        mpfr_add(r_[kT0], r_[kT0], r_[kT1], MPFR_RNDN);
    }
    d.spheroid = std::fmin(std::fmin(focalSum, frameForm), Relative());

    // The cone: PF1·sin(angle(v, u)) = |v × u|/|u| and PF1·cos(angle(v, u)) = v·u/|u|, so
    // PF1·sin(angle − φ) = (|v × u|·cos φ − (v·u)·sin φ)/|u|, with no angle formed. u = 0 gives
    // 0/0 and fails.
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        mpfr_mul(r_[kCross + i], r_[kV + j], r_[kU + k], MPFR_RNDN);
        mpfr_mul(r_[kT0], r_[kV + k], r_[kU + j], MPFR_RNDN);
        mpfr_sub(r_[kCross + i], r_[kCross + i], r_[kT0], MPFR_RNDN);
    }
    mpfr_sqr(r_[kT1], r_[kCross], MPFR_RNDN);
    mpfr_mul(r_[kT2], r_[kV], r_[kU], MPFR_RNDN);
    for (int i = 1; i < 3; ++i) {
        mpfr_sqr(r_[kT0], r_[kCross + i], MPFR_RNDN);
        mpfr_add(r_[kT1], r_[kT1], r_[kT0], MPFR_RNDN);
        mpfr_mul(r_[kT0], r_[kV + i], r_[kU + i], MPFR_RNDN);
        mpfr_add(r_[kT2], r_[kT2], r_[kT0], MPFR_RNDN);
    }
    mpfr_sqrt(r_[kT1], r_[kT1], MPFR_RNDN);
    mpfr_mul(r_[kT1], r_[kT1], r_[kCos], MPFR_RNDN);
    mpfr_mul(r_[kT2], r_[kT2], r_[kSin], MPFR_RNDN);
    mpfr_sub(r_[kT3], r_[kT1], r_[kT2], MPFR_RNDN);
    mpfr_div(r_[kT0], r_[kT3], r_[kNormU], MPFR_RNDN);
    if (mpfr_zero_p(r_[kNormU]))
        mpfr_set_nan(r_[kT0]);
    d.cone = Relative();
    return d;
}

std::string DescribeInputs(const double* values) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "F1=(%.17g, %.17g, %.17g) F2=(%.17g, %.17g, %.17g) a=%.17g u=(%.17g, %.17g, "
                  "%.17g) fi=%.17g ag=%.17g bg=%.17g",
                  values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                  values[7], values[8], values[9], values[10], values[11], values[12]);
    return text;
}

}  // namespace prunik::geometry
