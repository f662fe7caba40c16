// The grammar of the numbers that the input dialog and the batch read, on tokens already cut
// out of their input: no console, no streams.
#pragma once

#include <cstdint>
#include <string_view>

// Longest tokens taken; the rest of a longer run is left for the next read.
inline constexpr int kWholeTokenLength = 32;
inline constexpr int kRealTokenLength = 64;

// Converts a whole-number token: an optional sign and decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X", in the signed 32-bit
// range. Returns false, leaving number alone, for anything else.
bool ParseWholeNumber(std::string_view token, std::int32_t& number);

// Converts a real-number token: an optional sign, digits with an optional "."
// and fraction (at least one digit in all), and an optional exponent after "E"
// or "e" with an optional sign. The value is correctly rounded; a value beyond
// the range of a double is rejected, one below it becomes a zero of its sign.
bool ParseRealNumber(std::string_view token, double& number);
