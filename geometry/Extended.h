// The extended floating-point type in which every geometric formula is evaluated.
// Accuracy contract: a 64-bit significand with rounding to nearest (the x87 80-bit format on
// x86 and x86-64, with GCC, Clang and mingw-w64 alike); results are rounded to double once, when
// stored.
#pragma once

// The type itself is the elementary functions' (elementary/Extended.h), below the geometry.
#include "elementary/Extended.h"

// π rounded to 64 significant bits: significand C90FDAA22168C235 (hexadecimal).
inline constexpr Extended kPi = 3.1415926535897932385L;
