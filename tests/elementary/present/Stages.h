// The stages of the correctly rounded functions as they were before their fast paths, kept as the
// reference that the fast paths are compared with (ExtendedMath.h here), in the order they are
// tried. Each function's file (Exp.cpp, Log.cpp, Atan.cpp, SinCos.cpp) holds its own stages
// together: its special cases, then
//   first_pair:  the fast path, f(x) as hi + lo with only the leading term beyond the table's
//                value an exact product, within kFirstPairErrorBound; its rounding test accepts hi
//                only when it proves hi = f(x) rounded, and hands the argument on otherwise;
//   second_pair: the same reduction with every term of size an exact product or pair, within
//                kSecondPairErrorBound, and its own rounding test;
//   interval:    the library's own interval stage (elementary/Stages.h), which decides every
//                case.
// Beside them, the estimate serves the results that go on to double at once: f(x) in plain
// Extended within kEstimateErrorBound, widened by kEstimateMargin of itself; where the widened
// interval rounds to one double, that is the result, and the argument goes to the stages above
// otherwise.
#pragma once

#include "elementary/Extended.h"
#include "tests/elementary/present/ExactArithmetic.h"

namespace prunik::elementary::present {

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

}  // namespace prunik::elementary::present
