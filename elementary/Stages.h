// The stages of the functions of ExtendedMath.h, in the order they are tried, declared apart for
// their tests. Each function's file (Exp.cpp, Log.cpp, Atan.cpp, SinCos.cpp) holds its own stages
// together: its special cases, then
//   first_pair:  the fast path, f(x) as hi + lo with only the leading term beyond the table's
//                value an exact product, within kFirstPairErrorBound; its rounding test accepts hi
//                only when it proves hi = f(x) rounded, and hands the argument on otherwise;
//   second_pair: the same reduction with every term of size an exact product or pair, within
//                kSecondPairErrorBound, and its own rounding test;
//   interval:    the value enclosed in fixed-point intervals at growing precision until both ends
//                round alike (Ziv's strategy), which decides every case (Interval.h).
// Beside them, the estimate serves the results that go on to double at once: f(x) in plain
// Extended within kEstimateErrorBound, widened by kEstimateMargin of itself; where the widened
// interval rounds to one double, that is the result, and the argument goes to the stages above
// otherwise.
#pragma once

#include <cstdint>

#include "elementary/ExactArithmetic.h"
#include "elementary/Extended.h"

namespace prunik::elementary {

// The relative errors that the rounding tests of the two pair stages allow for. The first leaves
// about 2^-8 of the arguments to the second, which leaves about 2^-20 of those to the interval
// stage.
inline constexpr Extended kFirstPairErrorBound = 0x1p-74L;
inline constexpr Extended kSecondPairErrorBound = 0x1p-86L;
// The estimate's bound. Its rounding test widens the estimate by kEstimateMargin of itself, which
// covers this bound and the rounding to 64 bits, and hands the argument on when the widened
// interval holds a point where the rounding to double changes: about 2^-6 of them.
inline constexpr Extended kEstimateErrorBound = 0x1p-61L;
inline constexpr Extended kEstimateMargin = 0x1p-60L;

namespace estimate {

// For the arc tangent, finite |x| >= 2^-33; for the cosine, 2^-33 <= |x| <= 8; for exp(x) and
// exp(−x), 2^-66 <= |x| <= 11355.
Extended Atan(Extended x);
Extended Cos(Extended x);
void ExpPair(Extended x, Extended& plus, Extended& minus);

}  // namespace estimate

namespace fast {

// The fast paths: f(x) as a 128-bit fixed-point value in integer arithmetic (Wide.h), its bound,
// and the rounding test. Value is ±(hi·2^64 + lo)·2^exponent, within 2^-errorBits of f(x)
// relatively.
struct Value {
    bool negative;
    int exponent;
    std::uint64_t hi, lo;
    int errorBits;
};
// Exp for −11355 <= x <= 11357, |x| >= 2^-66; Log for finite x > 0, x != 1; Atan for finite
// |x| >= 2^-33; Sin and Cos for 2^-32 <= |x| <= 8.
Value Exp(Extended x);
Value Log(Extended x);
Value Atan(Extended x);
Value Sin(Extended x);
Value Cos(Extended x);
// True, with f(x) rounded to nearest in `result`, when the rounding test decides; false otherwise.
bool Round(const Value& value, Extended& result);

}  // namespace fast

namespace first_pair {

// On the arguments of the second pair stage's below. Exp returns the value to be scaled by
// 2^scale.
Ext2 Exp(Extended x, int& scale);
Ext2 Log(Extended x);
Ext2 Atan(Extended x);
Ext2 Sin(Extended x);
Ext2 Cos(Extended x);

// True when hi is y.hi + y.lo rounded to 64 bits for every value within kFirstPairErrorBound of
// y.hi + y.lo, relatively: hi + lo·(1 + 2^-8) rounds to hi only if |lo| stays below the half-gap
// next to hi by more than 2^65 · 2^-74 relative, doubled.
[[gnu::always_inline]] inline bool Rounds(const Ext2& y) {
    constexpr Extended kFactor = 1 + 0x1p-8L;
    return y.hi + y.lo * kFactor == y.hi;
}

}  // namespace first_pair

namespace second_pair {

// For arguments of the domain away from its special cases: exp for 2^-66 <= |x| and
// −11355 <= x <= 11357, log for finite x > 0, atan for finite |x| >= 2^-33, sin and cos for
// 2^-32 <= |x| <= 8. Exp returns the value to be scaled by 2^scale.
Ext2 Exp(Extended x, int& scale);
Ext2 Log(Extended x);
Ext2 Atan(Extended x);
Ext2 Sin(Extended x);
Ext2 Cos(Extended x);

// True when hi is y.hi + y.lo rounded to 64 bits for every value within kSecondPairErrorBound of
// y.hi + y.lo, relatively: hi + lo·(1 + 2^-20) rounds to hi only if |lo| stays below the half-gap
// next to hi by more than 2^65 · 2^-86 relative.
[[gnu::always_inline]] inline bool Rounds(const Ext2& y) {
    constexpr Extended kFactor = 1 + 0x1p-20L;
    return y.hi + y.lo * kFactor == y.hi;
}

}  // namespace second_pair

namespace interval {

// For the same arguments as the second pair stage (exp also for subnormal results, down to
// −11400). Each returns f(x) rounded to nearest; the loop that decides it is bounded (Interval.h),
// and an argument that it left undecided would give a NaN, which no argument is known to do.
Extended Exp(Extended x);
Extended Log(Extended x);
Extended Atan(Extended x);
Extended Sin(Extended x);
Extended Cos(Extended x);

}  // namespace interval

}  // namespace prunik::elementary
