// The exponential, correctly rounded: ExtendedExp, ExtendedExpPair and the half sums rounded to
// double, with their stages (Stages.h) in the order they are tried.
//
// Special cases: NaN, overflow beyond kExpOverflowArgument, 0 below kExpUnderflowArgument,
// subnormal results (straight to the interval stage, which rounds them where they end) and 1
// next to 0.
//
// The fast path, for 2^-66 <= |x| and −11355 <= x <= 11357: exp x = 2^m · 2^(j/256) · exp r in
// 128-bit integer arithmetic, within 2^-kExpErrorBits = 2^-100 of itself (the bound is derived
// beside the constant), and its rounding test (RoundIfDecided, Wide.h). About 2^-36 of the
// arguments are left to the accurate path: the interval stage, which decides every case.
//
// tests/elementary/ExtendedMathTest.cpp measures the fast path's worst error against MPFR at
// 256 bits and holds it to its bound.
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
// 2^-115; the table by 2^-128 and the last product by three units of 2^-127. Their sum, with the
// series' remainder, is below 2^-102.5, so kExpErrorBits = 100 holds with a factor of five to
// spare.
struct FastExpReduced {
    std::int64_t n;
    bool rNegative;
    U128 odd;
    I128 even;
};

// The fast path's domain: 2^-66 <= |x|, −11355 <= x <= 11357 (beyond 11356.52 the result
// overflows, as its rounding finds), where |x| = M·2^q with q in [-129, -50].
[[gnu::always_inline]] inline bool InFastExpDomain(const Fields& f) {
    constexpr std::uint64_t kSignificandOf11355 = std::uint64_t(11355) << 50;
    constexpr std::uint64_t kSignificandOf11357 = std::uint64_t(11357) << 50;
    const int E = f.exponent + 63;  // |x| in [2^E, 2^(E + 1))
    return static_cast<unsigned>(E + 66) <= 78 ||
           (E == 13 && f.significand <= (f.negative ? kSignificandOf11355 : kSignificandOf11357));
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
    const U128 X =
        NegateIf(f.negative, s >= 0 ? U128(f.significand) << s : U128(f.significand >> 1));
    const I128 r = static_cast<I128>(X - U128(I128(e.n)) * Value(tables::kLn2By256Fixed));
    e.rNegative = r < 0;
    const U128 a = Magnitude(r);  // |r|·2^128
    // a = a₁·2^55 + a₀: a₁ = |r|·2^73 rounded (below 2^63.5), |a₀| <= 2^54; b = a₁/2^64 = |r|·2^9.
    const std::uint64_t a1 = Low((a + (U128(1) << 54)) >> 55);
    const auto a0 = static_cast<std::int64_t>(I128(a) - (I128(a1) << 55));
    const U128 square = Mul(a1, a1);           // a₁², |r|² at 2^-146
    const std::uint64_t b2 = High(square);     // b²
    const std::uint64_t b4 = MulHigh(b2, b2);  // b⁴
    const std::uint64_t b5 = MulHigh(b4, a1);  // b⁵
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
[[gnu::always_inline]] inline Approximation FastExpOfReduced(const FastExpReduced& e, bool minus) {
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

#if PRUNIK_ELEMENTARY_WIDE
// The fast path apart, for the tests: the same inlined code as the functions below.
fast::Value fast::Exp(Extended x) {
    return ValueOf(FastExpOfReduced(FastReduceExp(FieldsOf(x)), false));
}
#endif

// The interval stage.
Extended interval::Exp(Extended x) {
    using namespace fixed_point;
    // The smallest subnormal Extended is 2^-16445: exp(r) 2^k keeps no bit below it.
    constexpr int kSmallestSubnormalExponent = -16445;
    // x = k ln2 + r with k the scale m of x = (256m + j)·ln2/256 + r, so 0 <= r < ln2 to a little
    // (any k is correct; this one keeps r small).
    const int k = ExpScale(x);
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

// The accurate path, for the few arguments that the fast path's rounding test hands on; kept out
// of line so that the fast path stays small.
[[gnu::noinline]] Extended AccurateExp(Extended x) {
    return interval::Exp(x);
}

// The special cases and the arguments beyond the fast path's domain (all of them where this build
// has no fast path).
Extended ExpOutsideFastDomain(Extended x) {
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
    return AccurateExp(x);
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
                       : AccurateExp(x);
        }
    }
#endif
    return ExpOutsideFastDomain(x);
}

namespace {

// ExtendedExpPair, inline where a caller in this file goes on with both at once, so that its
// argument and results need not go through memory on a call.
[[gnu::always_inline]] inline void ExpPairOf(Extended x, Extended& plus, Extended& minus) {
#if PRUNIK_ELEMENTARY_WIDE
    // Both signs share the fast path's reduction where both lie in its domain (for x of one sign
    // only up to 11355 in magnitude: beyond it one of the two results is subnormal).
    if constexpr (kFastPaths) {
        const Fields f = FieldsOf(x);
        Fields negated = f;
        negated.negative = !f.negative;
        if (InFastExpDomain(f) && InFastExpDomain(negated)) {
            const FastExpReduced r = FastReduceExp(f);
            if (!RoundIfDecided(FastExpOfReduced(r, false), plus)) {
                plus = AccurateExp(x);
            }
            if (!RoundIfDecided(FastExpOfReduced(r, true), minus)) {
                minus = AccurateExp(-x);
            }
            return;
        }
    }
#endif
    plus = ExtendedExp(x);
    minus = ExtendedExp(-x);
}

}  // namespace

void ExtendedExpPair(Extended x, Extended& plus, Extended& minus) {
    ExpPairOf(x, plus, minus);
}

// From both correctly rounded exponentials, as the function's declaration says.
double ExtendedExpHalfSumToDouble(Extended x, Extended sign) {
    Extended plus;
    Extended minus;
    ExpPairOf(x, plus, minus);
    return static_cast<double>((plus + sign * minus) / 2);
}

}  // namespace prunik::elementary
