// The extended floating-point type in which every formula is evaluated.
// Accuracy contract: a 64-bit significand with rounding to nearest (the x87 80-bit format on
// x86 and x86-64, with GCC, Clang and mingw-w64 alike); results are rounded to double once, when
// stored.
#pragma once

// The one name of the extended type. Every formula of the geometry converts its first operand
// to it, so the whole expression is carried at 64 bits and rounded to double only on assignment.
using Extended = long double;
