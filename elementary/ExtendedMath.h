// The exponential, natural logarithm, arc tangent, sine and cosine of an Extended, computed by the
// project itself so that every build gives the same bits. Accuracy contract: each result is the
// exact value rounded once to nearest (ties to even) to the 64-bit significand, for every argument
// of its domain; the functions use Extended and integer arithmetic only, so the bits are the same
// wherever Extended has a 64-bit significand with rounding to nearest. Most arguments are decided
// by a fast path in a few tens of nanoseconds; the few that its rounding test hands on take
// about a tenth of a millisecond (Stages.h).
#pragma once

#include "elementary/Extended.h"

namespace prunik::elementary {

// Domain: every x, ±∞ included: subnormal results are rounded where they end, large ones overflow
// to +∞ (the geometry needs |x| <= 711, where SinH and CosH are finite). Below −11355 the results
// are subnormal and always take the slow exact stage. A NaN gives a NaN.
Extended ExtendedExp(Extended x);
// exp(x) and exp(−x) at once, as ExtendedExp gives them, sharing the work on x.
void ExtendedExpPair(Extended x, Extended& plus, Extended& minus);

// Domain: x > 0, normal or subnormal, and +∞ (giving +∞). ln 0 = −∞; x < 0 and NaN give a NaN.
Extended ExtendedLog(Extended x);

// Domain: every finite x, and ±∞ (giving ±π/2 rounded). A NaN gives a NaN.
Extended ExtendedAtan(Extended x);

// Domain: |x| <= kTrigMaxArgument, which holds |φ| <= 2π with room; outside it (and for ±∞ or
// NaN) the result is a NaN.
inline constexpr Extended kTrigMaxArgument = 8;
Extended ExtendedSin(Extended x);
Extended ExtendedCos(Extended x);
// Both at once, as ExtendedSin(x) and ExtendedCos(x) give them, sharing the work on x.
void ExtendedSinCos(Extended x, Extended& sine, Extended& cosine);
// Both rounded on to double: (double)ExtendedSin(x) and (double)ExtendedCos(x), the same bits.
void ExtendedSinCosToDouble(Extended x, double& sine, double& cosine);

// The values that the geometry rounds on to double at once: (double)(ExtendedAtan(x) + offset),
// (double)(factor * ExtendedCos(x)) and, for sign = ±1, (double)((exp(x) + sign * exp(−x)) / 2)
// with both exponentials as ExtendedExpPair gives them (CosH and SinH). Domain: theirs; any
// offset and factor.
double ExtendedAtanToDouble(Extended x, Extended offset);
// (ExtendedAtanBracket, the arc tangent's cheaper stage alone, is in AtanEstimate.h.)
double ExtendedCosToDouble(Extended x, Extended factor);
double ExtendedExpHalfSumToDouble(Extended x, Extended sign);

}  // namespace prunik::elementary
