// The arc tangent's estimate (Stages.h) and its bracket, inline for the callers that round the
// arc tangent on to double at once (ExtendedAtanToDouble, AtanToDoubleOf here, the geometry's
// degrees and arc cosine), so that none waits on a call. Accuracy contract: EstimateAtanOf(x) is
// within kEstimateErrorBound = 2^-61 of atan x, relatively, for finite |x| >= kAtanTinyArgument,
// and ExtendedAtanBracket's interval holds ExtendedAtan(x).
#pragma once

#include <cmath>
#include <cstdint>

#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"
#include "elementary/Reduction.h"
#include "elementary/Stages.h"
#include "elementary/Tables.h"
#include "elementary/Wide.h"

namespace prunik::elementary {

// For |x| < 2^-33, x^2/3 < 2^-66 < the half-gap below |x| relative: atan x rounds to x.
inline constexpr Extended kAtanTinyArgument = 0x1p-33L;

// The steps i/256 as Extended, for the divisions' denominators: a load in place of a conversion.
struct ExtendedSteps {
    Extended value[257];
};
constexpr ExtendedSteps MakeExtendedSteps() {
    ExtendedSteps s{};
    for (int i = 0; i <= 256; ++i) {
        s.value[i] = Extended(i) / 256;
    }
    return s;
}
inline constexpr ExtendedSteps kExtendedSteps = MakeExtendedSteps();

// The estimate: the reduction of the fast path (c = i/256 nearest to |x|, or for |x| > 1 from the
// table on its top bits, |d| <= 2^-8.4) and atan d = d − d³/3 + … + d⁹/9 (the remainder below
// 2^-96 of d), every step in plain Extended, each rounding at most 2^-64 of its result. None of
// them is magnified much, so the error stays within a few of them, below kEstimateErrorBound =
// 2^-61: for |x| <= 1, a − c is exact, a·c, 1 + a·c and the quotient round, 3·2^-64 of |d| <= 2^-9,
// and the sums add two roundings, against a result of at least 2^-9 (for a < 2^-9, c = 0 and d = a
// exactly): below 2^-61.6 of it. For |x| > 1, c·|x| rounds by at most 2^-63, divided by
// |x| + c >= 1, and the sums with π/2 add three roundings, against a result of at least π/4:
// below 2^-61.2 of it.
[[gnu::always_inline]] inline Extended EstimateAtan(Extended x) {
    const Extended ax = std::fabs(x);
    std::int64_t i;
    Extended d;
    if (ax > 1) {
        // The step from the top bits of |x|, read from the fields of x only here: for |x| <= 1
        // the step comes from Extended arithmetic, so that a value just formed (an inlined
        // caller's) need not go through memory first.
        int exponent = 0;
        std::uint64_t significand = 0;
        if constexpr (kFastPaths) {
#if PRUNIK_ELEMENTARY_WIDE
            const wide::Fields f = wide::FieldsOf(x);
            exponent = f.exponent;
            significand = f.significand;
#endif
        } else {
            const Extended m = std::frexp(ax, &exponent);  // |x| = m·2^e, m in [1/2, 1)
            significand = static_cast<std::uint64_t>(std::ldexp(m, 64));
            exponent -= 64;
        }
        const int E = exponent + 63;  // |x| in [2^E, 2^(E + 1)), E >= 0
        i = E >= 9 ? 0
                   : tables::kAtanReciprocalStep[E == 0 ? (significand >> 54) & 511
                                                        : 512 + ((E - 1) << 8) +
                                                              ((significand >> 55) & 255)];
        const Extended c = kExtendedSteps.value[i];
        d = (1 - c * ax) / (ax + c);
    } else {
        const Extended step = NearestInteger(ax * 256);  // 0 below 2^-9, where d = |x|
        i = ToInteger(step);
        const Extended c = step * 0x1p-8L;
        d = (ax - c) / (1 + ax * c);
    }
    const Extended z = d * d;
    const Extended z2 = z * z;
    const Extended series =
        d * z * ((-1.0L / 3 + z * (1.0L / 5)) + z2 * (-1.0 / 7 + z * (1.0 / 9)));
    const tables::ExtendedPair& T = tables::kAtanOfStepPair[i];
    Extended y = T.hi + (d + (series + T.lo));
    if (ax > 1) {
        y = tables::kPio2Pair.hi - (y - tables::kPio2Pair.lo);
    }
    return x < 0 ? -y : y;
}

// The estimate of x, finite |x| >= 2^-33.
[[gnu::always_inline]] inline Extended EstimateAtanOf(Extended x) {
    return EstimateAtan(x);
}

// The estimate's bracket, for a caller whose own rounding to double is monotonic in the arc
// tangent: true, with ExtendedAtan(x) within [y − margin, y + margin], for finite
// |x| >= kAtanTinyArgument; false otherwise.
[[gnu::always_inline]] inline bool ExtendedAtanBracket(Extended x, Extended& y, Extended& margin) {
    if (!(std::fabs(x) >= kAtanTinyArgument && std::fabs(x) < kInfinity)) {
        return false;
    }
    y = EstimateAtanOf(x);
    margin = std::fabs(y) * kEstimateMargin;
    return true;
}

// ExtendedAtanToDouble (ExtendedMath.h), inline for the callers that round the arc tangent on at
// once: the estimate's rounding test widens it by kEstimateMargin of itself, which puts the
// correctly rounded arc tangent between y − margin and y + margin; every step after it (adding the
// offset, rounding to double) is monotonic, so when both ends give one double, so does the result.
[[gnu::always_inline]] inline double AtanToDoubleOf(Extended x, Extended offset) {
    Extended y = 0, margin = 0;
    if (ExtendedAtanBracket(x, y, margin)) {
        const double lo = static_cast<double>((y - margin) + offset);
        const double hi = static_cast<double>((y + margin) + offset);
        if (lo == hi) {
            return lo;
        }
    }
    return static_cast<double>(ExtendedAtan(x) + offset);
}

}  // namespace prunik::elementary
