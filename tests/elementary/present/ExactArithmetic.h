// Exact transformations of Extended values, the building blocks of the pair stages of the
// correctly rounded functions as they were before their fast paths (Exp.cpp, Log.cpp, Atan.cpp,
// SinCos.cpp here): a value is carried as an unevaluated sum hi + lo of two Extendeds.
// Accuracy contract: TwoSum, FastTwoSum and TwoProduct are exact (no overflow or underflow in
// their operands' ranges); Multiply carries about 124 bits. Valid only with a 64-bit significand,
// rounding to nearest and no fused multiply-add.
#pragma once

#include "elementary/Extended.h"

namespace prunik::elementary::present {

// hi + lo with |lo| <= ulp(hi)/2 after a normalising step.
struct Ext2 {
    Extended hi, lo;
};

// Veltkamp's constant 2^32 + 1 cuts a 64-bit significand into two halves of 32 bits whose
// products are exact.
inline constexpr Extended kSplitter = 4294967297.0L;

// s + e = a + b exactly (Knuth), whatever the magnitudes.
inline Ext2 TwoSum(Extended a, Extended b) {
    const Extended s = a + b;
    const Extended bVirtual = s - a;
    const Extended aVirtual = s - bVirtual;
    return {s, (a - aVirtual) + (b - bVirtual)};
}

// s + e = a + b exactly (Dekker); needs |a| >= |b| or a = 0.
inline Ext2 FastTwoSum(Extended a, Extended b) {
    const Extended s = a + b;
    return {s, b - (s - a)};
}

// a = hi + lo with hi and lo of at most 32 significant bits each; |a| < 2^16351.
inline void Split(Extended a, Extended& hi, Extended& lo) {
    const Extended c = kSplitter * a;
    hi = c - (c - a);
    lo = a - hi;
}

// p + e = a * b exactly (Dekker), without a fused multiply-add.
inline Ext2 TwoProduct(Extended a, Extended b) {
    Extended ah;
    Extended al;
    Extended bh;
    Extended bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    const Extended p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

// a * b to about 2^-124 relative: the exact leading product plus the two cross terms.
inline Ext2 Multiply(Ext2 a, Ext2 b) {
    const Ext2 p = TwoProduct(a.hi, b.hi);
    return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline Ext2 Negate(Ext2 a) {
    return {-a.hi, -a.lo};
}

}  // namespace prunik::elementary::present
