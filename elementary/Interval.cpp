// The interval stage's arithmetic: fixed-point binary numbers with directed rounding, intervals
// of them, and the series and constants (π, ln 2) that the functions' interval stages enclose
// their values with (see Interval.h). Integer arithmetic only, so every platform computes the
// same bits.
#include "elementary/Interval.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace prunik::elementary {

namespace fixed_point {

bool IsNegative(const Fixed& a) {
    return (a.limbs.back() >> (kLimbBits - 1)) != 0;
}

bool IsZero(const Fixed& a) {
    for (Limb l : a.limbs) {
        if (l != 0) {
            return false;
        }
    }
    return true;
}

Fixed Add(const Fixed& a, const Fixed& b) {
    Fixed r = a;
    Wide carry = 0;
    for (std::size_t i = 0; i < r.limbs.size(); ++i) {
        const Wide s = Wide(a.limbs[i]) + b.limbs[i] + carry;
        r.limbs[i] = static_cast<Limb>(s);
        carry = s >> kLimbBits;
    }
    return r;
}

Fixed Negate(const Fixed& a) {
    Fixed r = a;
    Wide carry = 1;
    for (std::size_t i = 0; i < r.limbs.size(); ++i) {
        const Wide s = Wide(static_cast<Limb>(~a.limbs[i])) + carry;
        r.limbs[i] = static_cast<Limb>(s);
        carry = s >> kLimbBits;
    }
    return r;
}

Fixed Subtract(const Fixed& a, const Fixed& b) {
    return Add(a, Negate(b));
}

// One unit in the last place, 2^-F.
Fixed Unit(const Precision& P) {
    Fixed r = P.Zero();
    r.limbs[0] = 1;
    return r;
}

// Signed comparison: negative, zero or positive as a < b, a = b, a > b.
int Compare(const Fixed& a, const Fixed& b) {
    const bool na = IsNegative(a);
    const bool nb = IsNegative(b);
    if (na != nb) {
        return na ? -1 : 1;
    }
    for (std::size_t i = a.limbs.size(); i-- > 0;) {
        if (a.limbs[i] != b.limbs[i]) {
            return a.limbs[i] < b.limbs[i] ? -1 : 1;
        }
    }
    return 0;
}

const Fixed& Min(const Fixed& a, const Fixed& b) {
    return Compare(a, b) <= 0 ? a : b;
}

const Fixed& Max(const Fixed& a, const Fixed& b) {
    return Compare(a, b) >= 0 ? a : b;
}

Fixed Abs(const Fixed& a) {
    return IsNegative(a) ? Negate(a) : a;
}

// The magnitude quotient or product, truncated, and whether anything was cut off; the signed
// result is then floored or ceiled from the sign, so each end of an interval rounds outwards.
Fixed Directed(Fixed magnitude, bool inexact, bool negative, bool up) {
    // For a positive value truncation is the floor; for a negative one it is the ceiling.
    if (inexact && up != negative) {
        Fixed one{std::vector<Limb>(magnitude.limbs.size(), 0)};
        one.limbs[0] = 1;
        magnitude = Add(magnitude, one);
    }
    return negative ? Negate(magnitude) : magnitude;
}

// a * b rounded down (up = false) or up (up = true) to a multiple of 2^-F.
Fixed Multiply(const Fixed& a, const Fixed& b, bool up) {
    const Fixed ma = Abs(a);
    const Fixed mb = Abs(b);
    const std::size_t n = ma.limbs.size();
    std::vector<Limb> product(2 * n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        Wide carry = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const Wide t = Wide(ma.limbs[i]) * mb.limbs[j] + product[i + j] + carry;
            product[i + j] = static_cast<Limb>(t);
            carry = t >> kLimbBits;
        }
        product[i + n] = static_cast<Limb>(carry);
    }
    // Dropping the low n - 1 limbs divides by 2^F.
    bool inexact = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        inexact = inexact || product[i] != 0;
    }
    Fixed r{std::vector<Limb>(product.begin() + static_cast<std::ptrdiff_t>(n - 1),
                              product.begin() + static_cast<std::ptrdiff_t>(2 * n - 1))};
    return Directed(r, inexact, IsNegative(a) != IsNegative(b), up);
}

// a / k for a positive integer k < 2^32, rounded down or up.
Fixed DivideSmall(const Fixed& a, Limb k, bool up) {
    Fixed m = Abs(a);
    Wide remainder = 0;
    for (std::size_t i = m.limbs.size(); i-- > 0;) {
        const Wide t = (remainder << kLimbBits) | m.limbs[i];
        m.limbs[i] = static_cast<Limb>(t / k);
        remainder = t % k;
    }
    return Directed(m, remainder != 0, IsNegative(a), up);
}

// a * k for an integer k, exact while the result stays below 2^31 in magnitude.
Fixed MultiplySmall(const Fixed& a, std::int64_t k) {
    Fixed m = Abs(a);
    const Wide factor = static_cast<Wide>(k < 0 ? -k : k);
    Wide carry = 0;
    for (Limb& l : m.limbs) {
        const Wide t = Wide(l) * factor + carry;
        l = static_cast<Limb>(t);
        carry = t >> kLimbBits;
    }
    return (IsNegative(a) != (k < 0)) ? Negate(m) : m;
}

// Bit i (0 = least significant) of a magnitude.
bool Bit(const std::vector<Limb>& v, int i) {
    return ((v[static_cast<std::size_t>(i / kLimbBits)] >> (i % kLimbBits)) & 1U) != 0;
}

int TopBit(const std::vector<Limb>& v) {
    for (int i = static_cast<int>(v.size()) * kLimbBits; i-- > 0;) {
        if (Bit(v, i)) {
            return i;
        }
    }
    return -1;
}

// numerator * 2^shift / denominator for magnitudes, rounded down or up, as an n-limb magnitude;
// shift >= 0. Restoring division one bit at a time: slow, but only this stage uses it.
Fixed DivideMagnitudes(const std::vector<Limb>& numerator, int shift,
                       const std::vector<Limb>& denominator, std::size_t n, bool roundUp) {
    const int top = TopBit(numerator);
    std::vector<Limb> quotient(n, 0);
    std::vector<Limb> remainder(denominator.size() + 1, 0);
    for (int i = top + shift; i >= 0; --i) {
        // remainder = 2 * remainder + next bit of numerator * 2^shift.
        Limb carry = (i >= shift && Bit(numerator, i - shift)) ? 1U : 0U;
        for (Limb& l : remainder) {
            const Limb out = l >> (kLimbBits - 1);
            l = (l << 1) | carry;
            carry = out;
        }
        // remainder >= denominator?
        bool greaterOrEqual = true;
        for (std::size_t j = remainder.size(); j-- > 0;) {
            const Limb d = j < denominator.size() ? denominator[j] : 0;
            if (remainder[j] != d) {
                greaterOrEqual = remainder[j] > d;
                break;
            }
        }
        if (greaterOrEqual) {
            Wide borrow = 0;
            for (std::size_t j = 0; j < remainder.size(); ++j) {
                const Wide d = (j < denominator.size() ? denominator[j] : 0) + borrow;
                borrow = Wide(remainder[j]) < d ? 1 : 0;
                remainder[j] = static_cast<Limb>(Wide(remainder[j]) + (borrow << kLimbBits) - d);
            }
            if (i < static_cast<int>(n) * kLimbBits) {
                quotient[static_cast<std::size_t>(i / kLimbBits)] |= Limb(1) << (i % kLimbBits);
            }
        }
    }
    bool inexact = false;
    for (Limb l : remainder) {
        inexact = inexact || l != 0;
    }
    return Directed(Fixed{quotient}, inexact, false, roundUp);
}

// a / b rounded down or up; b != 0.
Fixed Divide(const Fixed& a, const Fixed& b, const Precision& P, bool up) {
    const bool negative = IsNegative(a) != IsNegative(b);
    // The magnitude is rounded towards the requested end of the signed quotient.
    Fixed q = DivideMagnitudes(Abs(a).limbs, P.FractionBits(), Abs(b).limbs,
                               static_cast<std::size_t>(P.size), up != negative);
    return negative ? Negate(q) : q;
}

Interval Point(const Fixed& a) {
    return {a, a};
}

Interval Add(const Interval& a, const Interval& b) {
    return {Add(a.lo, b.lo), Add(a.hi, b.hi)};
}

Interval Negate(const Interval& a) {
    return {Negate(a.hi), Negate(a.lo)};
}

Interval Subtract(const Interval& a, const Interval& b) {
    return Add(a, Negate(b));
}

Interval Multiply(const Interval& a, const Interval& b) {
    const Fixed* ends[4][2] = {{&a.lo, &b.lo}, {&a.lo, &b.hi}, {&a.hi, &b.lo}, {&a.hi, &b.hi}};
    Fixed lo = Multiply(*ends[0][0], *ends[0][1], false);
    Fixed hi = Multiply(*ends[0][0], *ends[0][1], true);
    for (int i = 1; i < 4; ++i) {
        lo = Min(lo, Multiply(*ends[i][0], *ends[i][1], false));
        hi = Max(hi, Multiply(*ends[i][0], *ends[i][1], true));
    }
    return {lo, hi};
}

Interval DivideSmall(const Interval& a, Limb k) {
    return {DivideSmall(a.lo, k, false), DivideSmall(a.hi, k, true)};
}

Interval MultiplySmall(const Interval& a, std::int64_t k) {
    const Fixed x = MultiplySmall(a.lo, k);
    const Fixed y = MultiplySmall(a.hi, k);
    return {Min(x, y), Max(x, y)};
}

// The larger magnitude of the two ends: a bound on |x| for every x in a.
Fixed Magnitude(const Interval& a) {
    return Max(Abs(a.lo), Abs(a.hi));
}

// Widens a by `units` units in the last place on both sides: the bound of a truncated series.
Interval Widen(const Interval& a, const Precision& P, std::int64_t units) {
    const Fixed w = MultiplySmall(Unit(P), units);
    return {Subtract(a.lo, w), Add(a.hi, w)};
}

// x = significand * 2^exponent with a 64-bit integer significand (0 for x = 0).
void Decompose(Extended x, std::uint64_t& significand, int& exponent) {
    int e = 0;
    const Extended m = std::frexp(std::fabs(x), &e);  // |x| = m * 2^e, m in [0.5, 1)
    significand = static_cast<std::uint64_t>(std::ldexp(m, 64));
    exponent = e - 64;
}

// x rounded down or up to a multiple of 2^-F; |x| < 2^31.
Fixed FromExtended(Extended x, const Precision& P, bool up) {
    std::uint64_t significand = 0;
    int exponent = 0;
    Decompose(x, significand, exponent);
    Fixed m = P.Zero();
    const int position = exponent + P.FractionBits();  // bit of the significand's lowest bit
    bool inexact = false;
    for (int i = 0; i < 64; ++i) {
        if (((significand >> i) & 1U) == 0) {
            continue;
        }
        const int b = position + i;
        if (b < 0) {
            inexact = true;
        } else {
            m.limbs[static_cast<std::size_t>(b / kLimbBits)] |= Limb(1) << (b % kLimbBits);
        }
    }
    return Directed(m, inexact, x < 0, up);
}

Interval FromExtended(Extended x, const Precision& P) {
    return {FromExtended(x, P, false), FromExtended(x, P, true)};
}

// a * 2^-F rounded to nearest, ties to even, to a 64-bit significand whose last bit is not below
// bit `lowest` of a's integer (which rounds the subnormal results of the exponential where they
// fall); a != 0.
Extended ToNearest(const Fixed& a, const Precision& P, int lowest) {
    const Fixed m = Abs(a);
    const int top = TopBit(m.limbs);
    int low = std::max(top - 63, lowest);  // the bit that becomes the significand's last
    std::uint64_t significand = 0;
    if (low <= 0) {
        // Every bit fits: the value is exact.
        low = 0;
        for (int i = top; i >= 0; --i) {
            significand = (significand << 1) | (Bit(m.limbs, i) ? 1U : 0U);
        }
    } else {
        for (int i = top; i >= low; --i) {
            significand = (significand << 1) | (Bit(m.limbs, i) ? 1U : 0U);
        }
        const bool half = low - 1 <= top && Bit(m.limbs, low - 1);
        bool sticky = false;
        for (int i = std::min(low - 2, top); i >= 0 && !sticky; --i) {
            sticky = Bit(m.limbs, i);
        }
        if (half && (sticky || (significand & 1U) != 0)) {
            ++significand;
            if (significand == 0) {  // carried out of 64 bits: 2^64
                significand = std::uint64_t(1) << 63;
                ++low;
            }
        }
    }
    const Extended r = std::ldexp(static_cast<Extended>(significand), low - P.FractionBits());
    return IsNegative(a) ? -r : r;
}

// The value of a, when both ends round to the same 64-bit value (see ToNearest for `lowest`).
bool Decide(const Interval& a, const Precision& P, int lowest, Extended& result) {
    // An enclosure that holds 0 (or has crossed over) cannot be rounded.
    if (IsNegative(a.lo) != IsNegative(a.hi) || IsZero(a.lo) || IsZero(a.hi)) {
        return false;
    }
    const Extended lo = ToNearest(a.lo, P, lowest);
    const Extended hi = ToNearest(a.hi, P, lowest);
    if (lo != hi) {
        return false;
    }
    result = lo;
    return true;
}

// Sum of sign^k * z^(2k+1) / (2k+1) over k >= 0, sign = -1 for atan and +1 for atanh; |z| <= 1/2.
Interval OddSeries(const Interval& z, int sign, const Precision& P) {
    const Interval z2 = Multiply(z, z);
    Interval power = z;
    Interval sum = z;
    const Fixed unit = Unit(P);
    for (Limb k = 1;; ++k) {
        power = Multiply(power, z2);
        if (Compare(Magnitude(power), unit) <= 0) {
            // Every remaining term is at most |z|^(2k+1) <= 1 unit in size, and they shrink by z^2
            // <= 1/4 each: their sum is within 4/3 units.
            return Widen(sum, P, 2);
        }
        const Interval term = DivideSmall(power, 2 * k + 1);
        sum = (sign < 0 && k % 2 == 1) ? Subtract(sum, term) : Add(sum, term);
    }
}

// atan(1/m) for an integer m >= 2.
Interval AtanOfReciprocal(Limb m, const Precision& P) {
    const Interval z = DivideSmall(Point(P.Integer(1)), m);
    return OddSeries(z, -1, P);
}

// π by Machin's formula, π = 16 atan(1/5) − 4 atan(1/239).
Interval Pi(const Precision& P) {
    return Subtract(MultiplySmall(AtanOfReciprocal(5, P), 16),
                    MultiplySmall(AtanOfReciprocal(239, P), 4));
}

// ln 2 = 2 atanh(1/3).
Interval Ln2(const Precision& P) {
    const Interval z = DivideSmall(Point(P.Integer(1)), 3);
    return MultiplySmall(OddSeries(z, 1, P), 2);
}

// Halves both ends, outwards.
Interval Half(const Interval& a) {
    return DivideSmall(a, 2);
}

// exp(r) for |r| <= 1/2: Taylor's series; the remainder after a term t is below 2|t| * |r|.
Interval ExpSeries(const Interval& r, const Precision& P) {
    Interval sum = Point(P.Integer(1));
    Interval term = sum;
    const Fixed unit = Unit(P);
    for (Limb i = 1;; ++i) {
        term = DivideSmall(Multiply(term, r), i);
        sum = Add(sum, term);
        if (Compare(Magnitude(term), unit) <= 0) {
            return Widen(sum, P, 1);
        }
    }
}

// Σ (−1)^i r^(first + 2i) / (first + 2i)! for first = 0 (cosine) or 1 (sine), |r| < 1; the
// alternating terms shrink, so the remainder is below the first term left out.
Interval TrigSeries(const Interval& r, Limb first, const Precision& P) {
    const Interval r2 = Multiply(r, r);
    Interval term = first == 0 ? Point(P.Integer(1)) : r;
    Interval sum = term;
    const Fixed unit = Unit(P);
    for (Limb n = first + 2;; n += 2) {
        term = Negate(DivideSmall(Multiply(term, r2), (n - 1) * n));
        sum = Add(sum, term);
        if (Compare(Magnitude(term), unit) <= 0) {
            return Widen(sum, P, 1);
        }
    }
}

}  // namespace fixed_point

}  // namespace prunik::elementary
