// The stages of the functions of ExtendedMath.h, in the order they are tried, declared apart for
// their tests. Each function's file (Exp.cpp, Log.cpp, Atan.cpp, SinCos.cpp) holds its own stages
// together, CORE-MATH's way: its special cases, then
//   fast:      the fast path, f(x) as a 128-bit fixed-point value in integer arithmetic (Wide.h)
//              within 2^-errorBits of itself, relatively, the bound derived in a comment beside the
//              constant that holds it, and its rounding test, which accepts the value rounded to
//              64 bits only where no midpoint between 64-bit values lies within the bound of it;
//   estimate:  beside them, for the arc tangents rounded on to double at once, atan x in plain
//              Extended, which decides most of those roundings more cheaply than the fast path;
//   interval:  the accurate path, for the arguments that the rounding test hands on (about 2^-30
//              of them or fewer): the value enclosed in fixed-point intervals at growing precision
//              until both ends round alike (Ziv's strategy), which decides every case
//              (Interval.h).
// Where the build has no fast paths (kFastPaths), every argument takes the interval stage: the
// same values, far more slowly.
#pragma once

#include <cstdint>
#include <limits>

#include "elementary/Extended.h"

// The fast paths' integer arithmetic needs a 128-bit integer type (Wide.h).
#if defined(__SIZEOF_INT128__)
#define PRUNIK_ELEMENTARY_WIDE 1
#else
#define PRUNIK_ELEMENTARY_WIDE 0
#endif

namespace prunik::elementary {

// Whether this build has the fast paths: a 128-bit integer type, and the x87 format, whose fields
// they read and write (GCC and Clang on x86-64, mingw-w64 included).
inline constexpr bool kFastPaths =
    PRUNIK_ELEMENTARY_WIDE && std::numeric_limits<Extended>::digits == 64 &&
    std::numeric_limits<Extended>::max_exponent == 16384 && sizeof(Extended) >= 10;

namespace fast {

// A fast path's value, ±(hi·2^64 + lo)·2^exponent, within 2^-errorBits of f(x) relatively.
struct Value {
    bool negative;
    int exponent;
    std::uint64_t hi, lo;
    int errorBits;
};

// On the fast paths' domains: Exp for 2^-66 <= |x|, −11355 <= x <= 11357; Log for finite x > 0,
// x != 1; Atan for finite |x| >= 2^-33; Sin and Cos for 2^-32 <= |x| <= 8. Only in a build with
// fast paths.
Value Exp(Extended x);
Value Log(Extended x);
Value Atan(Extended x);
Value Sin(Extended x);
Value Cos(Extended x);
// The rounding test: true, with f(x) rounded to nearest in `result`, when it decides; false
// otherwise. For a value of a normal result.
bool Round(const Value& value, Extended& result);

}  // namespace fast

// The arc tangent's estimate, for the values rounded to double at once (ExtendedAtanToDouble,
// ExtendedAtanBracket): atan x in plain Extended within kEstimateErrorBound, for finite
// |x| >= 2^-33. Its rounding test widens it by kEstimateMargin of itself, which covers the bound
// and the rounding to 64 bits, and hands the argument on when the widened interval holds a point
// where the rounding to double changes: about 2^-6 of them.
inline constexpr Extended kEstimateErrorBound = 0x1p-61L;
inline constexpr Extended kEstimateMargin = 0x1p-60L;

namespace estimate {

Extended Atan(Extended x);

}  // namespace estimate

namespace interval {

// For the arguments of the domain away from its special cases: exp for 2^-66 <= |x| and
// −11400 <= x <= 11357 (subnormal results too, rounded where they end), log for finite x > 0,
// atan for finite |x| >= 2^-33, sin and cos for 2^-32 <= |x| <= 8. Each returns f(x) rounded to
// nearest; the loop that decides it is bounded (Interval.h), and an argument that it left
// undecided would give a NaN, which no argument is known to do.
Extended Exp(Extended x);
Extended Log(Extended x);
Extended Atan(Extended x);
Extended Sin(Extended x);
Extended Cos(Extended x);

}  // namespace interval

}  // namespace prunik::elementary
