// The exponential, correctly rounded: ExtendedExp, ExtendedExpPair and the half sums rounded to
// double, with their stages (Stages.h) in the order they are tried.
// As the project computed it before its fast path (elementary/), kept as the reference that the
// fast path is compared with.
//
// Special cases: NaN, overflow beyond kExpOverflowArgument, 0 below kExpUnderflowArgument,
// subnormal results (straight to the interval stage, which rounds them where they end) and 1
// next to 0.
//
// The first pair stage, the fast path, within kFirstPairErrorBound = 2^-74 (estimate 2^-80): the
// reduction is the second stage's; only T·r is an exact product, and what is left to plain
// Extended stays below 2^-19.5 of the result. Its rounding test is first_pair::Rounds.
//
// The accurate path: the second pair stage, within kSecondPairErrorBound = 2^-86 (estimate 2^-92):
// the reduction errs below 2^-118 and the truncated series below 2^-101, the leading terms are
// exact products or pairs, and the rest stays below 2^-93 of the result; its rounding test is
// second_pair::Rounds. Then the interval stage, which decides every case.
//
#include <cmath>
#include <cstdint>

#include "elementary/Stages.h"
#include "tests/elementary/present/ExtendedMath.h"
#include "tests/elementary/present/Reduction.h"
#include "tests/elementary/present/Stages.h"
#include "tests/elementary/present/Tables.h"

namespace prunik::elementary::present {

namespace {

// exp(x) >= 1 + x and exp(x) < 1 + x + x^2: within 2^-66 of 0 the result is 1 on both sides.
constexpr Extended kExpTinyArgument = 0x1p-66L;
// exp(x) > LDBL_MAX from here on (ln LDBL_MAX = 11356.52...).
constexpr Extended kExpOverflowArgument = 11357;
// exp(x) < 2^-16446, half the smallest subnormal, below this (−16446 ln 2 = −11399.5...).
// From kExpNormalArgument on (−16381.8 ln 2) the result is normal (at least 2^-16382).
constexpr Extended kExpNormalArgument = -11355;
constexpr Extended kExpUnderflowArgument = -11400;

// Coefficients of the series' tails written as double (1.0 / n) carry a relative error of 2^-53,
// which the tails' size makes negligible: each such term is below 2^-40 of the result.

// n and r = h + l of x = n ln2/256 + r, for both pair stages.
[[gnu::always_inline]] inline void ReduceExpArgument(Extended x, Extended& n, Extended& h,
                                                     Extended& l) {
    const ExpSteps steps = ReduceExpSteps(x);
    const Ext2 r = ExpStepRemainder(steps);
    n = steps.n;
    h = r.hi;
    l = r.lo;
}

// The first pair stage, the fast path: the reduction of ReduceExpArgument, then 2^(j/256) · exp r
// with only T·r formed as an exact product; exp r − 1 − r, below 2^-19.5, is left to Extended,
// and its roundings stay below 2^-80 of the result. The series runs to r^7/7!: the remainder is
// below 2^-90. Both signs share the reduction and the even and odd parts of the series.
struct FirstPairExpReduced {
    Extended n;          // 256m + j
    Extended h, l;       // r = h + l
    Extended even, odd;  // r²/2 + r⁴/4! + r⁶/6! and r³/3! + r⁵/5! + r⁷/7!
};

[[gnu::always_inline]] inline FirstPairExpReduced FirstPairReduceExp(Extended x) {
    FirstPairExpReduced e;
    ReduceExpArgument(x, e.n, e.h, e.l);
    const Extended z = e.h * e.h;
    e.even = z * (0.5L + z * (1.0L / 24 + z * (1.0 / 720)));
    e.odd = e.h * z * (1.0L / 6 + z * (1.0 / 120 + z * (1.0 / 5040)));
    return e;
}

// exp(sign·x) from the first pair reduction of x, sign = ±1, as the value to be scaled by 2^scale.
[[gnu::always_inline]] inline Ext2 FirstPairExpOfReduced(const FirstPairExpReduced& e,
                                                         Extended sign, int& scale) {
    const ExpStep step = ExpStepOf(ToInteger(sign * e.n));
    const int j = step.j;
    scale = step.scale;
    const Extended h = sign * e.h;
    const Extended rest = sign * e.l + (e.even + sign * e.odd);
    // 2^(j/256) · (1 + h + rest) = T.hi + T.hi·h + (T.lo + T.hi·rest + T.lo·h), where
    // T.hi >= 1 > |T.hi·h|.
    const Ext2& T = tables::kExp2By256[j];
    const Ext2 th = TwoProduct(T.hi, h);
    const Ext2 y = FastTwoSum(T.hi, th.hi);
    return FastTwoSum(y.hi, y.lo + (th.lo + (T.lo + (T.hi * rest + T.lo * h))));
}

[[gnu::always_inline]] inline Ext2 FirstPairExp(Extended x, int& scale) {
    return FirstPairExpOfReduced(FirstPairReduceExp(x), 1, scale);
}

// The accurate path, the second pair stage: the powers of r that both signs share.
struct ExpReduced {
    Extended n;          // 256m + j
    Extended h, l;       // r = h + l
    Ext2 h2;             // h² exactly
    Extended odd, even;  // the tail's odd and even parts, below
};

[[gnu::always_inline]] inline ExpReduced ReduceExp(Extended x) {
    ExpReduced e;
    ReduceExpArgument(x, e.n, e.h, e.l);
    e.h2 = TwoProduct(e.h, e.h);
    // exp r − 1 = r + r²/2 + tail, the tail r³/6 + … + r^9/9! (below 2^-28.6) in Extended as
    // odd + even, its error below 2^-93; the remainder after r^9 is below 2^-104.
    const Extended z = e.h2.hi;
    e.odd = e.h * z * (1.0L / 6 + z * (1.0 / 120 + z * (1.0 / 5040 + z * (1.0 / 362880))));
    e.even = z * z * (1.0L / 24 + z * (1.0 / 720 + z * (1.0 / 40320)));
    return e;
}

// exp(sign·x) from the reduction of x, sign = ±1, as the value to be scaled by 2^scale.
[[gnu::always_inline]] inline Ext2 ExpOfReduced(const ExpReduced& e, Extended sign, int& scale) {
    const ExpStep step = ExpStepOf(ToInteger(sign * e.n));
    const int j = step.j;
    scale = step.scale;
    const Extended h = sign * e.h;
    const Extended l = sign * e.l;
    // p = s.hi + pLo: h dominates h²/2.
    const Ext2 s = FastTwoSum(h, 0.5L * e.h2.hi);
    const Extended pLo = s.lo + (l + ((0.5L * e.h2.lo + h * l) + (sign * e.odd + e.even)));
    // 2^(j/256) · (1 + p) = T.hi + T.hi·s.hi + (T.lo + T.hi·pLo + T.lo·s.hi).
    const Ext2& T = tables::kExp2By256[j];
    const Ext2 ts = TwoProduct(T.hi, s.hi);
    const Ext2 y = FastTwoSum(T.hi, ts.hi);
    return FastTwoSum(y.hi, y.lo + (ts.lo + (T.lo + (T.hi * pLo + T.lo * s.hi))));
}

[[gnu::always_inline]] inline Ext2 SecondPairExp(Extended x, int& scale) {
    return ExpOfReduced(ReduceExp(x), 1, scale);
}

// The estimate of exp(x) and exp(−x), for the half sums rounded to double: one reduction
// x = n ln2/256 + r, each 2^m · 2^(j/256) · exp(±r) with
// the series to r^7/7! (the remainder below 2^-87); r errs by one rounding of itself, below
// 2^-73 of the result, and the sums round twice.
[[gnu::always_inline]] inline void EstimateExpPair(Extended x, Extended& plus, Extended& minus) {
    const ExpSteps steps = ReduceExpSteps(x);
    const Extended n = steps.n;
    const Extended r = PlainExpStepRemainder(steps);
    const Extended z = r * r;
    const Extended even = z * (0.5L + z * (1.0L / 24 + z * (1.0 / 720)));
    const Extended odd = z * (1.0L / 6 + z * (1.0 / 120 + z * (1.0 / 5040)));
    const std::int64_t ni = ToInteger(n);
    const ExpStep stepPlus = ExpStepOf(ni);
    const ExpStep stepMinus = ExpStepOf(-ni);
    const Ext2& P = tables::kExp2By256[stepPlus.j];
    const Ext2& M = tables::kExp2By256[stepMinus.j];
    plus = Scale(P.hi + (P.hi * (r + (even + r * odd)) + P.lo), stepPlus.scale);
    minus = Scale(M.hi + (M.hi * (-r + (even - r * odd)) + M.lo), stepMinus.scale);
}

}  // namespace

// The stages apart, for the tests: the same inlined code as the functions below.
Ext2 first_pair::Exp(Extended x, int& scale) {
    return FirstPairExp(x, scale);
}

Ext2 second_pair::Exp(Extended x, int& scale) {
    return SecondPairExp(x, scale);
}

void estimate::ExpPair(Extended x, Extended& plus, Extended& minus) {
    EstimateExpPair(x, plus, minus);
}

namespace {

// The second pair and the interval stage, for the few arguments that the first pair leaves
// undecided; kept out of line so that the fast path stays small. For a normal result, x in
// [kExpNormalArgument, kExpOverflowArgument], |x| >= kExpTinyArgument.
[[gnu::noinline]] Extended ExpBeyondFirstPair(Extended x) {
    int scale = 0;
    const Ext2 y = SecondPairExp(x, scale);
    return second_pair::Rounds(y) ? std::ldexp(y.hi, scale) : interval::Exp(x);
}

}  // namespace

Extended ExtendedExp(Extended x) {
    if (std::isnan(x)) {
        return x;
    }
    if (x > kExpOverflowArgument) {
        return kInfinity;
    }
    if (x < kExpUnderflowArgument) {
        return 0;
    }
    if (x < kExpNormalArgument) {
        return interval::Exp(x);  // a subnormal result, rounded where it ends
    }
    if (std::fabs(x) < kExpTinyArgument) {
        return 1;
    }
    int scale = 0;
    const Ext2 y = FirstPairExp(x, scale);
    // Scaling by 2^scale is exact for normal results, and overflows to +∞ exactly when the
    // rounded result does.
    return first_pair::Rounds(y) ? Scale(y.hi, scale) : ExpBeyondFirstPair(x);
}

void ExtendedExpPair(Extended x, Extended& plus, Extended& minus) {
    // Both signs on the pair stages' domain share their reduction; elsewhere each goes its own way.
    if (!(std::fabs(x) <= -kExpNormalArgument) || std::fabs(x) < kExpTinyArgument) {
        plus = ExtendedExp(x);
        minus = ExtendedExp(-x);
        return;
    }
    const FirstPairExpReduced e = FirstPairReduceExp(x);
    int scale = 0;
    const Ext2 y = FirstPairExpOfReduced(e, 1, scale);
    plus = first_pair::Rounds(y) ? Scale(y.hi, scale) : ExpBeyondFirstPair(x);
    const Ext2 z = FirstPairExpOfReduced(e, -1, scale);
    minus = first_pair::Rounds(z) ? Scale(z.hi, scale) : ExpBeyondFirstPair(-x);
}

// The estimate's rounding test: y within kEstimateErrorBound of f(x) puts f(x) rounded to 64 bits
// between y − margin and y + margin, both rounded. Every step after it is monotonic, so when both
// ends give one double, so does the result.
double ExtendedExpHalfSumToDouble(Extended x, Extended sign) {
    // Below kHalfDifferenceCancellation the half difference cancels so far that the widened
    // interval would nearly always hold a point where the rounding to double changes.
    constexpr Extended kHalfDifferenceCancellation = 0x1p-4L;
    const Extended ax = std::fabs(x);
    Extended plus;
    Extended minus;
    if (ax <= -kExpNormalArgument && ax >= kExpTinyArgument &&
        !(sign < 0 && ax < kHalfDifferenceCancellation)) {
        EstimateExpPair(x, plus, minus);
        // Increasing in exp(x), and in exp(−x) as sign is: each end takes the matching end of
        // both.
        const Extended plusMargin = plus * kEstimateMargin;
        const Extended minusMargin = sign * minus * kEstimateMargin;
        const double lo =
            static_cast<double>(((plus - plusMargin) + sign * (minus - minusMargin)) / 2);
        const double hi =
            static_cast<double>(((plus + plusMargin) + sign * (minus + minusMargin)) / 2);
        if (lo == hi) {
            return lo;
        }
    }
    ExtendedExpPair(x, plus, minus);
    return static_cast<double>((plus + sign * minus) / 2);
}

}  // namespace prunik::elementary::present
