// The sine and cosine, correctly rounded: ExtendedSin, ExtendedCos, ExtendedSinCos and
// ExtendedCosToDouble, with their stages (Stages.h) in the order they are tried. Every stage
// reduces x by quarter turns (ReduceQuarterTurns) and undoes them by the quadrant rules of
// Reduction.h.
// As the project computed it before its fast path (elementary/), kept as the reference that the
// fast path is compared with.
//
// Special cases: beyond kTrigMaxArgument, ±∞ and NaN give a NaN; sin x = x for |x| <
// kSinTinyArgument and cos x = 1 for |x| < kCosTinyArgument.
//
// The first pair stage, the fast path, within kFirstPairErrorBound = 2^-74 (estimate 2^-76):
// f = A + B·d − A·d²/2 − … with only B·d an exact product. Its rounding test is
// first_pair::Rounds.
//
// The accurate path: the second pair stage, within kSecondPairErrorBound = 2^-86 (estimate
// 2^-96): the reduction errs below 2^-120 and the series below 2^-101, the first three terms are
// exact products or pairs; its rounding test is second_pair::Rounds. Then the interval stage,
// which decides every case.
//
// The estimate of the cosine, for the values rounded to double at once, within
// kEstimateErrorBound = 2^-61.
#include <cmath>
#include <cstdint>

#include "elementary/Stages.h"
#include "tests/elementary/present/ExtendedMath.h"
#include "tests/elementary/present/Reduction.h"
#include "tests/elementary/present/Stages.h"
#include "tests/elementary/present/Tables.h"

namespace prunik::elementary::present {

namespace {

// For |x| < 2^-32, x^2/6 < 2^-65.6 < the half-gap below |x| relative: sin x rounds to x; cos x
// rounds to 1 for |x| < 2^-33 (x^2/2 < 2^-67).
constexpr Extended kSinTinyArgument = 0x1p-32L;
constexpr Extended kCosTinyArgument = 0x1p-33L;

// Coefficients of the series' tails written as double (1.0 / n) carry a relative error of 2^-53,
// which the tails' size makes negligible: each such term is below 2^-40 of the result.

// The first pair stage, the fast path: f = A + B·d − A·d²/2 − … as in TrigSum, but only B·d
// is formed as an exact product; the rest, below 2^-15.5 of the result, is left to Extended, whose
// roundings (about a dozen of 2^-64 each on terms of that size) stay below 2^-76 of the result.
// The series runs to A·d^8/8! and B·d^7/7!: the remainder is below 2^-82 of the result.
[[gnu::always_inline]] inline Ext2 FirstPairTrigSum(Extended dh, Extended dl, Extended z,
                                                    Extended z2, Extended ah, Extended al,
                                                    Extended bh, Extended bl) {
    // The series in halves (z = d², z2 = d⁴), for a short chain of dependent roundings.
    const Extended even = z * (-0.5L + z * (1.0L / 24)) + z2 * z * (-1.0 / 720 + z * (1.0 / 40320));
    const Extended odd = dh * z * ((-1.0L / 6 + z * (1.0 / 120)) + z2 * (-1.0 / 5040));
    const Ext2 bd = TwoProduct(bh, dh);
    const Extended small = (al + bd.lo) + (bl * dh + bh * dl);
    // A dominates B·d, or A = 0 and the sum is B·d itself.
    const Ext2 s = TwoSum(ah, bd.hi);
    return FastTwoSum(s.hi, s.lo + (small + (ah * even + bh * odd)));
}

// The first pair stage of the sine and cosine: the reduction and rules of the second, the step
// taken from the reduction's first, exact difference t (within 2^-57 of r), so that the table's
// values load while r is formed. Where t and r differ in sign, |r| < 2^-57 and the step is 0
// either way; elsewhere |r| is within 2^-8 + 2^-57 of the step, and r.hi − c stays exact.
[[gnu::always_inline]] inline void FirstPairSinCos(Extended x, Ext2* sine, Ext2* cosine) {
    const QuarterTurns turns = ReduceQuarterTurns(x);
    const Extended sign = turns.t < 0 ? -1 : 1;
    const Extended step = NearestInteger(turns.t * sign * 128);
    const int j = static_cast<int>(ToInteger(step));
    const Ext2 r = QuarterTurnRemainder(turns);
    const Ext2 d = TwoSum(r.hi * sign - step / 128, r.lo * sign);
    const Extended z = d.hi * d.hi;
    const Extended z2 = z * z;
    const Ext2& S = tables::kSinOfStep[j];
    const Ext2& C = tables::kCosOfStep[j];
    if (sine != nullptr) {
        const QuadrantRule rule = SineRule(turns.quadrant);
        const Extended sineSign = QuadrantSign(rule, sign);
        const Ext2 f = rule.ofSine ? FirstPairTrigSum(d.hi, d.lo, z, z2, S.hi, S.lo, C.hi, C.lo)
                                   : FirstPairTrigSum(d.hi, d.lo, z, z2, C.hi, C.lo, -S.hi, -S.lo);
        *sine = {f.hi * sineSign, f.lo * sineSign};
    }
    if (cosine != nullptr) {
        const QuadrantRule rule = CosineRule(turns.quadrant);
        const Extended cosineSign = QuadrantSign(rule, sign);
        const Ext2 f = rule.ofSine ? FirstPairTrigSum(d.hi, d.lo, z, z2, S.hi, S.lo, C.hi, C.lo)
                                   : FirstPairTrigSum(d.hi, d.lo, z, z2, C.hi, C.lo, -S.hi, -S.lo);
        *cosine = {f.hi * cosineSign, f.lo * cosineSign};
    }
}

// The accurate path, the second pair stage.
// With c = j/128 the table step nearest to |r| and d = |r| − c, |d| <= 2^-8, both sin |r| and
// cos |r| are f = A + B·d − A·d²/2 − B·d³/6 + tail, (A, B) = (sin c, cos c) for the sine and
// (cos c, −sin c) for the cosine. The first three terms are formed exactly or as pairs; the tail,
// below 2^-36 of the result, in Extended (its error below 2^-99 of the result). Signs are carried
// as factors ±1, exact, so that no pair is copied through memory.
struct TrigTerms {
    Extended dh, dl;      // d = |r| − c
    Extended d2h, d2l;    // dh² exactly
    Extended d36h, d36l;  // d³/6, to 2^-120 relative
    Extended sign;        // −1 for r < 0, else 1
    int j;                // the table step
};

[[gnu::always_inline]] inline TrigTerms TrigTermsOf(const Ext2& r) {
    TrigTerms t;
    t.sign = r.hi < 0 ? -1 : 1;
    const Extended ah = r.hi * t.sign;
    t.j = static_cast<int>(ToInteger(NearestInteger(ah * 128)));
    // Exact: ah is within 1/256 of j/128, so for j >= 1 within a factor 2 (Sterbenz).
    const Ext2 d = TwoSum(ah - Extended(t.j) / 128, r.lo * t.sign);
    t.dh = d.hi;
    t.dl = d.lo;
    const Ext2 d2 = TwoProduct(t.dh, t.dh);
    t.d2h = d2.hi;
    t.d2l = d2.lo;
    const Ext2 cube = TwoProduct(t.d2h, t.dh);
    // d³ = dh³ + 3 dh² dl + …, dh³ = cube + d2l·dh.
    const Ext2 d36 =
        Multiply(Ext2{cube.hi, cube.lo + (t.d2l * t.dh + 3 * t.d2h * t.dl)}, tables::kOneSixth);
    t.d36h = d36.hi;
    t.d36l = d36.lo;
    return t;
}

// f for (A, B) = (ah + al, bh + bl); Taylor's series to d^10: the remainder is below 2^-101 of
// the result.
[[gnu::always_inline]] inline Ext2 TrigSum(const TrigTerms& t, Extended ah, Extended al,
                                           Extended bh, Extended bl) {
    const Extended z = t.d2h;
    // A·d^4/24 − A·d^6/720 + A·d^8/40320 − A·d^10/3628800 + B·(d^5/120 − d^7/5040 + d^9/362880).
    const Extended evenTail =
        z * z * (1.0L / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800))));
    const Extended oddTail = z * z * t.dh * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880)));
    const Extended tail = ah * evenTail + bh * oddTail;
    // B·d, A·d²/2 and B·d³/6 from their exact leading products; the rest of each below 2^-120.
    const Ext2 bd = TwoProduct(bh, t.dh);
    const Ext2 ad2 = TwoProduct(ah, t.d2h);
    const Ext2 bd3 = TwoProduct(bh, t.d36h);
    const Extended small = (bd.lo + (bh * t.dl + bl * t.dh)) -
                           0.5L * (ad2.lo + (ah * (t.d2l + 2 * t.dh * t.dl) + al * t.d2h)) -
                           (bd3.lo + (bh * t.d36l + bl * t.d36h)) + tail;
    // A + B·d − A·d²/2 − B·d³/6, summed exactly by magnitude: A dominates, or A = 0 and B·d does.
    const Ext2 s = TwoSum(ah, bd.hi);
    const Ext2 u = TwoSum(s.hi, -0.5L * ad2.hi);
    const Ext2 v = TwoSum(u.hi, -bd3.hi);
    return FastTwoSum(v.hi, ((s.lo + u.lo) + (v.lo + al)) + small);
}

// sin(kπ/2 + r) and cos(kπ/2 + r) by the quadrant rules, from sin |r| and cos |r|. Either or both
// are formed (sine, cosine).
[[gnu::always_inline]] inline void SecondPairSinCos(Extended x, Ext2* sine, Ext2* cosine) {
    const QuarterTurns turns = ReduceQuarterTurns(x);
    const TrigTerms t = TrigTermsOf(QuarterTurnRemainder(turns));
    const Ext2& S = tables::kSinOfStep[t.j];
    const Ext2& C = tables::kCosOfStep[t.j];
    if (sine != nullptr) {
        const QuadrantRule rule = SineRule(turns.quadrant);
        const Extended sign = QuadrantSign(rule, t.sign);
        const Ext2 f =
            rule.ofSine ? TrigSum(t, S.hi, S.lo, C.hi, C.lo) : TrigSum(t, C.hi, C.lo, -S.hi, -S.lo);
        *sine = {f.hi * sign, f.lo * sign};
    }
    if (cosine != nullptr) {
        const QuadrantRule rule = CosineRule(turns.quadrant);
        const Extended sign = QuadrantSign(rule, t.sign);
        const Ext2 f =
            rule.ofSine ? TrigSum(t, S.hi, S.lo, C.hi, C.lo) : TrigSum(t, C.hi, C.lo, -S.hi, -S.lo);
        *cosine = {f.hi * sign, f.lo * sign};
    }
}

// The estimate of the cosine, for the values rounded to double: the reduction and series of the
// first pair stage, every step in plain Extended, each rounding at most 2^-64 of its result. None
// of them is magnified much, so the error stays within a few of them, below kEstimateErrorBound =
// 2^-61: r errs by two roundings of itself, which the result takes on at most as large
// (sin |r| >= 0.9 |r| and cos |r| >= 0.7 for |r| <= π/4); d = |r| − c is exact, B·d and the sums
// add three roundings, the series' tails below 2^-17 of the result hardly any.
[[gnu::always_inline]] inline Extended EstimateCos(Extended x) {
    const QuarterTurns turns = ReduceQuarterTurns(x);
    const Extended r = PlainQuarterTurnRemainder(turns);
    const Extended sign = r < 0 ? -1 : 1;
    const Extended ar = r * sign;
    const Extended step = NearestInteger(ar * 128);
    const Extended d = ar - step / 128;
    const int j = static_cast<int>(ToInteger(step));
    const Extended z = d * d;
    const Extended z2 = z * z;
    const Extended even = z * (-0.5L + z * (1.0L / 24)) + z2 * z * (-1.0 / 720 + z * (1.0 / 40320));
    const Extended odd = d * z * ((-1.0L / 6 + z * (1.0 / 120)) + z2 * (-1.0 / 5040));
    const Ext2& S = tables::kSinOfStep[j];
    const Ext2& C = tables::kCosOfStep[j];
    const QuadrantRule rule = CosineRule(turns.quadrant);
    const Extended cosineSign = QuadrantSign(rule, sign);
    Extended f;
    if (rule.ofSine) {  // sin |r| = S + C·d − S·d²/2 − C·d³/6 + …
        f = S.hi + ((C.hi * d + (S.hi * even + C.hi * odd)) + S.lo);
    } else {  // cos |r| = C − S·d − C·d²/2 + S·d³/6 + …
        f = C.hi + ((-S.hi * d + (C.hi * even - S.hi * odd)) + C.lo);
    }
    return f * cosineSign;
}

}  // namespace

// The stages apart, for the tests: the same inlined code as the functions below.
Ext2 first_pair::Sin(Extended x) {
    Ext2 y;
    FirstPairSinCos(x, &y, nullptr);
    return y;
}

Ext2 first_pair::Cos(Extended x) {
    Ext2 y;
    FirstPairSinCos(x, nullptr, &y);
    return y;
}

Ext2 second_pair::Sin(Extended x) {
    Ext2 y;
    SecondPairSinCos(x, &y, nullptr);
    return y;
}

Ext2 second_pair::Cos(Extended x) {
    Ext2 y;
    SecondPairSinCos(x, nullptr, &y);
    return y;
}

Extended estimate::Cos(Extended x) {
    return EstimateCos(x);
}

namespace {

// Kept out of line so that the fast path stays small.
[[gnu::noinline]] Extended SinBeyondFirstPair(Extended x) {
    const Ext2 y = second_pair::Sin(x);
    return second_pair::Rounds(y) ? y.hi : interval::Sin(x);
}

[[gnu::noinline]] Extended CosBeyondFirstPair(Extended x) {
    const Ext2 y = second_pair::Cos(x);
    return second_pair::Rounds(y) ? y.hi : interval::Cos(x);
}

}  // namespace

Extended ExtendedSin(Extended x) {
    if (!(std::fabs(x) <= kTrigMaxArgument)) {
        return kNaN;
    }
    if (std::fabs(x) < kSinTinyArgument) {
        return x;
    }
    Ext2 y;
    FirstPairSinCos(x, &y, nullptr);
    return first_pair::Rounds(y) ? y.hi : SinBeyondFirstPair(x);
}

Extended ExtendedCos(Extended x) {
    if (!(std::fabs(x) <= kTrigMaxArgument)) {
        return kNaN;
    }
    if (std::fabs(x) < kCosTinyArgument) {
        return 1;
    }
    Ext2 y;
    FirstPairSinCos(x, nullptr, &y);
    return first_pair::Rounds(y) ? y.hi : CosBeyondFirstPair(x);
}

void ExtendedSinCos(Extended x, Extended& sine, Extended& cosine) {
    if (!(std::fabs(x) <= kTrigMaxArgument) || std::fabs(x) < kSinTinyArgument) {
        sine = ExtendedSin(x);
        cosine = ExtendedCos(x);
        return;
    }
    Ext2 s;
    Ext2 c;
    FirstPairSinCos(x, &s, &c);
    sine = first_pair::Rounds(s) ? s.hi : SinBeyondFirstPair(x);
    cosine = first_pair::Rounds(c) ? c.hi : CosBeyondFirstPair(x);
}

// The estimate's rounding test: y within kEstimateErrorBound of f(x) puts f(x) rounded to 64 bits
// between y − margin and y + margin, both rounded. Every step after it (multiplying by the
// factor, rounding to double) is monotonic, so when both ends give one double, so does the result.
double ExtendedCosToDouble(Extended x, Extended factor) {
    if (std::fabs(x) <= kTrigMaxArgument && std::fabs(x) >= kCosTinyArgument) {
        const Extended y = EstimateCos(x);
        const Extended margin = std::fabs(y) * kEstimateMargin;
        const double lo = static_cast<double>(factor * (y - margin));
        const double hi = static_cast<double>(factor * (y + margin));
        if (lo == hi) {
            return lo;
        }
    }
    return static_cast<double>(factor * ExtendedCos(x));
}

}  // namespace prunik::elementary::present
