// One fixed table of arguments for the extended elementary functions, the same on every platform
// (built from integers), with the hard places and the section's cone angles among them: the
// Windows build's results on it are compared with the POSIX build's bit for bit, and the POSIX
// build's with MPFR.
#pragma once

#include <vector>

#include "elementary/Extended.h"

namespace prunik::elementary {

enum class ExtendedFunction {
    kExp,
    kLog,
    kAtan,
    kSin,
    kCos,
    kAtanToDouble,
    kCosToDouble,
    kExpHalfSumToDouble,
};

// What the functions rounded to double take beside x: π added to the arc tangent of a negative x,
// as ArcCos adds it; a factor of the cosine like the cubic solver's −2R; the half difference of
// the exponentials (SinH) for a negative x, their half sum (CosH) for the others.
Extended AtanToDoubleOffset(Extended x);
inline constexpr Extended kCosToDoubleFactor = -2.25L;
Extended ExpHalfSumSign(Extended x);

struct ExtendedMathCase {
    ExtendedFunction function;
    Extended argument;
};

const char* FunctionName(ExtendedFunction f);
Extended Evaluate(ExtendedFunction f, Extended x);
std::vector<ExtendedMathCase> ExtendedMathTable();

}  // namespace prunik::elementary
