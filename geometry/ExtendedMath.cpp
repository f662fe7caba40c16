// The correctly rounded elementary functions: special arguments exactly, then a quick stage and
// a fast stage in unevaluated sums of two Extendeds, each with a rounding test, and the exact
// stage of ExtendedMathExact.cpp for the rare arguments that neither test can decide. The values
// that go on to double at once first try a plain stage in Extended alone, which decides most of
// them, since the rounding to double leaves eleven bits of room.
//
// Error of the quick stage, relative to the result (its test allows for kQuickStageErrorBound =
// 2^-74): the reductions are those of the fast stage; the leading term beyond the table's value
// is an exact product, and everything smaller (at most 2^-15.5 of the result) is left to plain
// Extended, whose roundings stay below about 2^-76. The estimates, by function: exp 2^-80, log
// 2^-79, atan 2^-77, sin and cos 2^-76.
//
// Error of the fast stage (its test allows for kFastStageErrorBound = 2^-86): the reductions are
// exact or err below 2^-118 and the truncated series below 2^-101; the leading terms are exact
// products or pairs (below 2^-120), and what is left to plain Extended (the series' tails and the
// low parts) is small enough that its rounding stays below about 2^-93 of the result, 2^-90.5 for
// the logarithm next to 1 where the result is as small as r. The estimates, by function: exp
// 2^-92, log 2^-90, atan 2^-95, sin and cos 2^-96.
//
// ExtendedMathTest measures the worst error of both stages against MPFR at 192 bits and holds
// each to its bound.
#include "geometry/ExtendedMath.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "geometry/ExtendedMathCore.h"
#include "geometry/ExtendedMathStages.h"
#include "geometry/ExtendedMathTables.h"

namespace {

using namespace extended_core;
namespace tables = extended_math_tables;

// Adding and subtracting 1.5 * 2^63 rounds an Extended of magnitude below 2^62 to an integer.
constexpr Extended kRoundToInteger = 0x1.8p63L;

Extended NearestInteger(Extended x) {
    return (x + kRoundToInteger) - kRoundToInteger;
}

// An integral Extended below 2^53 as an integer: through double, which is exact and converts
// without switching the x87 rounding mode as a direct conversion does.
std::int64_t ToInteger(Extended integral) {
    return static_cast<std::int64_t>(static_cast<double>(integral));
}

// Coefficients of the series' tails written as double (1.0 / n) carry a relative error of 2^-53,
// which the tails' size makes negligible: each such term is below 2^-40 of the result.

// hi + lo * (1 + 2^-20) rounds to hi only if |lo| stays below the half-gap next to hi by more
// than 2^65 * 2^-86 relative: then every value within kFastStageErrorBound rounds to hi.
constexpr Extended kRoundingTestFactor = 1 + 0x1p-20L;
// The quick stage's test, for its bound kQuickStageErrorBound = 2^-74: 2^65 * 2^-74, doubled.
constexpr Extended kQuickRoundingTestFactor = 1 + 0x1p-8L;

// exp(x) >= 1 + x and exp(x) < 1 + x + x^2: within 2^-66 of 0 the result is 1 on both sides.
constexpr Extended kExpTinyArgument = 0x1p-66L;
// exp(x) > LDBL_MAX from here on (ln LDBL_MAX = 11356.52...).
constexpr Extended kExpOverflowArgument = 11357;
// exp(x) < 2^-16446, half the smallest subnormal, below this (−16446 ln 2 = −11399.5...).
// From kExpNormalArgument on (−16381.8 ln 2) the result is normal (at least 2^-16382).
constexpr Extended kExpNormalArgument = -11355;
constexpr Extended kExpUnderflowArgument = -11400;
// For |x| < 2^-33, x^2/3 < 2^-66 < the half-gap below |x| relative: atan x rounds to x, and so
// does sin x for |x| < 2^-32 (x^2/6 < 2^-65.6); cos x rounds to 1 (x^2/2 < 2^-67).
constexpr Extended kAtanTinyArgument = 0x1p-33L;
constexpr Extended kSinTinyArgument = 0x1p-32L;
constexpr Extended kCosTinyArgument = 0x1p-33L;
// From here on atan x = π/2 − d with d = 1/x below 2^-64: rounding d costs below 2^-128 of π/2.
constexpr Extended kAtanHugeArgument = 0x1p64L;

constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended kInfinity = std::numeric_limits<Extended>::infinity();

// The powers of two from 2^-16384 to 2^16383 as products 2^(k mod 128) · 2^(128·⌊k/128⌋), formed
// at compile time by exact doublings and halvings. Scaling by one is a multiplication: unlike a
// call of ldexp it can be formed while the value to be scaled is still being computed.
struct PowersOfTwo {
    Extended low[128];   // 2^i
    Extended high[256];  // 2^(128·(i − 128))
};

constexpr PowersOfTwo MakePowersOfTwo() {
    PowersOfTwo p{};
    Extended power = 1;
    for (Extended& low : p.low) {
        low = power;
        power *= 2;
    }
    const Extended step = power;  // 2^128
    p.high[128] = 1;
    for (int i = 129; i < 256; ++i) {
        p.high[i] = p.high[i - 1] * step;  // up to 2^16256, short of overflow
    }
    Extended down = 1;
    for (int i = 127; i >= 0; --i) {
        down /= step;  // exact down to 2^-16384, a subnormal
        p.high[i] = down;
    }
    return p;
}

constexpr PowersOfTwo kPowersOfTwo = MakePowersOfTwo();
constexpr int kMinPowerOfTwo = -16384;
constexpr int kMaxPowerOfTwo = 16383;

// 2^k for kMinPowerOfTwo <= k <= kMaxPowerOfTwo, exactly: the product of two powers of two whose
// exponents sum to one in range.
[[gnu::always_inline]] inline Extended PowerOfTwo(int k) {
    return kPowersOfTwo.low[k & 127] * kPowersOfTwo.high[(k >> 7) + 128];
}

// y·2^k rounded once, as std::ldexp gives it.
[[gnu::always_inline]] inline Extended Scale(Extended y, int k) {
    return k >= kMinPowerOfTwo && k <= kMaxPowerOfTwo ? y * PowerOfTwo(k) : std::ldexp(y, k);
}

// The reduced argument r of the sine and cosine, x = kπ/2 + r, and the quadrant k mod 4.
struct TrigReduced {
    Ext2 r;
    int quadrant;
};

[[gnu::always_inline]] inline TrigReduced ReduceQuarterTurns(Extended x) {
    const Extended k = NearestInteger(x * tables::kTwoOverPi);
    // k·A and k·B are exact (60-bit parts, |k| <= 5); x − k·A is exact because the difference is
    // a multiple of ulp(x) no larger than |x|.
    const Extended t = x - k * tables::kPio2A;
    const Ext2 r0 = TwoSum(t, -(k * tables::kPio2B));
    // |r| >= 2^-65.1 when k != 0 (the closest Extended to a multiple of π/2 in the domain), so
    // π/2 to 2^-188 leaves r a relative error below 2^-120.
    const Ext2 r = TwoSum(r0.hi, r0.lo - k * tables::kPio2C);
    return {r, static_cast<int>(ToInteger(k) & 3)};
}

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

// sin(kπ/2 + r) and cos(kπ/2 + r) as ±sin |r| or ±cos |r|: sin(kπ/2 + r) = sin r, cos r, −sin r,
// −cos r and cos(kπ/2 + r) = cos r, −sin r, −cos r, sin r for k mod 4 = 0, 1, 2, 3;
// sin(−|r|) = −sin |r| and cos(−|r|) = cos |r|. Either or both are formed (sine, cosine).
[[gnu::always_inline]] inline void SinCosApproximation(Extended x, Ext2* sine, Ext2* cosine) {
    const TrigReduced reduced = ReduceQuarterTurns(x);
    const TrigTerms t = TrigTermsOf(reduced.r);
    const Ext2& S = tables::kSinOfStep[t.j];
    const Ext2& C = tables::kCosOfStep[t.j];
    const int q = reduced.quadrant;
    const bool odd = q % 2 == 1;
    if (sine != nullptr) {
        const Extended sign = (q >= 2 ? -1 : 1) * (odd ? 1 : t.sign);
        const Ext2 f =
            odd ? TrigSum(t, C.hi, C.lo, -S.hi, -S.lo) : TrigSum(t, S.hi, S.lo, C.hi, C.lo);
        *sine = {f.hi * sign, f.lo * sign};
    }
    if (cosine != nullptr) {
        const Extended sign = (q == 1 || q == 2 ? -1 : 1) * (odd ? t.sign : 1);
        const Ext2 f =
            odd ? TrigSum(t, S.hi, S.lo, C.hi, C.lo) : TrigSum(t, C.hi, C.lo, -S.hi, -S.lo);
        *cosine = {f.hi * sign, f.lo * sign};
    }
}

[[gnu::always_inline]] inline bool RoundsSurely(const Ext2& y) {
    return y.hi + y.lo * kRoundingTestFactor == y.hi;
}

[[gnu::always_inline]] inline bool RoundsQuickly(const Ext2& y) {
    return y.hi + y.lo * kQuickRoundingTestFactor == y.hi;
}

// x = (256m + j) ln2/256 + r, |r| <= ln2/512 (a little more from the rounded n), so that
// exp x = 2^m · 2^(j/256) · exp r; −x has −n and −r. The powers of r that both signs share.
struct ExpReduced {
    Extended n;          // 256m + j
    Extended h, l;       // r = h + l
    Ext2 h2;             // h² exactly
    Extended odd, even;  // the tail's odd and even parts, below
};

// n and r = h + l of x = n ln2/256 + r, for both stages.
[[gnu::always_inline]] inline void ReduceExpArgument(Extended x, Extended& n, Extended& h,
                                                     Extended& l) {
    n = NearestInteger(x * tables::k256OverLn2);
    // n·A and n·B are exact (41-bit parts, |n| < 2^23); x − n·A is exact by Sterbenz's lemma.
    const Extended t = x - n * tables::kLn2By256A;
    const Ext2 r0 = TwoSum(t, -(n * tables::kLn2By256B));
    const Ext2 r = TwoSum(r0.hi, r0.lo - n * tables::kLn2By256C);
    h = r.hi;
    l = r.lo;
}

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
    const std::int64_t ni = ToInteger(sign * e.n);
    const auto j = static_cast<int>(ni & 255);
    scale = static_cast<int>((ni - j) / 256);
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

[[gnu::always_inline]] inline Ext2 ExpApproximation(Extended x, int& scale) {
    return ExpOfReduced(ReduceExp(x), 1, scale);
}

// x = 2^e · m with m in [0.75, 1.5), so that e ln2 and ln m do not cancel near x = 1, and
// m·inverse = 1 + r, |r| <= 2^-8.5, with inverse ≈ 1/c_i, c_i = 0.75 + i/256; both stages
// share it, and the sum ln x = e ln2 + ln(1/inverse) + ln(1 + r) of FinishLog.
struct LogReduced {
    int e;
    int i;
    Ext2 r;
};

[[gnu::always_inline]] inline LogReduced ReduceLog(Extended x) {
    LogReduced reduced;
    Extended m = std::frexp(x, &reduced.e);
    if (m < 0.75L) {
        m *= 2;
        --reduced.e;
    }
    reduced.i = static_cast<int>(ToInteger(NearestInteger((m - 0.75L) * 256)));
    const Ext2 p = TwoProduct(m, tables::kLogInverse[reduced.i]);
    reduced.r = TwoSum(p.hi - 1, p.lo);  // p.hi − 1 is exact: p.hi is near 1
    return reduced;
}

// e ln2 + ln(1/inverse) + (lnHi + lnLo), lnHi + lnLo = ln(1 + r): e·A is exact (48-bit part,
// |e| < 2^15).
[[gnu::always_inline]] inline Ext2 FinishLog(const LogReduced& reduced, Extended lnHi,
                                             Extended lnLo) {
    const Ext2& L = tables::kMinusLogOfInverse[reduced.i];
    const Ext2 big = TwoSum(reduced.e * tables::kLn2A, L.hi);
    const Ext2 y = TwoSum(big.hi, lnHi);
    return FastTwoSum(y.hi, y.lo + ((big.lo + (reduced.e * tables::kLn2B + L.lo)) + lnLo));
}

[[gnu::always_inline]] inline Ext2 LogApproximation(Extended x) {
    const LogReduced reduced = ReduceLog(x);
    const Ext2& r = reduced.r;
    // ln(1 + r) = r − r²/2 + r³/3 + tail, the tail −r⁴/4 + … + r^13/13 (below 2^-36) in Extended;
    // the remainder is below 2^-115.
    const Extended h = r.hi;
    const Ext2 h2 = TwoProduct(h, h);
    const Ext2 cube = TwoProduct(h2.hi, h);
    const Ext2 third = Multiply(Ext2{cube.hi, cube.lo + h2.lo * h}, tables::kOneThird);
    const Extended tail =
        h2.hi * h2.hi *
        (-0.25L +
         h * (1.0L / 5 +
              h * (-1.0 / 6 +
                   h * (1.0 / 7 +
                        h * (-1.0 / 8 +
                             h * (1.0 / 9 +
                                  h * (-1.0 / 10 +
                                       h * (1.0 / 11 + h * (-1.0 / 12 + h * (1.0 / 13))))))))));
    // r.lo enters through the derivative 1 − r + r² of the first three terms.
    const Ext2 s = FastTwoSum(h, -0.5L * h2.hi);
    const Ext2 u = TwoSum(s.hi, third.hi);
    const Extended lo =
        (s.lo + u.lo) + (((r.lo - h * r.lo + h2.hi * r.lo) - 0.5L * h2.lo) + (third.lo + tail));
    return FinishLog(reduced, u.hi, lo);
}

// atan a = atan c + atan d with c = i/128 next to a and d = (a − c)/(1 + a·c), |d| <= 2^-8;
// a = |x|, or a = 1/|x| for |x| > 1 (atan |x| = π/2 − atan a), where d = (1 − c·|x|)/(|x| + c)
// needs no pair for 1/|x|. d is a pair: next to small steps it is as large as the result. Both
// stages share it, and the sum of FinishAtan.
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

[[gnu::always_inline]] inline Ext2 AtanApproximation(Extended x) {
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

// The quick stage of the exponential: the reduction of ReduceExpArgument, then 2^(j/256) · exp r
// with only T·r formed as an exact product; exp r − 1 − r, below 2^-19.5, is left to Extended,
// and its roundings stay below 2^-80 of the result. The series runs to r^7/7!: the remainder is
// below 2^-90. Both signs share the reduction and the even and odd parts of the series.
struct QuickExpReduced {
    Extended n;          // 256m + j
    Extended h, l;       // r = h + l
    Extended even, odd;  // r²/2 + r⁴/4! + r⁶/6! and r³/3! + r⁵/5! + r⁷/7!
};

[[gnu::always_inline]] inline QuickExpReduced QuickReduceExp(Extended x) {
    QuickExpReduced e;
    ReduceExpArgument(x, e.n, e.h, e.l);
    const Extended z = e.h * e.h;
    e.even = z * (0.5L + z * (1.0L / 24 + z * (1.0 / 720)));
    e.odd = e.h * z * (1.0L / 6 + z * (1.0 / 120 + z * (1.0 / 5040)));
    return e;
}

// exp(sign·x) from the quick reduction of x, sign = ±1, as the value to be scaled by 2^scale.
[[gnu::always_inline]] inline Ext2 QuickExpOfReduced(const QuickExpReduced& e, Extended sign,
                                                     int& scale) {
    const std::int64_t ni = ToInteger(sign * e.n);
    const auto j = static_cast<int>(ni & 255);
    scale = static_cast<int>((ni - j) / 256);
    const Extended h = sign * e.h;
    const Extended rest = sign * e.l + (e.even + sign * e.odd);
    // 2^(j/256) · (1 + h + rest) = T.hi + T.hi·h + (T.lo + T.hi·rest + T.lo·h), where
    // T.hi >= 1 > |T.hi·h|.
    const Ext2& T = tables::kExp2By256[j];
    const Ext2 th = TwoProduct(T.hi, h);
    const Ext2 y = FastTwoSum(T.hi, th.hi);
    return FastTwoSum(y.hi, y.lo + (th.lo + (T.lo + (T.hi * rest + T.lo * h))));
}

[[gnu::always_inline]] inline Ext2 QuickExp(Extended x, int& scale) {
    return QuickExpOfReduced(QuickReduceExp(x), 1, scale);
}

// The quick stage of the logarithm: the reduction of ReduceLog, with r² as an exact product
// (next to x = 1 the result is about r, and r²/2 is 2^-9.5 of it); r³/3 − r⁴/4 + …, below 2^-18.5
// of the result, is left to Extended, and its roundings stay below 2^-79 of the result. The
// series runs to r^9/9: the remainder is below 2^-79.5 of the result.
[[gnu::always_inline]] inline Ext2 QuickLog(Extended x) {
    const LogReduced reduced = ReduceLog(x);
    const Ext2& r = reduced.r;
    const Extended h = r.hi;
    const Ext2 h2 = TwoProduct(h, h);
    const Extended tail =
        h * h2.hi *
        (1.0L / 3 +
         h * (-0.25L +
              h * (1.0L / 5 + h * (-1.0 / 6 + h * (1.0 / 7 + h * (-1.0 / 8 + h * (1.0 / 9)))))));
    // r.lo enters through the derivative 1 − r of the first two terms.
    const Ext2 s = FastTwoSum(h, -0.5L * h2.hi);
    return FinishLog(reduced, s.hi, s.lo + (((r.lo - h * r.lo) - 0.5L * h2.lo) + tail));
}

// The quick stage of the arc tangent: the reduction of ReduceAtan, then atan d = d − d³/3 + …
// with d³/3, below 2^-17.5 of the result, left to Extended; its roundings stay below 2^-77 of the
// result. The series runs to d^9/9: the remainder is below 2^-83 of the result.
[[gnu::always_inline]] inline Ext2 QuickAtan(Extended x) {
    const AtanReduced reduced = ReduceAtan(x);
    const Ext2& d = reduced.d;
    // The series in halves (z = d², z2 = d⁴), for a short chain of dependent roundings.
    const Extended z = d.hi * d.hi;
    const Extended z2 = z * z;
    const Extended series =
        d.hi * z * ((-1.0L / 3 + z * (1.0L / 5)) + z2 * (-1.0 / 7 + z * (1.0 / 9)));
    return FinishAtan(reduced, d.hi, d.lo + series);
}

// The quick stage of the sine and cosine: f = A + B·d − A·d²/2 − … as in TrigSum, but only B·d
// is formed as an exact product; the rest, below 2^-15.5 of the result, is left to Extended, whose
// roundings (about a dozen of 2^-64 each on terms of that size) stay below 2^-76 of the result.
// The series runs to A·d^8/8! and B·d^7/7!: the remainder is below 2^-82 of the result.
[[gnu::always_inline]] inline Ext2 QuickTrigSum(Extended dh, Extended dl, Extended z, Extended z2,
                                                Extended ah, Extended al, Extended bh,
                                                Extended bl) {
    // The series in halves (z = d², z2 = d⁴), for a short chain of dependent roundings.
    const Extended even = z * (-0.5L + z * (1.0L / 24)) + z2 * z * (-1.0 / 720 + z * (1.0 / 40320));
    const Extended odd = dh * z * ((-1.0L / 6 + z * (1.0 / 120)) + z2 * (-1.0 / 5040));
    const Ext2 bd = TwoProduct(bh, dh);
    const Extended small = (al + bd.lo) + (bl * dh + bh * dl);
    // A dominates B·d, or A = 0 and the sum is B·d itself.
    const Ext2 s = TwoSum(ah, bd.hi);
    return FastTwoSum(s.hi, s.lo + (small + (ah * even + bh * odd)));
}

// The quick stage of SinCosApproximation: the same reduction and signs, the step taken from the
// reduction's first, exact difference t (within 2^-57 of r), so that the table's values load
// while r is formed. Where t and r differ in sign, |r| < 2^-57 and the step is 0 either way;
// elsewhere |r| is within 2^-8 + 2^-57 of the step, and r.hi − c stays exact.
[[gnu::always_inline]] inline void QuickSinCos(Extended x, Ext2* sine, Ext2* cosine) {
    const Extended k = NearestInteger(x * tables::kTwoOverPi);
    const Extended t = x - k * tables::kPio2A;  // exact, as in ReduceQuarterTurns
    const Extended sign = t < 0 ? -1 : 1;
    const Extended step = NearestInteger(t * sign * 128);
    const int j = static_cast<int>(ToInteger(step));
    const Ext2 r0 = TwoSum(t, -(k * tables::kPio2B));
    const Ext2 r = TwoSum(r0.hi, r0.lo - k * tables::kPio2C);
    const Ext2 d = TwoSum(r.hi * sign - step / 128, r.lo * sign);
    const int q = static_cast<int>(ToInteger(k) & 3);
    const Extended z = d.hi * d.hi;
    const Extended z2 = z * z;
    const Ext2& S = tables::kSinOfStep[j];
    const Ext2& C = tables::kCosOfStep[j];
    const bool odd = q % 2 == 1;
    if (sine != nullptr) {
        const Extended sineSign = (q >= 2 ? -1 : 1) * (odd ? 1 : sign);
        const Ext2 f = odd ? QuickTrigSum(d.hi, d.lo, z, z2, C.hi, C.lo, -S.hi, -S.lo)
                           : QuickTrigSum(d.hi, d.lo, z, z2, S.hi, S.lo, C.hi, C.lo);
        *sine = {f.hi * sineSign, f.lo * sineSign};
    }
    if (cosine != nullptr) {
        const Extended cosineSign = (q == 1 || q == 2 ? -1 : 1) * (odd ? sign : 1);
        const Ext2 f = odd ? QuickTrigSum(d.hi, d.lo, z, z2, S.hi, S.lo, C.hi, C.lo)
                           : QuickTrigSum(d.hi, d.lo, z, z2, C.hi, C.lo, -S.hi, -S.lo);
        *cosine = {f.hi * cosineSign, f.lo * cosineSign};
    }
}

[[gnu::always_inline]] inline Ext2 SinApproximation(Extended x) {
    Ext2 y;
    SinCosApproximation(x, &y, nullptr);
    return y;
}

[[gnu::always_inline]] inline Ext2 CosApproximation(Extended x) {
    Ext2 y;
    SinCosApproximation(x, nullptr, &y);
    return y;
}

// The plain stage of the functions rounded to double: the reductions and series of the quick
// stage, every step in plain Extended, each rounding at most 2^-64 of its result. None of them is
// magnified much, so the error stays within a few of them, below kPlainStageErrorBound = 2^-61.
//
// The arc tangent: d errs by the roundings of a·c, 1 + a·c and the quotient; in the large branch
// by the rounding of c·|x| (at most 2^-63) divided by |x| + c >= 1, against a result of at least
// π/4. |d| is at most the result, and the sums add two roundings, three with π/2.
[[gnu::always_inline]] inline Extended PlainAtan(Extended x) {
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

// The cosine: r errs by two roundings of itself, which the result takes on at most as large
// (sin |r| >= 0.9 |r| and cos |r| >= 0.7 for |r| <= π/4); d = |r| − c is exact, B·d and the sums
// add three roundings, the series' tails below 2^-17 of the result hardly any.
[[gnu::always_inline]] inline Extended PlainCos(Extended x) {
    const Extended k = NearestInteger(x * tables::kTwoOverPi);
    const Extended t = x - k * tables::kPio2A;  // exact, as in ReduceQuarterTurns
    const Extended r = (t - k * tables::kPio2B) - k * tables::kPio2C;
    const Extended sign = r < 0 ? -1 : 1;
    const Extended ar = r * sign;
    const Extended step = NearestInteger(ar * 128);
    const Extended d = ar - step / 128;
    const int j = static_cast<int>(ToInteger(step));
    const int q = static_cast<int>(ToInteger(k) & 3);
    const Extended z = d * d;
    const Extended z2 = z * z;
    const Extended even = z * (-0.5L + z * (1.0L / 24)) + z2 * z * (-1.0 / 720 + z * (1.0 / 40320));
    const Extended odd = d * z * ((-1.0L / 6 + z * (1.0 / 120)) + z2 * (-1.0 / 5040));
    const Ext2& S = tables::kSinOfStep[j];
    const Ext2& C = tables::kCosOfStep[j];
    // cos(kπ/2 + r) = cos r, −sin r, −cos r, sin r for k mod 4 = 0, 1, 2, 3, as in
    // SinCosApproximation.
    const bool oddQuadrant = q % 2 == 1;
    const Extended cosineSign = (q == 1 || q == 2 ? -1 : 1) * (oddQuadrant ? sign : 1);
    Extended f;
    if (oddQuadrant) {  // sin |r| = S + C·d − S·d²/2 − C·d³/6 + …
        f = S.hi + ((C.hi * d + (S.hi * even + C.hi * odd)) + S.lo);
    } else {  // cos |r| = C − S·d − C·d²/2 + S·d³/6 + …
        f = C.hi + ((-S.hi * d + (C.hi * even - S.hi * odd)) + C.lo);
    }
    return f * cosineSign;
}

// exp(x) and exp(−x) from one reduction x = n ln2/256 + r, each 2^m · 2^(j/256) · exp(±r) with
// the series to r^7/7! (the remainder below 2^-87); r errs by one rounding of itself, below
// 2^-73 of the result, and the sums round twice.
[[gnu::always_inline]] inline void PlainExpPair(Extended x, Extended& plus, Extended& minus) {
    const Extended n = NearestInteger(x * tables::k256OverLn2);
    const Extended t = x - n * tables::kLn2By256A;  // exact, as in ReduceExpArgument
    const Extended r = (t - n * tables::kLn2By256B) - n * tables::kLn2By256C;
    const Extended z = r * r;
    const Extended even = z * (0.5L + z * (1.0L / 24 + z * (1.0 / 720)));
    const Extended odd = z * (1.0L / 6 + z * (1.0 / 120 + z * (1.0 / 5040)));
    const std::int64_t ni = ToInteger(n);
    const auto jPlus = static_cast<int>(ni & 255);
    const auto jMinus = static_cast<int>(-ni & 255);
    const Ext2& P = tables::kExp2By256[jPlus];
    const Ext2& M = tables::kExp2By256[jMinus];
    plus =
        Scale(P.hi + (P.hi * (r + (even + r * odd)) + P.lo), static_cast<int>((ni - jPlus) / 256));
    minus = Scale(M.hi + (M.hi * (-r + (even - r * odd)) + M.lo),
                  static_cast<int>((-ni - jMinus) / 256));
}

}  // namespace

// The stages apart, for the tests: the same inlined code as the functions below.
namespace extended_math_quick {

Ext2 ExpApproximation(Extended x, int& scale) {
    return QuickExp(x, scale);
}
Ext2 LogApproximation(Extended x) {
    return QuickLog(x);
}
Ext2 AtanApproximation(Extended x) {
    return QuickAtan(x);
}
Ext2 SinApproximation(Extended x) {
    Ext2 y;
    QuickSinCos(x, &y, nullptr);
    return y;
}
Ext2 CosApproximation(Extended x) {
    Ext2 y;
    QuickSinCos(x, nullptr, &y);
    return y;
}
bool RoundsQuickly(const Ext2& y) {
    return ::RoundsQuickly(y);
}

}  // namespace extended_math_quick

namespace extended_math_plain {

Extended AtanApproximation(Extended x) {
    return PlainAtan(x);
}
Extended CosApproximation(Extended x) {
    return PlainCos(x);
}
void ExpPairApproximation(Extended x, Extended& plus, Extended& minus) {
    PlainExpPair(x, plus, minus);
}

}  // namespace extended_math_plain

namespace extended_math_fast {

Ext2 ExpApproximation(Extended x, int& scale) {
    return ::ExpApproximation(x, scale);
}
Ext2 LogApproximation(Extended x) {
    return ::LogApproximation(x);
}
Ext2 AtanApproximation(Extended x) {
    return ::AtanApproximation(x);
}
Ext2 SinApproximation(Extended x) {
    return ::SinApproximation(x);
}
Ext2 CosApproximation(Extended x) {
    return ::CosApproximation(x);
}
bool RoundsSurely(const Ext2& y) {
    return ::RoundsSurely(y);
}

}  // namespace extended_math_fast

namespace {

// The fast and exact stages, for the few arguments that the quick stage leaves undecided; kept
// out of line so that the quick path stays small.
// For a normal result, x in [kExpNormalArgument, kExpOverflowArgument], |x| >= kExpTinyArgument.
[[gnu::noinline]] Extended ExpBeyondQuickStage(Extended x) {
    int scale = 0;
    const Ext2 y = ExpApproximation(x, scale);
    return RoundsSurely(y) ? std::ldexp(y.hi, scale) : extended_math_exact::Exp(x);
}

[[gnu::noinline]] Extended LogBeyondQuickStage(Extended x) {
    const Ext2 y = LogApproximation(x);
    return RoundsSurely(y) ? y.hi : extended_math_exact::Log(x);
}

[[gnu::noinline]] Extended AtanBeyondQuickStage(Extended x) {
    const Ext2 y = AtanApproximation(x);
    return RoundsSurely(y) ? y.hi : extended_math_exact::Atan(x);
}

[[gnu::noinline]] Extended SinBeyondQuickStage(Extended x) {
    const Ext2 y = SinApproximation(x);
    return RoundsSurely(y) ? y.hi : extended_math_exact::Sin(x);
}

[[gnu::noinline]] Extended CosBeyondQuickStage(Extended x) {
    const Ext2 y = CosApproximation(x);
    return RoundsSurely(y) ? y.hi : extended_math_exact::Cos(x);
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
        return extended_math_exact::Exp(x);  // a subnormal result, rounded where it ends
    }
    if (std::fabs(x) < kExpTinyArgument) {
        return 1;
    }
    int scale = 0;
    const Ext2 y = QuickExp(x, scale);
    // Scaling by 2^scale is exact for normal results, and overflows to +∞ exactly when the
    // rounded result does.
    return RoundsQuickly(y) ? Scale(y.hi, scale) : ExpBeyondQuickStage(x);
}

void ExtendedExpPair(Extended x, Extended& plus, Extended& minus) {
    // Both signs on the fast stage's domain share its reduction; elsewhere each goes its own way.
    if (!(std::fabs(x) <= -kExpNormalArgument) || std::fabs(x) < kExpTinyArgument) {
        plus = ExtendedExp(x);
        minus = ExtendedExp(-x);
        return;
    }
    const QuickExpReduced e = QuickReduceExp(x);
    int scale = 0;
    const Ext2 y = QuickExpOfReduced(e, 1, scale);
    plus = RoundsQuickly(y) ? Scale(y.hi, scale) : ExpBeyondQuickStage(x);
    const Ext2 z = QuickExpOfReduced(e, -1, scale);
    minus = RoundsQuickly(z) ? Scale(z.hi, scale) : ExpBeyondQuickStage(-x);
}

Extended ExtendedLog(Extended x) {
    if (std::isnan(x) || x < 0) {
        return kNaN;
    }
    if (x == 0) {
        return -kInfinity;
    }
    if (x == kInfinity || x == 1) {
        return x == 1 ? 0 : x;  // ln 1 = 0 is the one exact case
    }
    const Ext2 y = QuickLog(x);
    return RoundsQuickly(y) ? y.hi : LogBeyondQuickStage(x);
}

Extended ExtendedAtan(Extended x) {
    if (std::isnan(x)) {
        return x;
    }
    if (std::fabs(x) < kAtanTinyArgument) {
        return x;  // keeps the sign of ±0
    }
    if (std::isinf(x)) {
        return x > 0 ? extended_math_tables::kPio2.hi : -extended_math_tables::kPio2.hi;
    }
    const Ext2 y = QuickAtan(x);
    return RoundsQuickly(y) ? y.hi : AtanBeyondQuickStage(x);
}

Extended ExtendedSin(Extended x) {
    if (!(std::fabs(x) <= kTrigMaxArgument)) {
        return kNaN;
    }
    if (std::fabs(x) < kSinTinyArgument) {
        return x;
    }
    Ext2 y;
    QuickSinCos(x, &y, nullptr);
    return RoundsQuickly(y) ? y.hi : SinBeyondQuickStage(x);
}

Extended ExtendedCos(Extended x) {
    if (!(std::fabs(x) <= kTrigMaxArgument)) {
        return kNaN;
    }
    if (std::fabs(x) < kCosTinyArgument) {
        return 1;
    }
    Ext2 y;
    QuickSinCos(x, nullptr, &y);
    return RoundsQuickly(y) ? y.hi : CosBeyondQuickStage(x);
}

void ExtendedSinCos(Extended x, Extended& sine, Extended& cosine) {
    if (!(std::fabs(x) <= kTrigMaxArgument) || std::fabs(x) < kSinTinyArgument) {
        sine = ExtendedSin(x);
        cosine = ExtendedCos(x);
        return;
    }
    Ext2 s;
    Ext2 c;
    QuickSinCos(x, &s, &c);
    sine = RoundsQuickly(s) ? s.hi : SinBeyondQuickStage(x);
    cosine = RoundsQuickly(c) ? c.hi : CosBeyondQuickStage(x);
}

// y within kPlainStageErrorBound of f(x) puts f(x) rounded to 64 bits between y − margin and
// y + margin, both rounded. Every step after it (adding the offset, multiplying by the factor,
// rounding to double) is monotonic, so when both ends give one double, so does the result.
double ExtendedAtanToDouble(Extended x, Extended offset) {
    if (std::fabs(x) >= kAtanTinyArgument && std::fabs(x) < kInfinity) {
        const Extended y = PlainAtan(x);
        const Extended margin = std::fabs(y) * kPlainStageMargin;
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
    y = PlainAtan(x);
    margin = std::fabs(y) * kPlainStageMargin;
    return true;
}

double ExtendedCosToDouble(Extended x, Extended factor) {
    if (std::fabs(x) <= kTrigMaxArgument && std::fabs(x) >= kCosTinyArgument) {
        const Extended y = PlainCos(x);
        const Extended margin = std::fabs(y) * kPlainStageMargin;
        const double lo = static_cast<double>(factor * (y - margin));
        const double hi = static_cast<double>(factor * (y + margin));
        if (lo == hi) {
            return lo;
        }
    }
    return static_cast<double>(factor * ExtendedCos(x));
}

double ExtendedExpHalfSumToDouble(Extended x, Extended sign) {
    // Below kHalfDifferenceCancellation the half difference cancels so far that the widened
    // interval would nearly always hold a point where the rounding to double changes.
    constexpr Extended kHalfDifferenceCancellation = 0x1p-4L;
    const Extended ax = std::fabs(x);
    Extended plus;
    Extended minus;
    if (ax <= -kExpNormalArgument && ax >= kExpTinyArgument &&
        !(sign < 0 && ax < kHalfDifferenceCancellation)) {
        PlainExpPair(x, plus, minus);
        // Increasing in exp(x), and in exp(−x) as sign is: each end takes the matching end of
        // both.
        const Extended plusMargin = plus * kPlainStageMargin;
        const Extended minusMargin = sign * minus * kPlainStageMargin;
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
