// The two stages of the functions of ExtendedMath.h, apart, for their tests. The fast stage
// approximates f(x) by hi + lo with a relative error below kFastStageErrorBound and accepts hi
// only when the rounding test proves hi = f(x) rounded; the exact stage decides every case by
// interval arithmetic at growing precision (Ziv's strategy).
#pragma once

#include "geometry/Extended.h"
#include "geometry/ExtendedMathCore.h"

// 2^-86: the relative error that the rounding test of the fast stage allows for.
inline constexpr Extended kFastStageErrorBound = 0x1p-86L;

namespace extended_math_fast {

// The fast stage's approximations, for arguments of the domain away from its special cases:
// exp for 2^-66 <= |x| and −11355 <= x <= 11357, log for finite x > 0, atan for finite
// |x| >= 2^-33, sin and cos for 2^-32 <= |x| <= 8. Exp returns the value to be scaled by 2^scale.
Ext2 ExpApproximation(Extended x, int& scale);
Ext2 LogApproximation(Extended x);
Ext2 AtanApproximation(Extended x);
Ext2 SinApproximation(Extended x);
Ext2 CosApproximation(Extended x);

// True when hi is y.hi + y.lo rounded to 64 bits for every value within kFastStageErrorBound of
// y.hi + y.lo, relatively.
bool RoundsSurely(const Ext2& y);

}  // namespace extended_math_fast

namespace extended_math_exact {

// The exact stage, for the same arguments as the fast one.
Extended Exp(Extended x);
Extended Log(Extended x);
Extended Atan(Extended x);
Extended Sin(Extended x);
Extended Cos(Extended x);

}  // namespace extended_math_exact
