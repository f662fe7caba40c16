// What the pair stages share beyond the exact transformations (the implementation that the fast
// paths replaced, kept as their reference): rounding to an integer,
// exact scaling by powers of two, the reduction of an argument by quarter turns (sine and cosine)
// and by steps of ln2/256 (exponential), with the quadrant rules that undo the first. Each stage
// of a function continues from these in its own precision; every step here is exact.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/elementary/present/ExactArithmetic.h"
#include "tests/elementary/present/Tables.h"

namespace prunik::elementary::present {

inline constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
inline constexpr Extended kInfinity = std::numeric_limits<Extended>::infinity();

// x rounded to the nearest integer (ties to even), for |x| < 2^62: adding and subtracting
// 1.5 * 2^63 leaves no fraction bit.
[[gnu::always_inline]] inline Extended NearestInteger(Extended x) {
    constexpr Extended kRoundToInteger = 0x1.8p63L;
    return (x + kRoundToInteger) - kRoundToInteger;
}

// An integral Extended below 2^53 as an integer: through double, which is exact and converts
// without switching the x87 rounding mode as a direct conversion does.
[[gnu::always_inline]] inline std::int64_t ToInteger(Extended integral) {
    return static_cast<std::int64_t>(static_cast<double>(integral));
}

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

inline constexpr PowersOfTwo kPowersOfTwo = MakePowersOfTwo();
inline constexpr int kMinPowerOfTwo = -16384;
inline constexpr int kMaxPowerOfTwo = 16383;

// 2^k for kMinPowerOfTwo <= k <= kMaxPowerOfTwo, exactly: the product of two powers of two whose
// exponents sum to one in range.
[[gnu::always_inline]] inline Extended PowerOfTwo(int k) {
    return kPowersOfTwo.low[k & 127] * kPowersOfTwo.high[(k >> 7) + 128];
}

// y·2^k rounded once, as std::ldexp gives it.
[[gnu::always_inline]] inline Extended Scale(Extended y, int k) {
    return k >= kMinPowerOfTwo && k <= kMaxPowerOfTwo ? y * PowerOfTwo(k) : std::ldexp(y, k);
}

// The quarter turns of x for |x| <= 8: x = k·π/2 + r, with the first, exact step of r,
// t = x − k·A (k·A is exact: a 60-bit part, |k| <= 5; the difference is a multiple of ulp(x) no
// larger than |x|). t is within 2^-57 of r.
struct QuarterTurns {
    Extended k;
    Extended t;
    int quadrant;  // k mod 4
};

[[gnu::always_inline]] inline QuarterTurns ReduceQuarterTurns(Extended x) {
    const Extended k = NearestInteger(x * tables::kTwoOverPi);
    return {k, x - k * tables::kPio2A, static_cast<int>(ToInteger(k) & 3)};
}

// r as a pair. |r| >= 2^-65.1 when k != 0 (the closest Extended to a multiple of π/2 in the
// domain), so π/2 to 2^-188 leaves r a relative error below 2^-120.
[[gnu::always_inline]] inline Ext2 QuarterTurnRemainder(const QuarterTurns& q) {
    const Ext2 r0 = TwoSum(q.t, -(q.k * tables::kPio2B));
    return TwoSum(r0.hi, r0.lo - q.k * tables::kPio2C);
}

// r in plain Extended, within two roundings of itself.
[[gnu::always_inline]] inline Extended PlainQuarterTurnRemainder(const QuarterTurns& q) {
    return (q.t - q.k * tables::kPio2B) - q.k * tables::kPio2C;
}

// sin(kπ/2 + r) and cos(kπ/2 + r) are ±sin r or ±cos r by the quadrant k mod 4:
// sin(kπ/2 + r) = sin r, cos r, −sin r, −cos r and cos(kπ/2 + r) = cos r, −sin r, −cos r, sin r.
// With sin(−|r|) = −sin |r| and cos(−|r|) = cos |r|, a result is ±(sin |r| or cos |r|).
struct QuadrantRule {
    bool ofSine;    // sin r rather than cos r
    bool negative;  // with the sign changed
};

[[gnu::always_inline]] inline QuadrantRule SineRule(int quadrant) {
    return {quadrant % 2 == 0, quadrant >= 2};
}

[[gnu::always_inline]] inline QuadrantRule CosineRule(int quadrant) {
    return {quadrant % 2 == 1, quadrant == 1 || quadrant == 2};
}

// The factor ±1 that turns sin |r| or cos |r| into the result, for rSign = ±1 the sign of r.
[[gnu::always_inline]] inline Extended QuadrantSign(QuadrantRule rule, Extended rSign) {
    return (rule.negative ? -1 : 1) * (rule.ofSine ? rSign : 1);
}

// The steps of ln2/256 in x: x = n·ln2/256 + r with n = 256m + j, |r| <= ln2/512 (a little
// more from the rounded n), so that exp x = 2^m · 2^(j/256) · exp r, and the first, exact step
// of r, t = x − n·A (n·A is exact: a 41-bit part, |n| < 2^23; the difference by Sterbenz's
// lemma).
struct ExpSteps {
    Extended n;
    Extended t;
};

[[gnu::always_inline]] inline ExpSteps ReduceExpSteps(Extended x) {
    const Extended n = NearestInteger(x * tables::k256OverLn2);
    return {n, x - n * tables::kLn2By256A};
}

// r as a pair, h + l.
[[gnu::always_inline]] inline Ext2 ExpStepRemainder(const ExpSteps& s) {
    const Ext2 r0 = TwoSum(s.t, -(s.n * tables::kLn2By256B));
    return TwoSum(r0.hi, r0.lo - s.n * tables::kLn2By256C);
}

// r in plain Extended, within one rounding of itself.
[[gnu::always_inline]] inline Extended PlainExpStepRemainder(const ExpSteps& s) {
    return (s.t - s.n * tables::kLn2By256B) - s.n * tables::kLn2By256C;
}

// 2^(j/256) and the scale m of exp(sign·x) = 2^m · 2^(j/256) · exp(sign·r), from n.
struct ExpStep {
    int j;
    int scale;
};

[[gnu::always_inline]] inline ExpStep ExpStepOf(std::int64_t n) {
    const auto j = static_cast<int>(n & 255);
    return {j, static_cast<int>((n - j) / 256)};
}

}  // namespace prunik::elementary::present
