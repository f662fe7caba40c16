// The sine and cosine, correctly rounded: ExtendedSin, ExtendedCos, ExtendedSinCos and
// ExtendedCosToDouble, with their stages (Stages.h) in the order they are tried. Every stage
// reduces x by quarter turns (ReduceQuarterTurns) and undoes them by the quadrant rules of
// Reduction.h.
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

#include "elementary/ExtendedMath.h"
#include "elementary/Interval.h"
#include "elementary/Reduction.h"
#include "elementary/Stages.h"
#include "elementary/Tables.h"
#include "elementary/Wide.h"

namespace prunik::elementary {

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

// sin x or cos x for |x| <= 8: x = k π/2 + r, |r| <= π/4 or a little more; the signed series
// of r, so the rule needs no sign of r.
Extended IntervalSinOrCos(Extended x, bool sine) {
    using namespace fixed_point;
    // The quarter turns of the pair stages; r is enclosed from x itself.
    const QuarterTurns turns = ReduceQuarterTurns(x);
    const std::int64_t k = ToInteger(turns.k);
    const QuadrantRule rule = sine ? SineRule(turns.quadrant) : CosineRule(turns.quadrant);
    const Extended value = Refine([&](const Precision& P) {
        const Interval r = Subtract(FromExtended(x, P), MultiplySmall(Half(Pi(P)), k));
        return TrigSeries(r, rule.ofSine ? 1 : 0, P);
    });
    return rule.negative ? -value : value;
}

#if PRUNIK_ELEMENTARY_WIDE

using namespace wide;

// The fast path's bound: its 128-bit value is within 2^-kTrigErrorBits of sin x or cos x,
// relatively.
constexpr int kTrigErrorBits = 96;

constexpr U128 kOneSixth = Reciprocal(6);
constexpr std::uint64_t kTopBit = std::uint64_t(1) << 63;
// Fractions of 2^64 rounded down: the factors of the tails, in powers of v = |δ|·2^8 (the steps)
// or of w = r²·2^18 (the small reduced arguments).
constexpr std::uint64_t kCosTail4 = static_cast<std::uint64_t>((U128(1) << 68) / 24);
constexpr std::uint64_t kCosTail6 = (std::uint64_t(1) << 52) / 720;
constexpr std::uint64_t kCosTail8 = (std::uint64_t(1) << 36) / 40320;
constexpr std::uint64_t kSinTail5 = static_cast<std::uint64_t>((U128(1) << 70) / 120);
constexpr std::uint64_t kSinTail7 = (std::uint64_t(1) << 54) / 5040;
constexpr std::uint64_t kSinTail9 = (std::uint64_t(1) << 38) / 362880;
constexpr std::uint64_t kSmallSin2 = static_cast<std::uint64_t>((U128(1) << 70) / 120);
constexpr std::uint64_t kSmallSin3 = (std::uint64_t(1) << 52) / 5040;
constexpr std::uint64_t kSmallSin4 = (std::uint64_t(1) << 34) / 362880;
constexpr std::uint64_t kSmallCos2 = static_cast<std::uint64_t>((U128(1) << 68) / 24);
constexpr std::uint64_t kSmallCos3 = (std::uint64_t(1) << 50) / 720;
constexpr std::uint64_t kSmallCos4 = (std::uint64_t(1) << 32) / 40320;

// sin |r| and cos |r| as the fast path forms them, and the rules that turn them into sin x and
// cos x.
struct FastTrigReduced {
    int quadrant;  // k mod 4
    bool xNegative, rNegative;
    Approximation sine, cosine;  // of |r|
};

// x = k·π/2 + r for |x| <= 8 (the sign of x taken off first, k = 0..5): |x|·2^188 is exact in
// 192 bits and π/2 is rounded at 2^-189, so r errs by at most 2^-186.7, against |r| >= 2^-65.1
// (the closest the domain's Extended values come to a multiple of π/2), 2^-121.6 of it.
//
// For |r| >= 2^-9: |r| = c + δ with c = j/256 the step nearest to |r|, |δ| <= 2^-9, and
// sin |r| = S·cos δ + C·sin δ, cos |r| = C·cos δ − S·sin δ for (S, C) = (sin c, cos c) to half a
// unit of 2^-127. cos δ − 1 = −δ²/2 + δ⁴/24 − δ⁶/720 + δ⁸/8! within δ^10/10! < 2^-111.8 and
// sin δ = δ − δ³/6 + δ⁵/120 − δ⁷/5040 + δ⁹/9! within δ^11/11! < 2^-124: δ²/2 and δ³/6 with their
// cross terms from δ = δ₁·2^56 + δ₀ (δ₁ = |δ|·2^72 rounded) to a few units of 2^-128, the tails
// from v = |δ|·2^8 to 2^-61.5 of themselves, below 2^-102 for cos δ's (2^-40.6) and 2^-109 for
// sin δ's (2^-47.2); the four products lose three units each. Where S is small, so is its
// product with cos δ − 1: sin |r| >= 2^-9 errs by below 2^-100 of itself and cos |r| >= 0.7 by
// below 2^-101.
//
// For |r| < 2^-9: sin r = r·(1 − z/6 + z²/120 − z³/5040 + z⁴/9!) within z⁵/11! < 2^-115 and
// cos r = 1 − z/2 + z²/24 − z³/720 + z⁴/8! within z⁵/10! < 2^-111.8, z = r² from the top 128
// bits of |r| to 2^-126 of itself, z/6 and z/2 to a few units of 2^-127, the rest from
// w = z·2^18 to 2^-105: sin |r| within 2^-104 of itself, cos |r| within 2^-104.
//
// Within 2^-99 in all: kTrigErrorBits = 96 holds with a factor of eight to spare.
// The fast path's domain: 2^-32 <= |x| <= 8, where |x| = M·2^q with q in [-95, -60].
[[gnu::always_inline]] inline bool InFastTrigDomain(const Fields& f) {
    const int E = f.exponent + 63;  // |x| in [2^E, 2^(E + 1))
    return static_cast<unsigned>(E + 32) <= 34 || (E == 3 && f.significand == kTopBit);
}

[[gnu::always_inline]] inline FastTrigReduced FastReduceTrig(const Fields& f) {
    FastTrigReduced t;
    t.xNegative = f.negative;
    // k = |x|·2/π rounded: |x|·2/π = H·2^q with H the top 64 bits of M·round(2^64·2/π).
    std::uint64_t k = 0;
    if (f.exponent >= -64) {
        const std::uint64_t h = MulHigh(f.significand, tables::kTwoOverPiFixed);
        k = ((h >> (-f.exponent - 1)) + 1) >> 1;
    }
    t.quadrant = static_cast<int>(k & 3);
    // r·2^188 = |x|·2^188 − k·round(2^188·π/2) in 192 bits: top·2^64 + bottom.
    const U128 xTop = U128(f.significand) << (f.exponent + 188 - 64);
    const U128 kBottom = Mul(k, tables::kPio2Fixed188Bottom);
    const U128 kTop = U128(k) * Value(tables::kPio2Fixed188Top) + (kBottom >> 64);
    const std::uint64_t bottomDifference = 0 - Low(kBottom);
    U128 top = xTop - kTop - (Low(kBottom) != 0 ? 1 : 0);
    std::uint64_t bottom = bottomDifference;
    t.rNegative = static_cast<I128>(top) < 0;
    if (t.rNegative) {  // the 192-bit two's complement
        bottom = 0 - bottom;
        top = ~top + (bottom == 0 ? 1 : 0);
    }
    if (top >= (U128(1) << 115)) {  // |r| >= 2^-9: the steps
        const U128 a = (top << 4) | (bottom >> 60);  // |r|·2^128
        const std::uint64_t j = Low(((a >> 119) + 1) >> 1);  // |r|·256 rounded, 1..201
        const I128 delta = I128(a) - (I128(j) << 120);
        const U128 e = Magnitude(delta);
        const std::uint64_t e1 = Low((e + (U128(1) << 55)) >> 56);  // |δ|·2^72 rounded
        const auto e0 = static_cast<std::int64_t>(I128(e) - (I128(e1) << 56));
        const U128 square = Mul(e1, e1);  // δ₁² at 2^-144
        const std::uint64_t v2 = High(square);  // v² with v = δ₁/2^64
        const std::uint64_t v4 = MulHigh(v2, v2);
        const std::uint64_t v5 = MulHigh(v4, e1);
        const I128 halfSquare = I128(square >> 17) + (MulSigned(e0, e1) >> 72);
        const I128 sixthCube =
            I128(MulHigh(MulHigh(square, e1), kOneSixth) >> 24) + (MulSigned(e0, v2) >> 81);
        const std::uint64_t cosFactor =
            kCosTail4 - MulHigh(v2, kCosTail6) + MulHigh(v4, kCosTail8);
        const std::uint64_t sinFactor =
            kSinTail5 - MulHigh(v2, kSinTail7) + MulHigh(v4, kSinTail9);
        const I128 cosMinusOne = I128(Mul(v4, cosFactor) >> 36) - halfSquare;  // δ⁴/24·… − δ²/2
        const I128 sinMagnitude = I128(e) - sixthCube + I128(Mul(v5, sinFactor) >> 46);
        const I128 sinDelta = delta < 0 ? -sinMagnitude : sinMagnitude;
        const U128 S = Value(tables::kSinOfStepFixed[j]);
        const U128 C = Value(tables::kCosOfStepFixed[j]);
        const U128 cosMinusOneMagnitude = Magnitude(cosMinusOne);
        const U128 sinDeltaMagnitude = Magnitude(sinDelta);
        // Both signed: cos δ − 1 is 0 at δ = 0, where its truncations may leave it positive.
        const bool cmNegative = cosMinusOne < 0;
        const bool sdNegative = sinDelta < 0;
        const U128 SC = NegateIf(cmNegative, MulHigh(S, cosMinusOneMagnitude));
        const U128 CS = NegateIf(sdNegative, MulHigh(C, sinDeltaMagnitude));
        const U128 CC = NegateIf(cmNegative, MulHigh(C, cosMinusOneMagnitude));
        const U128 SS = NegateIf(sdNegative, MulHigh(S, sinDeltaMagnitude));
        t.sine = {false, -127, S + SC + CS, kTrigErrorBits};
        t.cosine = {false, -127, C + CC - SS, kTrigErrorBits};
        return t;
    }
    // |r| < 2^-9: its top 128 bits, |r| = rn·2^(−124 − lz).
    const int lz = std::countl_zero(High(top)) + (High(top) == 0 ? std::countl_zero(Low(top)) : 0);
    const U128 rn = lz < 64 ? (top << lz) | (U128(bottom) >> (64 - lz))
                            : (top << lz) | (U128(bottom) << (lz - 64));
    const int rExponent = -124 - lz;
    const U128 z2 = MulHigh(rn, rn);  // r² = z2·2^(2·rExponent + 128)
    const int zShift = -(2 * rExponent + 128) - 127;  // z·2^127 = z2 >> zShift, zShift >= 19
    const U128 z = zShift >= 128 ? 0 : z2 >> zShift;
    const std::uint64_t w = High(z << 19);  // z·2^18 as a fraction of 2^64
    const std::uint64_t w2 = MulHigh(w, w);
    // 1 − z/6 + z²·(1/120 − z/5040 + z²/9!): the bracket as 64·(…) in powers of w.
    const std::uint64_t sinFactor = kSmallSin2 - MulHigh(w, kSmallSin3) + MulHigh(w2, kSmallSin4);
    const U128 g = (U128(1) << 127) - MulHigh(z, kOneSixth) + (Mul(w2, sinFactor) >> 43);
    // 1 − z/2 + z²·(1/24 − z/720 + z²/8!): the bracket as 16·(…).
    const std::uint64_t cosFactor = kSmallCos2 - MulHigh(w, kSmallCos3) + MulHigh(w2, kSmallCos4);
    const U128 c = (U128(1) << 127) - (z >> 1) + (Mul(w2, cosFactor) >> 41);
    t.sine = {false, rExponent + 1, MulHigh(rn, g), kTrigErrorBits};
    t.cosine = {false, -127, c, kTrigErrorBits};
    return t;
}

// sin x and cos x from sin |r| and cos |r| by the quadrant rules, with the signs of r and x.
[[gnu::always_inline]] inline Approximation FastSinOf(const FastTrigReduced& t) {
    const QuadrantRule rule = SineRule(t.quadrant);
    Approximation a = rule.ofSine ? t.sine : t.cosine;
    a.negative = (rule.negative != (rule.ofSine && t.rNegative)) != t.xNegative;
    return a;
}
[[gnu::always_inline]] inline Approximation FastCosOf(const FastTrigReduced& t) {
    const QuadrantRule rule = CosineRule(t.quadrant);
    Approximation a = rule.ofSine ? t.sine : t.cosine;
    a.negative = rule.negative != (rule.ofSine && t.rNegative);
    return a;
}

#endif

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

#if PRUNIK_ELEMENTARY_WIDE
fast::Value fast::Sin(Extended x) {
    return ValueOf(FastSinOf(FastReduceTrig(FieldsOf(x))));
}
fast::Value fast::Cos(Extended x) {
    return ValueOf(FastCosOf(FastReduceTrig(FieldsOf(x))));
}
#endif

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

Extended interval::Sin(Extended x) {
    return IntervalSinOrCos(x, true);
}

Extended interval::Cos(Extended x) {
    return IntervalSinOrCos(x, false);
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
#if PRUNIK_ELEMENTARY_WIDE
    if constexpr (kFastPaths) {
        const Fields f = FieldsOf(x);
        if (InFastTrigDomain(f)) {
            Extended result;
            return RoundIfDecided(FastSinOf(FastReduceTrig(f)), result) ? result
                                                                         : SinBeyondFirstPair(x);
        }
    }
#endif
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
#if PRUNIK_ELEMENTARY_WIDE
    if constexpr (kFastPaths) {
        const Fields f = FieldsOf(x);
        if (InFastTrigDomain(f)) {
            Extended result;
            return RoundIfDecided(FastCosOf(FastReduceTrig(f)), result) ? result
                                                                         : CosBeyondFirstPair(x);
        }
    }
#endif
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
#if PRUNIK_ELEMENTARY_WIDE
    if constexpr (kFastPaths) {
        const Fields f = FieldsOf(x);
        if (InFastTrigDomain(f)) {
            const FastTrigReduced t = FastReduceTrig(f);
            if (!RoundIfDecided(FastSinOf(t), sine)) {
                sine = SinBeyondFirstPair(x);
            }
            if (!RoundIfDecided(FastCosOf(t), cosine)) {
                cosine = CosBeyondFirstPair(x);
            }
            return;
        }
    }
#endif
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

}  // namespace prunik::elementary
