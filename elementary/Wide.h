// The integer arithmetic of the fast paths of the correctly rounded functions (Exp.cpp, Log.cpp,
// Atan.cpp, SinCos.cpp): the fields of an Extended, 128-bit products, and the rounding test that
// turns a 128-bit fixed-point value within a known relative error of f(x) into f(x) rounded to
// 64 bits, or refuses. A 64-bit product is one machine multiplication here, exact, where the pair
// arithmetic of Extended needs a dozen roundings for it.
// Accuracy contract: Mul is exact; MulHigh of two 64-bit numbers and of a 128-bit by a 64-bit
// number is the exact product shifted right and rounded down; MulHigh of two 128-bit numbers is
// within three units below its exact value. RoundIfDecided returns true only when the value it
// returns is the exact value rounded to nearest (ties to even). Needs the x87 80-bit format and a
// compiler with a 128-bit integer type (kFastPaths, Stages.h).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "elementary/Extended.h"
#include "elementary/Reduction.h"
#include "elementary/Stages.h"
#include "elementary/Tables.h"

namespace prunik::elementary {

#if PRUNIK_ELEMENTARY_WIDE

namespace wide {

__extension__ typedef unsigned __int128 U128;
__extension__ typedef __int128 I128;

inline constexpr U128 Make(std::uint64_t hi, std::uint64_t lo) {
    return (U128(hi) << 64) | lo;
}
inline constexpr std::uint64_t High(U128 a) {
    return static_cast<std::uint64_t>(a >> 64);
}
inline constexpr std::uint64_t Low(U128 a) {
    return static_cast<std::uint64_t>(a);
}

inline constexpr U128 Value(const tables::Word128& w) {
    return Make(w.hi, w.lo);
}

[[gnu::always_inline]] inline U128 Mul(std::uint64_t a, std::uint64_t b) {
    return U128(a) * b;
}
[[gnu::always_inline]] inline std::uint64_t MulHigh(std::uint64_t a, std::uint64_t b) {
    return High(U128(a) * b);
}
// ⌊a·b / 2^64⌋, exact; a·b < 2^192.
[[gnu::always_inline]] inline U128 MulHigh(U128 a, std::uint64_t b) {
    return U128(High(a)) * b + (U128(Low(a)) * b >> 64);
}
// ⌊a·b / 2^128⌋ less at most 3: the low product and the fractions of the cross products dropped.
[[gnu::always_inline]] inline U128 MulHigh(U128 a, U128 b) {
    const U128 cross = (U128(High(a)) * Low(b) >> 64) + (U128(Low(a)) * High(b) >> 64);
    return U128(High(a)) * High(b) + cross;
}
// ⌊2^128 / k⌋ for a small k > 1: a/k for a < 2^128 is MulHigh(a, Reciprocal(k)) within four
// units below it (the constant's error is below a unit of 2^-128 of it, with MulHigh's three).
inline constexpr U128 Reciprocal(unsigned k) {
    return ~U128(0) / k;
}

// The product of a signed 64-bit and an unsigned 64-bit number, exact.
[[gnu::always_inline]] inline I128 MulSigned(std::int64_t a, std::uint64_t b) {
    return I128(a) * I128(b);
}

// Without branches, whose direction follows the bits of the argument: −a where negative, and |a|.
[[gnu::always_inline]] inline U128 NegateIf(bool negative, U128 a) {
    const U128 mask = -U128(negative);
    return (a ^ mask) - mask;
}
[[gnu::always_inline]] inline U128 Magnitude(I128 a) {
    return NegateIf(a < 0, U128(a));
}

// |x| = significand · 2^exponent (a subnormal's significand has its top bit clear).
struct Fields {
    bool negative;
    int exponent;
    std::uint64_t significand;
};

inline constexpr int kExponentBias = 16383;
// The exponent of the last significand bit of the smallest normal numbers, 2^-16382.
inline constexpr int kMinLastBitExponent = 1 - kExponentBias - 63;

// The x87 format: the 64-bit significand, then 15 bits of biased exponent and the sign
// (little-endian). Finite x only.
// The ten bytes of the format are read as a word and a half-word, each within the store that
// wrote x: a wider load, straddling its end, would wait until that store completes. Read so from
// a function's argument, which its caller stored; a value just formed is better not read as bits.
[[gnu::always_inline]] inline Fields FieldsOf(const Extended& x) {
    struct Layout {
        std::uint64_t significand;
        std::uint16_t signAndExponent;
    };
    Layout layout;
    std::memcpy(&layout, &x, sizeof(Extended) < 10 ? sizeof(Extended) : 10);
    Fields f;
    f.significand = layout.significand;
    const std::uint16_t signAndExponent = layout.signAndExponent;
    const int biased = signAndExponent & 0x7FFF;
    f.negative = (signAndExponent >> 15) != 0;
    f.exponent = (biased == 0 ? 1 : biased) - kExponentBias - 63;
    return f;
}

// ±significand · 2^exponent for a significand with its top bit set: the normal Extended, or ±∞
// beyond the largest (as rounding gives it: the significand is already rounded). significand −
// 2^63 converts exactly as a signed integer, adding 2^63 back is exact, and so is the scaling by
// 2^exponent (PowerOfTwo, Reduction.h), formed apart, where the result is normal; beyond the
// largest it rounds to ±∞. The smallest normal results, whose 2^exponent itself is subnormal,
// scale in two steps. Stores and loads of whole words only, so that the value never waits on a
// store that a wider load straddles.
[[gnu::always_inline]] inline Extended FromFields(bool negative, std::uint64_t significand,
                                                  int exponent) {
    constexpr std::uint64_t kTop = std::uint64_t(1) << 63;
    if (exponent > kMaxPowerOfTwo - 63) {
        return negative ? -kInfinity : kInfinity;
    }
    const Extended m =
        static_cast<Extended>(static_cast<std::int64_t>(significand ^ kTop)) + 0x1p63L;
    if (exponent < kMinPowerOfTwo) {
        const Extended scale = PowerOfTwo(exponent + 63);
        return m * 0x1p-63L * (negative ? -scale : scale);
    }
    const Extended scale = PowerOfTwo(exponent);
    return m * (negative ? -scale : scale);
}

// A fast path's value: ±v·2^exponent, v != 0, within 2^-errorBits of f(x), relatively.
struct Approximation {
    bool negative;
    int exponent;
    U128 v;
    int errorBits;
};

// The rounding test, for f(x) with a normal result. Normalised to [2^127, 2^128), v is within
// margin = 2^(128 − errorBits) + 1 units of its last bit of the exact value (the 1 covers the
// bound's own scaling by f(x)/v): f(x) rounds as v does unless a midpoint between 64-bit values,
// 2^63 units above the top 64 bits of v, lies within that margin, and then the argument goes to
// the accurate path. Across a power of two the test holds too: just below 2^127 the nearest
// 64-bit values are as far as they are above it.
[[gnu::always_inline]] inline bool RoundToFields(const Approximation& a, Fields& rounded) {
    U128 v = a.v;
    const int shift = std::countl_zero(High(v)) + (High(v) == 0 ? std::countl_zero(Low(v)) : 0);
    v <<= shift;
    const std::uint64_t margin = (std::uint64_t(1) << (128 - a.errorBits)) + 1;
    const std::uint64_t low = Low(v);
    const std::uint64_t half = std::uint64_t(1) << 63;
    const std::uint64_t distance = low >= half ? low - half : half - low;
    if (distance <= margin) {
        return false;
    }
    rounded.negative = a.negative;
    rounded.significand = High(v) + (low > half ? 1 : 0);
    rounded.exponent = a.exponent - shift + 64;
    if (rounded.significand == 0) {  // carried out of the top bit: 2^64 is 2^63 · 2
        rounded.significand = half;
        ++rounded.exponent;
    }
    return true;
}

[[gnu::always_inline]] inline bool RoundIfDecided(const Approximation& a, Extended& result) {
    Fields rounded;
    if (!RoundToFields(a, rounded)) {
        return false;
    }
    result = FromFields(rounded.negative, rounded.significand, rounded.exponent);
    return true;
}

// A 64-bit value (its significand's top bit set) rounded on to double, ties to even, as the
// conversion of the Extended it stands for gives it; true where the double is normal, with its
// bits built in `result`, false otherwise (the caller converts the Extended itself).
[[gnu::always_inline]] inline bool DoubleOfFields(const Fields& f, double& result) {
    constexpr std::uint64_t kDropped = (std::uint64_t(1) << 11) - 1;  // the 11 bits below 53
    constexpr std::uint64_t kHalf = std::uint64_t(1) << 10;
    std::uint64_t m = f.significand >> 11;
    const std::uint64_t rest = f.significand & kDropped;
    int exponent = f.exponent + 11;  // |value| = m·2^exponent, m in [2^52, 2^53)
    m += (rest > kHalf || (rest == kHalf && (m & 1) != 0)) ? 1 : 0;
    if (m >> 53 != 0) {  // rounded up to 2^53
        m >>= 1;
        ++exponent;
    }
    const int biased = exponent + 52 + 1023;
    if (biased < 1 || biased > 2046) {
        return false;
    }
    const std::uint64_t bits = (f.negative ? std::uint64_t(1) << 63 : 0) |
                               (static_cast<std::uint64_t>(biased) << 52) |
                               (m & ((std::uint64_t(1) << 52) - 1));
    std::memcpy(&result, &bits, sizeof result);
    return true;
}

// The significand of x alone: a load within the store that wrote x, for a value whose exponent
// the caller knows.
[[gnu::always_inline]] inline std::uint64_t SignificandOf(const Extended& x) {
    std::uint64_t significand = 0;
    std::memcpy(&significand, &x, sizeof significand);
    return significand;
}

// The same value as the stages' declarations give it (Stages.h), and back.
inline fast::Value ValueOf(const Approximation& a) {
    return {a.negative, a.exponent, High(a.v), Low(a.v), a.errorBits};
}
inline Approximation ApproximationOf(const fast::Value& v) {
    return {v.negative, v.exponent, Make(v.hi, v.lo), v.errorBits};
}

}  // namespace wide

#endif

}  // namespace prunik::elementary
