// The arc tangent, correctly rounded: ExtendedAtan and ExtendedAtanToDouble, with their stages
// (Stages.h) in the order they are tried.
// As the project computed it before its fast path (elementary/), kept as the reference that the
// fast path is compared with.
//
// Special cases: NaN, ±0 and |x| < kAtanTinyArgument give x, ±∞ give ±π/2 rounded.
//
// The first pair stage, the fast path, within kFirstPairErrorBound = 2^-74 (estimate 2^-77):
// the reduction is the second stage's, and d³/3, below 2^-17.5 of the result, is left to plain
// Extended. Its rounding test is first_pair::Rounds.
//
// The accurate path: the second pair stage, within kSecondPairErrorBound = 2^-86 (estimate
// 2^-95): d as a pair from one correction of its quotient, the series to d^13 (remainder below
// 2^-115); its rounding test is second_pair::Rounds. Then the interval stage, which decides every
// case.
//
// The estimate, for the values rounded to double at once, within kEstimateErrorBound = 2^-61.
#include <cmath>
#include <cstdint>

#include "elementary/Stages.h"
#include "tests/elementary/present/ExtendedMath.h"
#include "tests/elementary/present/Reduction.h"
#include "tests/elementary/present/Stages.h"
#include "tests/elementary/present/Tables.h"

namespace prunik::elementary::present {

namespace {

// For |x| < 2^-33, x^2/3 < 2^-66 < the half-gap below |x| relative: atan x rounds to x.
constexpr Extended kAtanTinyArgument = 0x1p-33L;
// From here on atan x = π/2 − d with d = 1/x below 2^-64: rounding d costs below 2^-128 of π/2.
constexpr Extended kAtanHugeArgument = 0x1p64L;

// atan a = atan c + atan d with c = i/128 next to a and d = (a − c)/(1 + a·c), |d| <= 2^-8;
// a = |x|, or a = 1/|x| for |x| > 1 (atan |x| = π/2 − atan a), where d = (1 − c·|x|)/(|x| + c)
// needs no pair for 1/|x|. d is a pair: next to small steps it is as large as the result. Both
// pair stages share it, and the sum of FinishAtan.
struct AtanReduced {
    bool negative;
    bool large;
    int i;
    Ext2 d;
};

[[gnu::always_inline]] inline AtanReduced ReduceAtan(Extended x) {
    AtanReduced reduced;
    reduced.negative = x < 0;
    const Extended ax = std::fabs(x);
    reduced.large = ax > 1;
    // c from the rounded step itself, so that the arithmetic need not wait for the index.
    const Extended step = NearestInteger((reduced.large ? 1 / ax : ax) * 128);
    reduced.i = static_cast<int>(ToInteger(step));
    const Extended c = step / 128;
    Ext2 numerator;
    Ext2 denominator;
    if (!reduced.large) {
        numerator = {ax - c, 0};  // exact by Sterbenz's lemma
        const Ext2 ac = TwoProduct(ax, c);
        denominator = FastTwoSum(1, ac.hi);  // 1 >= a·c
        denominator.lo += ac.lo;
    } else {
        // c·|x| is in [2/3, 2] for i >= 1, so 1 − c·|x| is exact (Sterbenz); 1 for i = 0.
        const Ext2 cx = ax < kAtanHugeArgument ? TwoProduct(c, ax) : Ext2{0, 0};
        numerator = TwoSum(1 - cx.hi, -cx.lo);
        denominator = TwoSum(ax, c);
    }
    // d from one division: the quotient through the reciprocal, within a few units of 2^-64,
    // corrected by the quotient of its remainder, which the reciprocal gives to 2^-63 of itself.
    // Beyond kAtanHugeArgument d = 1/|x| < 2^-64, whose rounding is below 2^-127 of π/2.
    const Extended reciprocal = 1 / denominator.hi;
    const Extended q1 = numerator.hi * reciprocal;
    reduced.d = {q1, 0};
    if (ax < kAtanHugeArgument) {
        // q1·denominator.hi is within a factor 2 of numerator.hi: the first difference is exact.
        const Ext2 back = TwoProduct(q1, denominator.hi);
        const Extended remainder =
            (((numerator.hi - back.hi) - back.lo) - q1 * denominator.lo) + numerator.lo;
        reduced.d = FastTwoSum(q1, remainder * reciprocal);
    }
    return reduced;
}

// ±(atan c + (atanDHi + atanDLo)), or ±(π/2 − that) for |x| > 1; atanDHi + atanDLo = atan d.
[[gnu::always_inline]] inline Ext2 FinishAtan(const AtanReduced& reduced, Extended atanDHi,
                                              Extended atanDLo) {
    const Ext2& T = tables::kAtanOfStep[reduced.i];
    Ext2 y = TwoSum(T.hi, atanDHi);
    y = FastTwoSum(y.hi, y.lo + (T.lo + atanDLo));
    if (reduced.large) {
        const Ext2 w = FastTwoSum(tables::kPio2.hi, -y.hi);  // π/2 > π/4 >= y
        y = FastTwoSum(w.hi, w.lo + (tables::kPio2.lo - y.lo));
    }
    return reduced.negative ? Negate(y) : y;
}

// The first pair stage, the fast path: the reduction of ReduceAtan, then atan d = d − d³/3 + …
// with d³/3, below 2^-17.5 of the result, left to Extended; its roundings stay below 2^-77 of the
// result. The series runs to d^9/9: the remainder is below 2^-83 of the result.
[[gnu::always_inline]] inline Ext2 FirstPairAtan(Extended x) {
    const AtanReduced reduced = ReduceAtan(x);
    const Ext2& d = reduced.d;
    // The series in halves (z = d², z2 = d⁴), for a short chain of dependent roundings.
    const Extended z = d.hi * d.hi;
    const Extended z2 = z * z;
    const Extended series =
        d.hi * z * ((-1.0L / 3 + z * (1.0L / 5)) + z2 * (-1.0 / 7 + z * (1.0 / 9)));
    return FinishAtan(reduced, d.hi, d.lo + series);
}

// The accurate path, the second pair stage.
[[gnu::always_inline]] inline Ext2 SecondPairAtan(Extended x) {
    const AtanReduced reduced = ReduceAtan(x);
    const Ext2& d = reduced.d;
    // atan d = d − d³/3 + tail, the tail d⁵/5 − … + d^13/13 (below 2^-42) in Extended; the
    // remainder is below 2^-115.
    const Ext2 d2 = TwoProduct(d.hi, d.hi);
    const Extended z = d2.hi;
    const Extended tail =
        z * z * d.hi *
        (1.0L / 5 + z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11 + z * (1.0 / 13)))));
    const Ext2 cube = TwoProduct(d2.hi, d.hi);
    const Ext2 third = Multiply(Ext2{cube.hi, cube.lo + d2.lo * d.hi}, tables::kOneThird);
    // d.lo enters through the derivative 1 − d² of the first two terms.
    const Ext2 s = FastTwoSum(d.hi, -third.hi);
    return FinishAtan(reduced, s.hi, s.lo + ((d.lo - z * d.lo) + (tail - third.lo)));
}

// The estimate, for the values rounded to double: the reduction and series of the first pair
// stage, every step in plain Extended, each rounding at most 2^-64 of its result. None of them is
// magnified much, so the error stays within a few of them, below kEstimateErrorBound = 2^-61:
// d errs by the roundings of a·c, 1 + a·c and the quotient; in the large branch
// by the rounding of c·|x| (at most 2^-63) divided by |x| + c >= 1, against a result of at least
// π/4. |d| is at most the result, and the sums add two roundings, three with π/2.
[[gnu::always_inline]] inline Extended EstimateAtan(Extended x) {
    const Extended ax = std::fabs(x);
    const bool large = ax > 1;
    const Extended step = NearestInteger((large ? 1 / ax : ax) * 128);
    const Extended c = step / 128;
    // c·|x| is in [2/3, 2] for a step of 1 or more, so 1 − c·|x| is exact (Sterbenz).
    const Extended d = large ? (1 - c * ax) / (ax + c) : (ax - c) / (1 + ax * c);
    const Extended z = d * d;
    const Extended z2 = z * z;
    const Extended series =
        d * z * ((-1.0L / 3 + z * (1.0L / 5)) + z2 * (-1.0 / 7 + z * (1.0 / 9)));
    const Ext2& T = tables::kAtanOfStep[ToInteger(step)];
    Extended y = T.hi + (d + (series + T.lo));
    if (large) {
        y = tables::kPio2.hi - (y - tables::kPio2.lo);
    }
    return x < 0 ? -y : y;
}

}  // namespace

// The stages apart, for the tests: the same inlined code as the functions below.
Ext2 first_pair::Atan(Extended x) {
    return FirstPairAtan(x);
}

Ext2 second_pair::Atan(Extended x) {
    return SecondPairAtan(x);
}

Extended estimate::Atan(Extended x) {
    return EstimateAtan(x);
}

namespace {

// Kept out of line so that the fast path stays small.
[[gnu::noinline]] Extended AtanBeyondFirstPair(Extended x) {
    const Ext2 y = SecondPairAtan(x);
    return second_pair::Rounds(y) ? y.hi : interval::Atan(x);
}

}  // namespace

Extended ExtendedAtan(Extended x) {
    if (std::isnan(x)) {
        return x;
    }
    if (std::fabs(x) < kAtanTinyArgument) {
        return x;  // keeps the sign of ±0
    }
    if (std::isinf(x)) {
        return x > 0 ? tables::kPio2.hi : -tables::kPio2.hi;
    }
    const Ext2 y = FirstPairAtan(x);
    return first_pair::Rounds(y) ? y.hi : AtanBeyondFirstPair(x);
}

// The estimate's rounding test: y within kEstimateErrorBound of f(x) puts f(x) rounded to 64 bits
// between y − margin and y + margin, both rounded. Every step after it (adding the offset,
// rounding to double) is monotonic, so when both ends give one double, so does the result.
double ExtendedAtanToDouble(Extended x, Extended offset) {
    if (std::fabs(x) >= kAtanTinyArgument && std::fabs(x) < kInfinity) {
        const Extended y = EstimateAtan(x);
        const Extended margin = std::fabs(y) * kEstimateMargin;
        const double lo = static_cast<double>((y - margin) + offset);
        const double hi = static_cast<double>((y + margin) + offset);
        if (lo == hi) {
            return lo;
        }
    }
    return static_cast<double>(ExtendedAtan(x) + offset);
}

bool ExtendedAtanBracket(Extended x, Extended& y, Extended& margin) {
    if (!(std::fabs(x) >= kAtanTinyArgument && std::fabs(x) < kInfinity))
        return false;
    y = EstimateAtan(x);
    margin = std::fabs(y) * kEstimateMargin;
    return true;
}

}  // namespace prunik::elementary::present
