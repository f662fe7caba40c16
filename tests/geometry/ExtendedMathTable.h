// One fixed table of arguments for the extended elementary functions, the same on every platform
// (built from integers), with the hard places and the section's cone angles among them: the
// Windows build's results on it are compared with the POSIX build's bit for bit, and the POSIX
// build's with MPFR.
#pragma once

#include <vector>

#include "geometry/Extended.h"

enum class ExtendedFunction { kExp, kLog, kAtan, kSin, kCos, kAtanToDouble, kCosToDouble };

// What the two functions rounded to double take beside x: π added to the arc tangent of a negative
// x, as ArcCos adds it, and a factor of the cosine like the cubic solver's −2R.
Extended AtanToDoubleOffset(Extended x);
inline constexpr Extended kCosToDoubleFactor = -2.25L;

struct ExtendedMathCase {
    ExtendedFunction function;
    Extended argument;
};

const char* FunctionName(ExtendedFunction f);
Extended Evaluate(ExtendedFunction f, Extended x);
std::vector<ExtendedMathCase> ExtendedMathTable();
