// The exponential, natural logarithm, arc tangent, sine and cosine of an Extended as the project
// computed them before their fast paths (elementary/ExtendedMath.h), kept as the reference those
// are compared with: the same correctly rounded values, from the pair stages of Stages.h here.
// Accuracy contract: each result is the exact value rounded once to nearest (ties to even) to the
// 64-bit significand, for every argument of its domain; the functions use Extended and integer
// arithmetic only, so the bits are the same wherever Extended has a 64-bit significand with
// rounding to nearest.
#pragma once

#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"

namespace prunik::elementary::present {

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
Extended ExtendedSin(Extended x);
Extended ExtendedCos(Extended x);
// Both at once, as ExtendedSin(x) and ExtendedCos(x) give them, sharing the work on x.
void ExtendedSinCos(Extended x, Extended& sine, Extended& cosine);

// The values that the geometry rounds on to double at once, (double)(ExtendedAtan(x) + offset)
// and (double)(factor * ExtendedCos(x)), with the same bits: most often from a cheaper stage whose
// error cannot move the rounding to double, otherwise from the functions above. Domain: theirs;
// any offset and factor.
double ExtendedAtanToDouble(Extended x, Extended offset);
// That cheaper stage of the arc tangent alone, for a caller whose own rounding to double is
// monotonic in the arc tangent: true, with ExtendedAtan(x) within [y − margin, y + margin], when
// x is in the stage's domain; false otherwise.
bool ExtendedAtanBracket(Extended x, Extended& y, Extended& margin);
double ExtendedCosToDouble(Extended x, Extended factor);
// Likewise (double)((exp(x) + sign * exp(−x)) / 2) for sign = ±1, with both exponentials as
// ExtendedExpPair gives them: CosH and SinH.
double ExtendedExpHalfSumToDouble(Extended x, Extended sign);

}  // namespace prunik::elementary::present
