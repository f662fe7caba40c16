// Unevaluated sums hi + lo of two Extended values, for the few quantities that cancel beyond what
// one Extended holds: the square of a thin spheroid's minor semi-axis, a² − c², where a and c agree
// in most of their digits. Accuracy contract: TwoSum and TwoProduct are exact (Knuth's and
// Dekker's error-free transformations, with rounding to nearest in a 64-bit significand); a sum of
// pairs errs by about 2^-126 of its largest term; ExactSum is within a couple of roundings of the
// exact sum of its terms.
#pragma once

#include "elementary/Extended.h"

namespace prunik::geometry {

struct ExtendedPair {
    Extended hi, lo;
};

// x + y exactly: hi is the rounded sum and lo what rounding left out.
inline ExtendedPair TwoSum(Extended x, Extended y) {
    const Extended hi = x + y;
    const Extended yPart = hi - x;
    const Extended lo = (x - (hi - yPart)) + (y - yPart);
    return {hi, lo};
}

// x·y exactly. Each factor is split into two halves of 32 significant bits (Veltkamp's split by
// 2^32 + 1), whose products are exact in 64 bits.
inline ExtendedPair TwoProduct(Extended x, Extended y) {
    constexpr Extended kSplitter = 4294967297.0L;  // 2^32 + 1
    const Extended xSplit = kSplitter * x, ySplit = kSplitter * y;
    const Extended xHi = xSplit - (xSplit - x), xLo = x - xHi;
    const Extended yHi = ySplit - (ySplit - y), yLo = y - yHi;
    const Extended hi = x * y;
    const Extended lo = ((xHi * yHi - hi) + xHi * yLo + xLo * yHi) + xLo * yLo;
    return {hi, lo};
}

// p + q, to about 2^-126 of the larger.
inline ExtendedPair Add(const ExtendedPair& p, const ExtendedPair& q) {
    const ExtendedPair sum = TwoSum(p.hi, q.hi);
    const ExtendedPair tidy = TwoSum(sum.hi, sum.lo + (p.lo + q.lo));
    return tidy;
}

inline ExtendedPair Negated(const ExtendedPair& p) {
    return {-p.hi, -p.lo};
}

inline Extended Value(const ExtendedPair& p) {
    return p.hi + p.lo;
}

// The sum of the terms within a couple of roundings of itself, however far they cancel: the terms
// grow an expansion of non-overlapping parts in increasing order (Shewchuk's sum by TwoSum, exact
// at every step), summed at the end from the least part up.
template <int N>
Extended ExactSum(const Extended (&terms)[N]) {
    Extended parts[N];
    int held = 0;
    for (const Extended term : terms) {
        Extended carry = term;
        int kept = 0;
        for (int k = 0; k < held; ++k) {
            const ExtendedPair sum = TwoSum(carry, parts[k]);
            carry = sum.hi;
            if (sum.lo != 0)
                parts[kept++] = sum.lo;
        }
        if (carry != 0)
            parts[kept++] = carry;
        held = kept;
    }
    Extended total = 0;
    for (int k = 0; k < held; ++k)
        total += parts[k];
    return total;
}

}  // namespace prunik::geometry
