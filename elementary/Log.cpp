// The natural logarithm, correctly rounded: ExtendedLog, with its stages (Stages.h) in the order
// they are tried.
//
// Special cases: NaN and x < 0 give a NaN, ln 0 = −∞, ln ∞ = ∞ and ln 1 = 0, the one exact case.
//
// The fast path, for every other x: ln x from a reduction by two tables, or next to 1 as
// r·f(r), in 128-bit integer arithmetic within 2^-kLogErrorBits = 2^-100 of itself (the bound is
// derived beside the constant), and its rounding test (RoundIfDecided, Wide.h). About 2^-36 of
// the arguments are left to the accurate path: the interval stage, which decides every case.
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

#if PRUNIK_ELEMENTARY_WIDE

using namespace wide;

// The fast path's bound: its 128-bit value is within 2^-kLogErrorBits of ln x, relatively.
constexpr int kLogErrorBits = 100;

constexpr std::uint64_t kTop = std::uint64_t(1) << 63;
// 1/6 and 1/3 to 2^-128; 1/4 and the series' smaller coefficients below as fractions of 2^64,
// rounded down.
constexpr U128 kOneSixth = Reciprocal(6);
constexpr U128 kOneThird = Reciprocal(3);
constexpr std::uint64_t kOneQuarter = std::uint64_t(1) << 62;
constexpr std::uint64_t kNearOne5 = (std::uint64_t(1) << 48) / 5;
constexpr std::uint64_t kNearOne6 = (std::uint64_t(1) << 32) / 6;
constexpr std::uint64_t kNearOne7 = (std::uint64_t(1) << 16) / 7;
constexpr std::uint64_t kEvenTail2 = std::uint64_t(1) << 63;
constexpr std::uint64_t kEvenTail6 = (std::uint64_t(1) << 36) / 3;
constexpr std::uint64_t kOddTail5 = static_cast<std::uint64_t>((U128(1) << 66) / 5);
constexpr std::uint64_t kOddTail7 = (std::uint64_t(1) << 38) / 7;

// Next to 1, x = 1 + r with |r| < 2^-16, where ln x is as small as r: r = ±k·2^-64 exactly
// (k < 2^48), and ln(1 + r) = r·f(r), f = 1 − r/2 + r²/3 − r³/4 + r⁴/5 − r⁵/6 + r⁶/7 within
// |r|⁷/8 < 2^-115, formed as f·2^127 in fixed point: r/2 and r²/3 from k exactly (the latter to a
// unit), the rest r³·(1/4 − r/5 + r²/6 − r³/7) from t = |r|·2^16 to 2^-62 of its size 2^-50,
// below 2^-111 in all. The product with r keeps every bit of k: within 2^-110 of ln x.
[[gnu::always_inline]] inline Approximation FastLogNearOne(std::uint64_t k, bool negative) {
    const std::uint64_t t = k << 16;  // |r|·2^16 as a fraction of 2^64
    const std::uint64_t t2 = MulHigh(t, t);
    const std::uint64_t t3 = MulHigh(t2, t);
    // h = 1/4 − r·2^-16·t/5... in t: the odd terms change sign with r.
    const std::uint64_t oddPart = MulHigh(t, kNearOne5) + MulHigh(t3, kNearOne7);
    const std::uint64_t h = negative ? kOneQuarter + oddPart + MulHigh(t2, kNearOne6)
                                     : kOneQuarter - oddPart + MulHigh(t2, kNearOne6);
    const U128 cubeTerm = Mul(t3, h) >> 49;                // |r|³·h·2^127
    const U128 halfTerm = U128(k) << 62;                   // |r|/2·2^127
    const U128 thirdTerm = MulHigh(Mul(k, k), kOneSixth);  // r²/3·2^127 = k²/6, to 4 units
    // f = 1 ∓ |r|/2 + r²/3 ∓ |r|³·h: the odd terms with the sign of −r.
    const U128 oddTerms = halfTerm + cubeTerm;
    const U128 f = negative ? (U128(1) << 127) + oddTerms + thirdTerm
                            : (U128(1) << 127) - oddTerms + thirdTerm;
    const int shift = std::countl_zero(k);
    // ln x = ±k·2^-64 · f·2^-127 = ±(f·k·2^shift / 2^64) · 2^(−127 − shift).
    return {negative, -127 - shift, MulHigh(f, k << shift), kLogErrorBits};
}

// Elsewhere: x = 2^e·m with m in [0.75, 1.5), m·inverse_i = 1 + r₁ with c_i = 0.75 + i/256 the
// step nearest to m and inverse_i = 1/c_i to 64 bits (|r₁| <= 2^-8.58); then
// (1 + r₁)(1 − j·2^-14) = 1 + r₂ with j = r₁·2^14 rounded, |r₂| < 2^-14.7; and
// ln x = e·ln2 − ln(inverse_i) − ln(1 − j·2^-14) + ln(1 + r₂), each table value to 2^-128. Every
// step is exact but the shift of j·r₁, a unit of 2^-127. ln(1 + r₂) = r₂ − r₂²/2 + … + r₂⁷/7
// within r₂⁸/8 < 2^-120.6: r₂² and r₂³ with their cross terms from r₂ = a₁·2^-78 + a₀·2^-127,
// the tails r₂⁴(1/4 + r₂²/6) and r₂⁵(1/5 + r₂²/7) from v = |r₂|·2^14 to 2^-61 of themselves:
// below 2^-119 in all. Outside 2^-16 of 1, |ln x| > 2^-16.1, and e·ln2 (ln2 to 2^-114, against
// |ln x| >= 0.28·|e|) and the sum's shift to 2^-113 for e ≠ 0 cost 2^-111: within 2^-103 of
// ln x in all, so kLogErrorBits = 100 holds with a factor of eight to spare.
// The fast path's domain: finite x > 0 (subnormal too), x != 1.
[[gnu::always_inline]] inline bool InFastLogDomain(const Fields& f) {
    constexpr int kLargestFiniteExponent = 0x7FFE - kExponentBias - 63;
    return !f.negative && f.significand != 0 && f.exponent <= kLargestFiniteExponent &&
           !(f.exponent == -63 && f.significand == kTop);
}

[[gnu::always_inline]] inline Approximation FastLog(const Fields& fields) {
    const int lz = std::countl_zero(fields.significand);  // subnormal x: bring its top bit up
    const std::uint64_t M = fields.significand << lz;
    const int E = fields.exponent - lz + 63;  // x in [2^E, 2^(E + 1))
    if (E == 0 && M < kTop + (std::uint64_t(1) << 47)) {
        return FastLogNearOne((M - kTop) << 1, false);
    }
    if (E == -1 && M > ~(std::uint64_t(1) << 48) + 1) {
        return FastLogNearOne(0 - M, true);  // 1 − x = (2^64 − M)·2^-64
    }
    const int s = M >= 0xC000000000000000ULL ? 1 : 0;  // m = M·2^-(63 + s)
    const int e = E + s;
    const auto i = static_cast<std::size_t>((((M >> (54 + s)) + 1) >> 1) - 192);
    const U128 P = Mul(M, tables::kLogInverseFixed[i]) << (1 - s);  // (1 + r₁)·2^127
    const auto R1 = static_cast<I128>(P - (U128(1) << 127));
    const auto j = static_cast<std::int64_t>((R1 + (I128(1) << 112)) >> 113);
    const I128 R2 = R1 - (I128(j) << 113) - ((R1 * j) >> 14);  // r₂·2^127
    const bool negative = R2 < 0;
    const U128 A = Magnitude(R2);
    const std::uint64_t a1 = Low((A + (U128(1) << 48)) >> 49);              // |r₂|·2^78 rounded
    const auto a0 = static_cast<std::int64_t>(I128(A) - (I128(a1) << 49));  // |a₀| <= 2^48
    const U128 square = Mul(a1, a1);                                        // a₁² at 2^-156
    const std::uint64_t v2 = High(square);
    const std::uint64_t v4 = MulHigh(v2, v2);
    const std::uint64_t v5 = MulHigh(v4, a1);
    const I128 half = I128(square >> 30) + (MulSigned(a0, a1) >> 78);
    const I128 third =
        I128(MulHigh(MulHigh(square, a1), kOneThird) >> 43) + (MulSigned(a0, v2) >> 92);
    const U128 evenTail = Mul(v4, kEvenTail2 + MulHigh(v2, kEvenTail6)) >> 58;
    const U128 oddTail = Mul(v5, kOddTail5 + MulHigh(v2, kOddTail7)) >> 73;
    const I128 odd = I128(A) + third + I128(oddTail);
    const I128 even = half + I128(evenTail);
    const I128 F = static_cast<I128>(Value(tables::kMinusLogOfInverseFixed[i]) +
                                     Value(tables::kMinusLogOfStepFixed[j + 44])) +
                   (negative ? -odd : odd) - even;
    const int shift = e != 0 ? 14 : 0;
    const I128 S = I128(e) * I128(Value(tables::kLn2Fixed113)) + (F >> shift);
    return {S < 0, -127 + shift, Magnitude(S), kLogErrorBits};
}

#endif

}  // namespace

#if PRUNIK_ELEMENTARY_WIDE
// The fast path apart, for the tests: the same inlined code as ExtendedLog's.
fast::Value fast::Log(Extended x) {
    return ValueOf(FastLog(FieldsOf(x)));
}
#endif

// The interval stage.
Extended interval::Log(Extended x) {
    using namespace fixed_point;
    if (x == 1) {
        return 0;  // the one exact case: no enclosure of 0 ever decides its rounding
    }
    // x = m 2^e with m in [0.75, 1.5): no cancellation between e ln2 and ln m near x = 1.
    int e = 0;
    Extended m = std::frexp(x, &e);  // m in [0.5, 1)
    if (m < 0.75L) {
        m *= 2;
        --e;
    }
    return Refine([&](const Precision& P) {
        // ln m = 2 atanh((m − 1)/(m + 1)), |(m − 1)/(m + 1)| <= 1/5; m − 1 and m + 1 are exact.
        const Fixed numerator = Subtract(FromExtended(m, P, false), P.Integer(1));
        const Fixed denominator = Add(FromExtended(m, P, false), P.Integer(1));
        const Interval z = {Divide(numerator, denominator, P, false),
                            Divide(numerator, denominator, P, true)};
        const Interval lnM = MultiplySmall(OddSeries(z, 1, P), 2);
        return Add(MultiplySmall(Ln2(P), e), lnM);
    });
}

namespace {

// The accurate path, kept out of line so that the fast path stays small.
[[gnu::noinline]] Extended AccurateLog(Extended x) {
    return interval::Log(x);
}

}  // namespace

Extended ExtendedLog(Extended x) {
#if PRUNIK_ELEMENTARY_WIDE
    if constexpr (kFastPaths) {
        const Fields f = FieldsOf(x);
        if (InFastLogDomain(f)) {
            Extended result;
            return RoundIfDecided(FastLog(f), result) ? result : AccurateLog(x);
        }
    }
#endif
    if (std::isnan(x) || x < 0) {
        return kNaN;
    }
    if (x == 0) {
        return -kInfinity;
    }
    if (x == kInfinity || x == 1) {
        return x == 1 ? 0 : x;  // ln 1 = 0 is the one exact case
    }
    return AccurateLog(x);
}

}  // namespace prunik::elementary
