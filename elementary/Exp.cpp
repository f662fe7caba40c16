// The exponential, correctly rounded: ExtendedExp, ExtendedExpPair and the half sums rounded to
// double, with their stages (Stages.h) in the order they are tried.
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
// tests/elementary/ExtendedMathTest.cpp measures each stage's worst error against MPFR at 192
// bits and holds it to its bound.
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

#if PRUNIK_ELEMENTARY_WIDE

using namespace wide;

// The fast path's bound: its 128-bit value is within 2^-kExpErrorBits of exp(x), relatively.
constexpr int kExpErrorBits = 100;

// 16/24, 64/120 and the smaller coefficients of the tails below, times 2^64 and rounded down:
// each within 2^-61 of itself, or within 2^-17 for the last, whose term is below 2^-91.
constexpr U128 kOneSixth = Reciprocal(6);
constexpr std::uint64_t kEvenTail4 = static_cast<std::uint64_t>((U128(1) << 68) / 24);
constexpr std::uint64_t kEvenTail6 = (std::uint64_t(1) << 50) / 720;
constexpr std::uint64_t kEvenTail8 = (std::uint64_t(1) << 32) / 40320;
constexpr std::uint64_t kOddTail5 = static_cast<std::uint64_t>((U128(1) << 70) / 120);
constexpr std::uint64_t kOddTail7 = (std::uint64_t(1) << 52) / 5040;

// The fast path's reduction, which exp(x) and exp(−x) share: x = n·ln2/256 + r with the nearest
// n (or one next to it), |r| <= ln2/512 · (1 + 2^-40) < 2^-9.5287, and exp r − 1 = even ± odd
// with even = r²/2 + r⁴/4! + r⁶/6! + r⁸/8! and odd = |r| + |r|³/3! + |r|⁵/5! + |r|⁷/7!, all
// times 2^128. The series' remainder is below |r|⁹/9! < 2^-104.2.
//
// Error bound, as fractions of the result (exp r >= 0.9986): r errs by |n|/2 units of 2^-128
// from the rounding of ln2/256 (|n| < 2^22.1), 2^-107; r²/2 by two truncations, 2^-127; |r|³/6
// by less than 2^-110 once its cross term 3·r²·(r − r₁) is in (1/6 to 2^-128 of itself); the even
// tail by its factor (2^-61), the truncation of b² and b⁴ (2^-63 and 2^-62 of themselves) and the
// rounding of r₁ (2^-74 of 2^-9.53), together below 2^-103 of its size 2^-42.7; the odd tail by
// 2^-115; the table by 2^-128 and the last product by
// three units of 2^-127. Their sum, with the series' remainder, is below 2^-102.5, so
// kExpErrorBits = 100 holds with a factor of five to spare.
struct FastExpReduced {
    std::int64_t n;
    bool rNegative;
    U128 odd;
    I128 even;
};

// The fast path's domain: 2^-66 <= |x| <= 11355, where |x| = M·2^q with q in [-129, -50].
[[gnu::always_inline]] inline bool InFastExpDomain(const Fields& f) {
    constexpr std::uint64_t kSignificandOf11355 = std::uint64_t(11355) << 50;
    const int E = f.exponent + 63;  // |x| in [2^E, 2^(E + 1))
    return static_cast<unsigned>(E + 66) <= 78 || (E == 13 && f.significand <= kSignificandOf11355);
}

[[gnu::always_inline]] inline FastExpReduced FastReduceExp(const Fields& f) {
    FastExpReduced e;
    // n from the top 64 bits of |x|·256/ln2 = M·K·2^(q − 55): rounded to nearest, it can only be
    // one off where |x|·256/ln2 is within 2^-48 of a half-integer.
    const int t = -9 - f.exponent;  // |x|·256/ln2 = H·2^-t, t >= 41
    std::int64_t n = 0;
    if (t <= 64) {
        const std::uint64_t h = MulHigh(f.significand, tables::k256OverLn2Fixed);
        n = static_cast<std::int64_t>(((h >> (t - 1)) + 1) >> 1);
    }
    e.n = static_cast<std::int64_t>(NegateIf(f.negative, U128(n)));
    // r·2^128 = x·2^128 − n·round(2^128·ln2/256), modulo 2^128 (|r|·2^128 < 2^118.5). x·2^128 is
    // exact, but for the lowest bit of |x| < 2^-65, 2^-129, which is dropped.
    const int s = f.exponent + 128;
    const U128 X = NegateIf(f.negative, s >= 0 ? U128(f.significand) << s
                                               : U128(f.significand >> 1));
    const I128 r = static_cast<I128>(X - U128(I128(e.n)) * Value(tables::kLn2By256Fixed));
    e.rNegative = r < 0;
    const U128 a = Magnitude(r);  // |r|·2^128
    // a = a₁·2^55 + a₀: a₁ = |r|·2^73 rounded (below 2^63.5), |a₀| <= 2^54; b = a₁/2^64 = |r|·2^9.
    const std::uint64_t a1 = Low((a + (U128(1) << 54)) >> 55);
    const auto a0 = static_cast<std::int64_t>(I128(a) - (I128(a1) << 55));
    const U128 square = Mul(a1, a1);            // a₁², |r|² at 2^-146
    const std::uint64_t b2 = High(square);      // b²
    const std::uint64_t b4 = MulHigh(b2, b2);   // b⁴
    const std::uint64_t b5 = MulHigh(b4, a1);   // b⁵
    // r²/2 = a₁²/2 + a₁·a₀, the a₀² term below 2^-148.
    const I128 halfSquare = I128(square >> 19) + (MulSigned(a0, a1) >> 73);
    // |r|³/6 = a₁³/6 + a₁²·a₀/2, the a₀² terms below 2^-155.
    const U128 cube = MulHigh(square, a1);  // a₁³ at 2^-155
    const I128 sixthCube = I128(MulHigh(cube, kOneSixth) >> 27) + (MulSigned(a0, b2) >> 83);
    // r⁴/4!·(1 + r²/30 + r⁴/1680) = b⁴·2^-40·16·(1/24 + b²·2^-18/720 + b⁴·2^-36/40320), and
    // |r|⁵/5!·(1 + r²/42) = b⁵·2^-51·64·(1/120 + b²·2^-18/5040): the factors are fractions.
    const std::uint64_t evenFactor = kEvenTail4 + MulHigh(b2, kEvenTail6) + MulHigh(b4, kEvenTail8);
    const std::uint64_t oddFactor = kOddTail5 + MulHigh(b2, kOddTail7);
    e.even = halfSquare + I128(Mul(b4, evenFactor) >> 40);
    e.odd = a + U128(sixthCube) + (Mul(b5, oddFactor) >> 51);
    return e;
}

// exp(sign·x) from the shared reduction, sign = ±1: 2^m · 2^(j/256) · (1 + p) for
// sign·n = 256m + j, p = even ± odd; then the rounding test.
[[gnu::always_inline]] inline Approximation FastExpOfReduced(const FastExpReduced& e,
                                                             bool minus) {
    const std::int64_t n = minus ? -e.n : e.n;
    const auto j = static_cast<std::size_t>(n & 255);
    const auto m = static_cast<int>(n >> 8);  // ⌊n/256⌋
    const I128 p = (minus != e.rNegative) ? e.even - I128(e.odd) : e.even + I128(e.odd);
    const U128 T = Value(tables::kExp2By256Fixed[j]);  // 2^(j/256)·2^127
    const U128 v = T + NegateIf(p < 0, MulHigh(T, Magnitude(p)));
    return {false, m - 127, v, kExpErrorBits};
}

#endif

}  // namespace

// The stages apart, for the tests: the same inlined code as the functions below.
Ext2 first_pair::Exp(Extended x, int& scale) {
    return FirstPairExp(x, scale);
}

Ext2 second_pair::Exp(Extended x, int& scale) {
    return SecondPairExp(x, scale);
}

#if PRUNIK_ELEMENTARY_WIDE
fast::Value fast::Exp(Extended x) {
    return ValueOf(FastExpOfReduced(FastReduceExp(FieldsOf(x)), false));
}
#endif

void estimate::ExpPair(Extended x, Extended& plus, Extended& minus) {
    EstimateExpPair(x, plus, minus);
}

// The interval stage.
Extended interval::Exp(Extended x) {
    using namespace fixed_point;
    // The smallest subnormal Extended is 2^-16445: exp(r) 2^k keeps no bit below it.
    constexpr int kSmallestSubnormalExponent = -16445;
    // x = k ln2 + r with k the scale m of the pair stages' reduction, so 0 <= r < ln2 to a
    // little (any k is correct; this one keeps r small).
    const int k = ExpStepOf(ToInteger(ReduceExpSteps(x).n)).scale;
    const Extended scaled = Refine(
        [&](const Precision& P) {
            // The integer part of x does not fit one limb beyond 2^31; the domain keeps it far
            // below.
            const Interval r = Subtract(FromExtended(x, P), MultiplySmall(Ln2(P), k));
            // exp(r) = exp(r / 2^8)^(2^8): the halved argument makes the series short.
            constexpr int kSquarings = 8;
            Interval small = r;
            for (int i = 0; i < kSquarings; ++i) {
                small = Half(small);
            }
            Interval e = ExpSeries(small, P);
            for (int i = 0; i < kSquarings; ++i) {
                e = Multiply(e, e);  // both ends positive, so squaring keeps the order
            }
            return e;
        },
        kSmallestSubnormalExponent - k);
    // Exact: the significand already ends at the last bit that the scaled result keeps.
    return std::ldexp(scaled, k);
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
#if PRUNIK_ELEMENTARY_WIDE
    if constexpr (kFastPaths) {
        const Fields f = FieldsOf(x);
        if (InFastExpDomain(f)) {
            Extended result;
            return RoundIfDecided(FastExpOfReduced(FastReduceExp(f), false), result)
                       ? result
                       : ExpBeyondFirstPair(x);
        }
    }
#endif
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
#if PRUNIK_ELEMENTARY_WIDE
    if constexpr (kFastPaths) {
        const Fields f = FieldsOf(x);
        if (InFastExpDomain(f)) {
            const FastExpReduced r = FastReduceExp(f);
            if (!RoundIfDecided(FastExpOfReduced(r, false), plus)) {
                plus = ExpBeyondFirstPair(x);
            }
            if (!RoundIfDecided(FastExpOfReduced(r, true), minus)) {
                minus = ExpBeyondFirstPair(-x);
            }
            return;
        }
    }
#endif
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

}  // namespace prunik::elementary
