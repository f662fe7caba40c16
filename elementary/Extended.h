// The extended floating-point type in which every formula is evaluated, and π in it.
// Accuracy contract: a 64-bit significand with rounding to nearest (the x87 80-bit format on
// x86 and x86-64, with GCC, Clang and mingw-w64 alike); results are rounded to double once, when
// stored.
#pragma once

namespace prunik {

// The one name of the extended type, for every layer. Every formula converts its first operand
// to it, so the whole expression is carried at 64 bits and rounded to double only on assignment.
using Extended = long double;

// π rounded to 64 significant bits: significand C90FDAA22168C235 (hexadecimal).
inline constexpr Extended kPi = 3.1415926535897932385L;

}  // namespace prunik
