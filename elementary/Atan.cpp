// The arc tangent, correctly rounded: ExtendedAtan and ExtendedAtanToDouble, with their stages
// (Stages.h) in the order they are tried.
//
// Special cases: NaN, ±0 and |x| < kAtanTinyArgument give x, ±∞ give ±π/2 rounded.
//
// The fast path, for every other finite x: atan x from a reduction by steps of 1/256, or for
// |x| < 2^-9 as x·g(x²), in 128-bit integer arithmetic beside one Extended division, within
// 2^-kAtanErrorBits = 2^-94 of itself (the bound is derived beside the constant), and its
// rounding test (RoundIfDecided, Wide.h). About 2^-30 of the arguments are left to the accurate
// path: the interval stage, which decides every case.
//
// The estimate, for the values rounded to double at once: atan x in plain Extended within
// kEstimateErrorBound = 2^-61, from the fast path's steps (AtanEstimate.h, inline for the geometry
// that rounds it on); where its interval rounds to one double, that is the result, and the
// argument goes to ExtendedAtan otherwise.
#include <bit>
#include <cmath>
#include <cstdint>

#include "elementary/AtanEstimate.h"
#include "elementary/ExtendedMath.h"
#include "elementary/Interval.h"
#include "elementary/Reduction.h"
#include "elementary/Stages.h"
#include "elementary/Tables.h"
#include "elementary/Wide.h"

namespace prunik::elementary {

namespace {

#if PRUNIK_ELEMENTARY_WIDE

using namespace wide;

// The fast path's bound: its 128-bit value is within 2^-kAtanErrorBits of atan x, relatively.
constexpr int kAtanErrorBits = 94;

constexpr std::uint64_t kTop = std::uint64_t(1) << 63;
constexpr U128 kOneThird = Reciprocal(3);

// 4·(1/5 − z/7 + z²/9 − z³/11) in fractions of 2^64 of powers of a scaled z, rounded down: for the
// small arguments z = x², scaled by 2^18; for the reduced ones z = d², scaled by 2^16.
constexpr std::uint64_t kFourFifths = static_cast<std::uint64_t>((U128(1) << 66) / 5);
constexpr std::uint64_t kSmall7 = (std::uint64_t(1) << 48) / 7;
constexpr std::uint64_t kSmall9 = (std::uint64_t(1) << 30) / 9;
constexpr std::uint64_t kSmall11 = (std::uint64_t(1) << 12) / 11;
constexpr std::uint64_t kReduced7 = (std::uint64_t(1) << 50) / 7;
constexpr std::uint64_t kReduced9 = (std::uint64_t(1) << 34) / 9;
constexpr std::uint64_t kReduced11 = (std::uint64_t(1) << 18) / 11;

// For 2^-33 <= |x| < 2^-9: atan x = x·g(z), z = x², g = 1 − z/3 + z²/5 − z³/7 + z⁴/9 − z⁵/11
// within z⁶/13 < 2^-111.7, as g·2^127: z from the exact square of the significand to a unit,
// z/3 to four more, z²·(1/5 − …) from w = z·2^18 to 2^-101 (w to 2^-82 of z, the last term's
// coefficient to 2^-9 of itself, below 2^-102). The product with x keeps every bit of x: within
// 2^-100.5 of atan x.
[[gnu::always_inline]] inline Approximation FastAtanSmall(const Fields& f) {
    const std::uint64_t M = f.significand;
    const U128 z = Mul(M, M) >> (-2 * f.exponent - 127);  // x²·2^127, shift 19..65
    const U128 third = MulHigh(z, kOneThird);
    const std::uint64_t w = High(z << 19);  // z·2^18 as a fraction of 2^64, z < 2^-18
    const std::uint64_t w2 = MulHigh(w, w);
    const std::uint64_t w3 = MulHigh(w2, w);
    const std::uint64_t h =
        kFourFifths - MulHigh(w, kSmall7) + MulHigh(w2, kSmall9) - MulHigh(w3, kSmall11);
    const U128 g = (U128(1) << 127) - third + (Mul(w2, h) >> 39);  // z²·h/4 = w2·h·2^-38
    return {f.negative, f.exponent - 63, MulHigh(g, M), kAtanErrorBits};
}

// 2^127·y₀·(1 + ε) ≈ 2^127/|x| for |x| > 1, within four units, from y₀ = 1/|x| rounded: below
// 2^64 the correction y₀·ε with ε = 1 − |x|·y₀ from the exact product (the ε² term, below
// 2^-125.8 of the result, dropped). Beyond 2^64 y₀ alone errs by less than 2^-128; a quotient
// below 2^-127 is 0, which errs by less than a unit too.
[[gnu::always_inline]] inline U128 ReciprocalTimes2To127(Extended y0, const Fields& f) {
    const int E = f.exponent + 63;  // |x| in [2^E, 2^(E + 1)), E >= 0
    if (E >= 127) {
        return 0;
    }
    // y₀ = Y·2^ey: in (2^(−E−1), 2^−E], 2^−E itself only for a power of two.
    const std::uint64_t Y = SignificandOf(y0);
    const int ey = f.significand == kTop ? -E - 63 : -E - 64;
    const int shift = ey + 127;
    if (shift < 0) {
        return U128(Y >> -shift);
    }
    const U128 y127 = U128(Y) << shift;
    if (E >= 64 || f.significand == kTop) {
        return y127;  // beyond 2^64, or exact: the reciprocal of a power of two
    }
    // |x|·y₀ = M·Y·2^-127 with M·Y next to 2^127 (ey = −E − 64, q = E − 63): ε·2^127 = 2^127 − M·Y,
    // small.
    const auto e = static_cast<I128>((U128(1) << 127) - Mul(f.significand, Y));
    // y₀·ε·2^127 = (e·Y/2^64)·2^(2·ey + q + 191) = (e·Y/2^64)·2^-E, E in [0, 63].
    const I128 eY = (e >> 64) * I128(Y) + I128(MulHigh(Low(U128(e)), Y));
    return y127 + U128(eY >> E);
}

// Elsewhere: a = |x| at most 1, or a = 1/|x| (atan |x| = π/2 − atan a), and atan a = atan c +
// atan d with c = i/256 next to a (the step nearest to a, |a − c| <= 2^-9, or for |x| > 1 the
// step that a table on the top bits of |x| gives, |a − c| <= 2^-8.4) and d = (a − c)/(1 + a·c).
// a − c and (1 + a·c)·2^126 are exact but for a unit;
// d = (a − c)·R·(1 + ε) with R ≈ 1/(1 + a·c) from an Extended division of its own, formed beside
// the integer steps, and ε = 1 − (1 + a·c)·R from the exact product (|ε| < 2^-62), the ε² term
// (below 2^-133) dropped: d within three units of 2^-127. atan d = d − d³/3 +
// d⁵·(1/5 − d²/7 + d⁴/9 − d⁶/11) within |d|¹³/13 (below 2^-120.7 for |x| <= 1, 2^-112.9
// beyond): d³/3 with its cross term to a few units, the tail from v = |d|·2^8 to four units of
// 2^-64 of its fraction, below 2^-104 in all, and the table to half a unit. Against a result of at
// least 2^-9.01 (the small arguments go before), within 2^-94.9; for |x| > 1, against π/4, within
// 2^-103.

// The fast path's domain: finite |x| >= 2^-33.
[[gnu::always_inline]] inline bool InFastAtanDomain(const Fields& f) {
    constexpr int kLargestFiniteExponent = 0x7FFE - kExponentBias - 63;
    return f.exponent + 63 >= -33 && f.exponent <= kLargestFiniteExponent;
}

[[gnu::always_inline]] inline Approximation FastAtan(Extended x, const Fields& f) {
    const int E = f.exponent + 63;  // |x| in [2^E, 2^(E + 1))
    if (E < -9) {
        return FastAtanSmall(f);
    }
    const bool large = E > 0 || (E == 0 && f.significand != kTop);
    // The step i and R·2^-64 ≈ 1/(1 + a·c) in [1/2, 1), from the bits of |x| and one Extended
    // division each, the two divisions of |x| > 1 side by side. The quotient is 1 only for
    // |x| >= 512, where c = 0 (and it is taken as 2^64 − 1); below 1 its significand Y is R.
    const Extended ax = std::fabs(x);
    U128 a;
    std::uint64_t i;
    Extended R0;
    if (large) {
        i = E >= 9 ? 0
                   : tables::kAtanReciprocalStep[E == 0 ? (f.significand >> 54) & 511
                                                        : 512 + ((E - 1) << 8) +
                                                              ((f.significand >> 55) & 255)];
        R0 = ax / (ax + kExtendedSteps.value[i]);  // 1/(1 + c/|x|)
        a = ReciprocalTimes2To127(1 / ax, f);
    } else {
        a = U128(f.significand) << (f.exponent + 127);
        i = Low(((a >> 118) + 1) >> 1);  // 1..256
        R0 = 1 / (1 + ax * kExtendedSteps.value[i]);
    }
    const std::uint64_t R = i == 0 ? ~std::uint64_t(0) : SignificandOf(R0);
    const auto N = static_cast<I128>(a - (U128(i) << 119));  // (a − c)·2^127, small
    const U128 D = (U128(1) << 126) + MulHigh(a, i << 55);   // (1 + a·c)·2^126, in [2^126, 2^127]
    const auto e124 = static_cast<std::int64_t>(
        static_cast<I128>((U128(1) << 126) - MulHigh(D, R)) >> 2);  // ε·2^124
    const U128 NRMagnitude = MulHigh(Magnitude(N), R);
    const I128 NR = N < 0 ? -I128(NRMagnitude) : I128(NRMagnitude);
    const I128 d = NR + (((NR >> 64) * e124) >> 60);  // d·2^127, |d| <= 2^-8.4
    // The series in δ = |d|: δ = δ₁·2^55 + δ₀ with δ₁ = δ·2^72 rounded (below 2^63.6), |δ₀| <=
    // 2^54.
    const U128 delta = Magnitude(d);
    const std::uint64_t d1 = Low((delta + (U128(1) << 54)) >> 55);
    const auto d0 = static_cast<std::int64_t>(I128(delta) - (I128(d1) << 55));
    const U128 square = Mul(d1, d1);        // δ₁² at 2^-144
    const std::uint64_t v2 = High(square);  // v² with v = δ₁/2^64 = δ·2^8
    const std::uint64_t v4 = MulHigh(v2, v2);
    const std::uint64_t v5 = MulHigh(v4, d1);
    const std::uint64_t v6 = MulHigh(v4, v2);
    const I128 third =
        I128(MulHigh(MulHigh(square, d1), kOneThird) >> 25) + (MulSigned(d0, v2) >> 80);
    const std::uint64_t h =
        kFourFifths - MulHigh(v2, kReduced7) + MulHigh(v4, kReduced9) - MulHigh(v6, kReduced11);
    const U128 atanDelta = U128(I128(delta) - third) + (Mul(v5, h) >> 43);  // δ⁵·h/4
    const U128 T = Value(tables::kAtanOfStepFixed[i]);
    U128 result = T + NegateIf(d < 0, atanDelta);
    if (large) {
        result = Value(tables::kPio2Fixed) - result;
    }
    return {f.negative, -127, result, kAtanErrorBits};
}

#endif

}  // namespace

Extended estimate::Atan(Extended x) {
    return EstimateAtanOf(x);
}

#if PRUNIK_ELEMENTARY_WIDE
// The fast path apart, for the tests: the same inlined code as ExtendedAtan's.
fast::Value fast::Atan(Extended x) {
    return ValueOf(FastAtan(x, FieldsOf(x)));
}
#endif

// The interval stage.
Extended interval::Atan(Extended x) {
    using namespace fixed_point;
    const bool negative = x < 0;
    const Extended ax = std::fabs(x);
    const Extended result = Refine([&](const Precision& P) {
        Interval a;
        if (ax > 1) {
            // a = 1/ax, from ax = s 2^k with an integer s < 2^64: 1/ax = 2^-k / s.
            std::uint64_t s = 0;
            int k = 0;
            Decompose(ax, s, k);
            const std::vector<Limb> one{1};
            const std::vector<Limb> sLimbs{static_cast<Limb>(s), static_cast<Limb>(s >> 32)};
            const int shift = P.FractionBits() - k;
            if (shift < 0) {
                a = {P.Zero(), Unit(P)};  // 1/ax < 2^-F
            } else {
                const auto size = static_cast<std::size_t>(P.size);
                a = {DivideMagnitudes(one, shift, sLimbs, size, false),
                     DivideMagnitudes(one, shift, sLimbs, size, true)};
            }
        } else {
            a = FromExtended(ax, P);
        }
        // For a > 1/4: atan a = atan(1/2) + atan z with z = (2a − 1)/(2 + a), |z| <= 1/3, which
        // grows with a, so the ends of a give the ends of z.
        Interval t;
        if (Compare(a.hi, DivideSmall(P.Integer(1), 4, false)) > 0) {
            const auto z = [&](const Fixed& v, bool up) {
                return Divide(Subtract(MultiplySmall(v, 2), P.Integer(1)), Add(v, P.Integer(2)), P,
                              up);
            };
            t = Add(AtanOfReciprocal(2, P), OddSeries({z(a.lo, false), z(a.hi, true)}, -1, P));
        } else {
            t = OddSeries(a, -1, P);
        }
        return ax > 1 ? Subtract(Half(Pi(P)), t) : t;
    });
    return negative ? -result : result;
}

namespace {

// The accurate path, kept out of line so that the fast path stays small.
[[gnu::noinline]] Extended AccurateAtan(Extended x) {
    return interval::Atan(x);
}

}  // namespace

Extended ExtendedAtan(Extended x) {
#if PRUNIK_ELEMENTARY_WIDE
    if constexpr (kFastPaths) {
        const Fields f = FieldsOf(x);
        if (InFastAtanDomain(f)) {
            Extended result;
            return RoundIfDecided(FastAtan(x, f), result) ? result : AccurateAtan(x);
        }
    }
#endif
    if (std::isnan(x)) {
        return x;
    }
    if (std::fabs(x) < kAtanTinyArgument) {
        return x;  // keeps the sign of ±0
    }
    if (std::isinf(x)) {
        return x > 0 ? kPi / 2 : -kPi / 2;  // π/2 rounded: the halving of π rounded is exact
    }
    return AccurateAtan(x);
}

// The estimate's rounding test, AtanEstimate.h's.
double ExtendedAtanToDouble(Extended x, Extended offset) {
    return AtanToDoubleOf(x, offset);
}

}  // namespace prunik::elementary
