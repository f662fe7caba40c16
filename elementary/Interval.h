// The interval stage of the elementary functions: each value is enclosed in an interval of
// fixed-point binary numbers with directed rounding, and the enclosure is narrowed by doubling the
// precision until both of its ends round to the same 64-bit value (Ziv's strategy). Integer
// arithmetic only, so every platform computes the same bits. Each function's file encloses its
// own value (Exp.cpp, Log.cpp, Atan.cpp, SinCos.cpp) with the arithmetic declared here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "elementary/Extended.h"
#include "elementary/Reduction.h"

namespace prunik::elementary {

namespace fixed_point {

using Limb = std::uint32_t;
using Wide = std::uint64_t;
inline constexpr int kLimbBits = 32;

// A fixed-point number: the two's-complement integer held by `limbs` (least significant first)
// times 2^-F, F = 32 * (size - 1), so one limb holds the integer part. Every number of one
// computation has the same size.
struct Fixed {
    std::vector<Limb> limbs;
};

// The precision of one computation, in limbs, and the numbers it builds.
struct Precision {
    int size;  // limbs per number; the fraction has 32 * (size - 1) bits
    int FractionBits() const { return kLimbBits * (size - 1); }
    Fixed Zero() const { return Fixed{std::vector<Limb>(static_cast<std::size_t>(size), 0)}; }
    Fixed Integer(std::int64_t k) const {
        Fixed r = Zero();
        // The integer part lives in the top limb alone; |k| < 2^31.
        r.limbs.back() = static_cast<Limb>(static_cast<std::int32_t>(k));
        return r;
    }
};

// An enclosure [lo, hi] of a real number.
struct Interval {
    Fixed lo, hi;
};

// Fixed-point numbers: exact sums, products and quotients rounded down (up = false) or up.
Fixed Add(const Fixed& a, const Fixed& b);
Fixed Subtract(const Fixed& a, const Fixed& b);
Fixed Unit(const Precision& P);                       // 2^-F
int Compare(const Fixed& a, const Fixed& b);          // negative, zero or positive as a <, =, > b
Fixed DivideSmall(const Fixed& a, Limb k, bool up);   // a / k, 0 < k < 2^32
Fixed MultiplySmall(const Fixed& a, std::int64_t k);  // exact below 2^31 in magnitude
Fixed Divide(const Fixed& a, const Fixed& b, const Precision& P, bool up);  // b != 0
// numerator * 2^shift / denominator for magnitudes, as an n-limb magnitude; shift >= 0.
Fixed DivideMagnitudes(const std::vector<Limb>& numerator, int shift,
                       const std::vector<Limb>& denominator, std::size_t n, bool roundUp);

// Intervals, every operation rounded outwards.
Interval Point(const Fixed& a);
Interval Add(const Interval& a, const Interval& b);
Interval Subtract(const Interval& a, const Interval& b);
Interval Multiply(const Interval& a, const Interval& b);
Interval MultiplySmall(const Interval& a, std::int64_t k);
Interval Half(const Interval& a);

// x = significand * 2^exponent with a 64-bit integer significand (0 for x = 0).
void Decompose(Extended x, std::uint64_t& significand, int& exponent);
// x rounded down or up to a multiple of 2^-F, and the interval of both; |x| < 2^31.
Fixed FromExtended(Extended x, const Precision& P, bool up);
Interval FromExtended(Extended x, const Precision& P);

// Sum of sign^k * z^(2k+1) / (2k+1) over k >= 0, sign = -1 for atan and +1 for atanh; |z| <= 1/2.
Interval OddSeries(const Interval& z, int sign, const Precision& P);
// atan(1/m) for an integer m >= 2.
Interval AtanOfReciprocal(Limb m, const Precision& P);
Interval Pi(const Precision& P);
Interval Ln2(const Precision& P);
// exp(r) for |r| <= 1/2.
Interval ExpSeries(const Interval& r, const Precision& P);
// Σ (−1)^i r^(first + 2i) / (first + 2i)! for first = 0 (cosine) or 1 (sine), |r| < 1.
Interval TrigSeries(const Interval& r, Limb first, const Precision& P);

// The value of a, when both ends round to nearest to the same 64-bit value whose last bit is not
// below bit `lowest` of a's integer (which rounds the subnormal results of the exponential where
// they fall).
bool Decide(const Interval& a, const Precision& P, int lowest, Extended& result);

inline constexpr int kNoLowestBit = -(1 << 30);

// Runs `enclose` at growing precision until its enclosure decides the rounding, from 256 fraction
// bits up to 2^21. lowestBelowOne + F is the lowest bit of a result's significand allowed (see
// Decide). The callers' results are transcendental for every argument they pass, never a 64-bit
// value or a midpoint, so some precision decides; the hardest cases known for 64-bit arguments
// need a few hundred bits, far below the last. Were an argument ever left undecided, the result
// would be a NaN, which the caller sees: no output, no abort.
template <class Enclose>
Extended Refine(Enclose enclose, int lowestBelowOne = kNoLowestBit) {
    constexpr int kFirstSize = 9;        // 256 fraction bits
    constexpr int kLargestSize = 65537;  // 2^21 fraction bits: far beyond any known hard case
    for (int size = kFirstSize; size <= kLargestSize; size = 2 * size - 1) {
        const Precision P{size};
        Extended result = 0;
        const int lowest =
            lowestBelowOne == kNoLowestBit ? kNoLowestBit : lowestBelowOne + P.FractionBits();
        if (Decide(enclose(P), P, lowest, result)) {
            return result;
        }
    }
    return kNaN;
}

}  // namespace fixed_point

}  // namespace prunik::elementary
