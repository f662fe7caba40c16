// The sine and cosine, correctly rounded: ExtendedSin, ExtendedCos, ExtendedSinCos and
// ExtendedCosToDouble, with their stages (Stages.h) in the order they are tried. Every stage
// reduces x by quarter turns and undoes them by the quadrant rules of Reduction.h.
//
// Special cases: beyond kTrigMaxArgument, ±∞ and NaN give a NaN; sin x = x for |x| <
// kSinTinyArgument and cos x = 1 for |x| < kCosTinyArgument.
//
// The fast path, for every other x: sin |r| and cos |r| of the reduced argument from steps of
// 1/256, or for |r| < 2^-9 from their series, in 128-bit integer arithmetic within
// 2^-kTrigErrorBits = 2^-96 of themselves (the bound is derived beside the constant), and the
// rounding test (RoundIfDecided, Wide.h). About 2^-32 of the arguments are left to the accurate
// path: the interval stage, which decides every case.
#include <bit>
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
// from v = |δ|·2^8, whose powers err by a few units of 2^-64 of their fractions (v⁴ below 2^-4,
// v⁵ below 2^-5), below 2^-99.6 for cos δ's (2^-40.6) and 2^-107.5 for sin δ's (2^-47.2); the four
// products lose three units each. Where S is small, so is its product with cos δ − 1: sin |r| >=
// 2^-9 errs by below 2^-98.5 of itself and cos |r| >= 0.7 by below 2^-99.
//
// For |r| < 2^-9: sin r = r·(1 − z/6 + z²/120 − z³/5040 + z⁴/9!) within z⁵/11! < 2^-115 and
// cos r = 1 − z/2 + z²/24 − z³/720 + z⁴/8! within z⁵/10! < 2^-111.8, z = r² from the top 128
// bits of |r| to 2^-126 of itself, z/6 and z/2 to a few units of 2^-127, the rest from
// w = z·2^18 to 2^-105: sin |r| within 2^-104 of itself, cos |r| within 2^-104.
//
// Within 2^-98.5 in all (MPFR finds 2^-99.2 at worst): kTrigErrorBits = 96 holds with a factor of
// five to spare.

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
    if (top >= (U128(1) << 115)) {                                   // |r| >= 2^-9: the steps
        const U128 a = (top << 4) | (bottom >> 60);                  // |r|·2^128
        const std::uint64_t j = Low(((a >> 119) + 1) >> 1);          // |r|·256 rounded, 1..201
        const auto delta = static_cast<I128>(a - (U128(j) << 120));  // small: in unsigned
        const U128 e = Magnitude(delta);
        const std::uint64_t e1 = Low((e + (U128(1) << 55)) >> 56);  // |δ|·2^72 rounded
        const auto e0 = static_cast<std::int64_t>(I128(e) - (I128(e1) << 56));
        const U128 square = Mul(e1, e1);        // δ₁² at 2^-144
        const std::uint64_t v2 = High(square);  // v² with v = δ₁/2^64
        const std::uint64_t v4 = MulHigh(v2, v2);
        const std::uint64_t v5 = MulHigh(v4, e1);
        const I128 halfSquare = I128(square >> 17) + (MulSigned(e0, e1) >> 72);
        const I128 sixthCube =
            I128(MulHigh(MulHigh(square, e1), kOneSixth) >> 24) + (MulSigned(e0, v2) >> 81);
        const std::uint64_t cosFactor = kCosTail4 - MulHigh(v2, kCosTail6) + MulHigh(v4, kCosTail8);
        const std::uint64_t sinFactor = kSinTail5 - MulHigh(v2, kSinTail7) + MulHigh(v4, kSinTail9);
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
    const U128 z2 = MulHigh(rn, rn);                  // r² = z2·2^(2·rExponent + 128)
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

// sin x or cos x for |x| <= 8: x = k π/2 + r, |r| <= π/4 or a little more; the signed series
// of r, so the rule needs no sign of r.
Extended IntervalSinOrCos(Extended x, bool sine) {
    using namespace fixed_point;
    // k, the nearest quarter turn; r is enclosed from x itself.
    const QuarterTurns turns = ReduceQuarterTurns(x);
    const std::int64_t k = turns.k;
    const QuadrantRule rule = sine ? SineRule(turns.quadrant) : CosineRule(turns.quadrant);
    const Extended value = Refine([&](const Precision& P) {
        const Interval r = Subtract(FromExtended(x, P), MultiplySmall(Half(Pi(P)), k));
        return TrigSeries(r, rule.ofSine ? 1 : 0, P);
    });
    return rule.negative ? -value : value;
}

}  // namespace

#if PRUNIK_ELEMENTARY_WIDE
// The fast path apart, for the tests: the same inlined code as the functions below.
fast::Value fast::Sin(Extended x) {
    return ValueOf(FastSinOf(FastReduceTrig(FieldsOf(x))));
}
fast::Value fast::Cos(Extended x) {
    return ValueOf(FastCosOf(FastReduceTrig(FieldsOf(x))));
}
#endif

Extended interval::Sin(Extended x) {
    return IntervalSinOrCos(x, true);
}

Extended interval::Cos(Extended x) {
    return IntervalSinOrCos(x, false);
}

namespace {

// The accurate path, kept out of line so that the fast path stays small.
[[gnu::noinline]] Extended AccurateSin(Extended x) {
    return interval::Sin(x);
}

[[gnu::noinline]] Extended AccurateCos(Extended x) {
    return interval::Cos(x);
}

}  // namespace

Extended ExtendedSin(Extended x) {
#if PRUNIK_ELEMENTARY_WIDE
    if constexpr (kFastPaths) {
        const Fields f = FieldsOf(x);
        if (InFastTrigDomain(f)) {
            Extended result;
            return RoundIfDecided(FastSinOf(FastReduceTrig(f)), result) ? result : AccurateSin(x);
        }
    }
#endif
    if (!(std::fabs(x) <= kTrigMaxArgument)) {
        return kNaN;
    }
    if (std::fabs(x) < kSinTinyArgument) {
        return x;
    }
    return AccurateSin(x);
}

namespace {

// ExtendedCos, inline where a caller in this file rounds it on at once, so that its argument and
// result need not go through memory on a call.
[[gnu::always_inline]] inline Extended CosOf(Extended x) {
#if PRUNIK_ELEMENTARY_WIDE
    if constexpr (kFastPaths) {
        const Fields f = FieldsOf(x);
        if (InFastTrigDomain(f)) {
            Extended result;
            return RoundIfDecided(FastCosOf(FastReduceTrig(f)), result) ? result : AccurateCos(x);
        }
    }
#endif
    if (!(std::fabs(x) <= kTrigMaxArgument)) {
        return kNaN;
    }
    if (std::fabs(x) < kCosTinyArgument) {
        return 1;
    }
    return AccurateCos(x);
}

}  // namespace

Extended ExtendedCos(Extended x) {
    return CosOf(x);
}

void ExtendedSinCos(Extended x, Extended& sine, Extended& cosine) {
#if PRUNIK_ELEMENTARY_WIDE
    // Both share the fast path's reduction.
    if constexpr (kFastPaths) {
        const Fields f = FieldsOf(x);
        if (InFastTrigDomain(f)) {
            const FastTrigReduced t = FastReduceTrig(f);
            if (!RoundIfDecided(FastSinOf(t), sine)) {
                sine = AccurateSin(x);
            }
            if (!RoundIfDecided(FastCosOf(t), cosine)) {
                cosine = AccurateCos(x);
            }
            return;
        }
    }
#endif
    sine = ExtendedSin(x);
    cosine = ExtendedCos(x);
}

void ExtendedSinCosToDouble(Extended x, double& sine, double& cosine) {
#if PRUNIK_ELEMENTARY_WIDE
    // The fast path's values rounded to 64 bits and on to double in integers, without forming
    // the Extended values between.
    if constexpr (kFastPaths) {
        const Fields f = FieldsOf(x);
        if (InFastTrigDomain(f)) {
            const FastTrigReduced t = FastReduceTrig(f);
            Fields s;
            Fields c;
            if (!(RoundToFields(FastSinOf(t), s) && DoubleOfFields(s, sine))) {
                sine = static_cast<double>(ExtendedSin(x));
            }
            if (!(RoundToFields(FastCosOf(t), c) && DoubleOfFields(c, cosine))) {
                cosine = static_cast<double>(ExtendedCos(x));
            }
            return;
        }
    }
#endif
    sine = static_cast<double>(ExtendedSin(x));
    cosine = static_cast<double>(ExtendedCos(x));
}

// From the correctly rounded cosine, as the function's declaration says.
double ExtendedCosToDouble(Extended x, Extended factor) {
    return static_cast<double>(factor * CosOf(x));
}

}  // namespace prunik::elementary
