// What the elementary functions share beyond the fast paths' integer arithmetic: rounding to an
// integer, exact powers of two, and the nearest quarter turn of an argument (sine and cosine) and
// step of ln2/256 (exponential), with the quadrant rules that undo the first; the interval stage
// starts from these as the fast paths do. Every step here is exact.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "elementary/Extended.h"
#include "elementary/Tables.h"

namespace prunik::elementary {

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

// The nearest quarter turn of x for |x| <= 8: x = k·π/2 + r with |r| <= π/4 to a little.
struct QuarterTurns {
    std::int64_t k;
    int quadrant;  // k mod 4
};

[[gnu::always_inline]] inline QuarterTurns ReduceQuarterTurns(Extended x) {
    const std::int64_t k = ToInteger(NearestInteger(x * tables::kTwoOverPi));
    return {k, static_cast<int>(k & 3)};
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

// The scale m of x = n·ln2/256 + r, n = 256m + j the nearest step (|x| < 2^52·ln2/256), so that
// exp x = 2^m · 2^(j/256) · exp r.
[[gnu::always_inline]] inline int ExpScale(Extended x) {
    const std::int64_t n = ToInteger(NearestInteger(x * tables::k256OverLn2));
    const std::int64_t j = n & 255;
    return static_cast<int>((n - j) / 256);
}

}  // namespace prunik::elementary
