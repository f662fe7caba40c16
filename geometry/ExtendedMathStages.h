// The stages of the functions of ExtendedMath.h, apart, for their tests. The quick stage
// approximates f(x) by hi + lo with a relative error below kQuickStageErrorBound, and the fast
// stage below kFastStageErrorBound; each accepts hi only when its rounding test proves hi = f(x)
// rounded, and hands the argument on otherwise. The exact stage decides every case by interval
// arithmetic at growing precision (Ziv's strategy). The plain stage serves the results that go on
// to double at once: it approximates f(x) in plain Extended, below kPlainStageErrorBound.
#pragma once

#include "geometry/Extended.h"
#include "geometry/ExtendedMathCore.h"

// The relative errors that the rounding tests of the quick and the fast stage allow for. The
// quick one leaves about 2^-8 of the arguments to the fast stage, which leaves about 2^-20 of
// those to the exact one.
inline constexpr Extended kQuickStageErrorBound = 0x1p-74L;
inline constexpr Extended kFastStageErrorBound = 0x1p-86L;
// The plain stage's bound. Its rounding test widens the approximation by kPlainStageMargin of
// itself, which covers this bound and the rounding to 64 bits, and hands the argument on when the
// widened interval holds a point where the rounding to double changes: about 2^-6 of them.
inline constexpr Extended kPlainStageErrorBound = 0x1p-61L;
inline constexpr Extended kPlainStageMargin = 0x1p-60L;

namespace extended_math_plain {

// For the arc tangent, finite |x| >= 2^-33; for the cosine, 2^-33 <= |x| <= 8; for exp(x) and
// exp(−x), 2^-66 <= |x| <= 11355.
Extended AtanApproximation(Extended x);
Extended CosApproximation(Extended x);
void ExpPairApproximation(Extended x, Extended& plus, Extended& minus);

}  // namespace extended_math_plain

namespace extended_math_quick {

// The quick stage's approximations, on the arguments of the fast stage's below.
Ext2 ExpApproximation(Extended x, int& scale);
Ext2 LogApproximation(Extended x);
Ext2 AtanApproximation(Extended x);
Ext2 SinApproximation(Extended x);
Ext2 CosApproximation(Extended x);

// True when hi is y.hi + y.lo rounded to 64 bits for every value within kQuickStageErrorBound of
// y.hi + y.lo, relatively.
bool RoundsQuickly(const Ext2& y);

}  // namespace extended_math_quick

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
