// The grammar of the numbers that the input dialog and the batch read, on tokens already cut
// out of their input: no console, no streams.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "elementary/Extended.h"

namespace prunik::cases {

// Longest tokens taken; the rest of a longer run is left for the next read.
inline constexpr int kWholeTokenLength = 32;
inline constexpr int kRealTokenLength = 64;

// Converts a whole-number token: an optional sign and decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X", in the signed 32-bit
// range. Returns false, leaving number alone, for anything else.
bool ParseWholeNumber(std::string_view token, std::int32_t& number);

// The real-number grammar: an optional sign, digits with an optional "." and fraction (at least
// one digit in all), and an optional exponent after "E" or "e" with an optional sign. Its value
// is correctly rounded; a value beyond the range of a double is no number, one below it is a zero
// of its sign.
//
// Reads the longest start of text that the grammar can take, in one pass that checks the grammar
// while it converts, and returns its length. ok says whether that start is a whole real number
// (not a start such as "-", "." or "1e+") within range, and value is then set. What follows it
// is the caller's: a token ends there, a field may go on.
// Inline in every reader, so that the batch reads its fields in one pass without a call for
// each.
inline std::size_t ScanRealNumber(std::string_view text, bool& ok, double& value);

// Converts a real-number token, all of it; false, leaving number alone, for anything else.
bool ParseRealNumber(std::string_view token, double& number);

// What ScanRealNumber is made of, and its one body.

// Saturation bound for a decimal exponent, far beyond any double's.
inline constexpr int kRealExponentBound = 100000;

// Powers of ten that a double holds exactly, and the significant digits that it holds exactly,
// whatever they are.
inline constexpr int kExactPowersOfTen = 22;
inline constexpr double kPowersOfTen[kExactPowersOfTen + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr int kExactDigits = 15;

// Powers of ten that an Extended holds exactly (5^27 < 2^64), and the significant digits that a
// 64-bit integer holds, whatever they are.
inline constexpr int kExtendedPowersOfTen = 27;
inline constexpr Extended kExtendedPowers[kExtendedPowersOfTen + 1] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
inline constexpr int kIntegerDigits = 19;

// digits·10^scale, correctly rounded to a double, for digits of at most kIntegerDigits and
// |scale| at most kExtendedPowersOfTen; false where it can't tell it so. Both operands are exact
// Extended values, so one product or quotient rounds the value once, to 64 bits; rounding that
// to 53 bits then gives the correctly rounded double unless it is itself the midpoint of two
// doubles (its low 11 bits 10000000000), where the value may lie on either side. Those, about one
// in two thousand, are the exact path's to convert.
inline bool ScaleInExtended(std::uint64_t digits, int scale, double& value) {
    const Extended integer = static_cast<Extended>(digits);
    const Extended rounded =
        scale < 0 ? integer / kExtendedPowers[-scale] : integer * kExtendedPowers[scale];
    // The 64-bit significand comes first in the x87 format's bytes.
    std::uint64_t significand = 0;
    std::memcpy(&significand, &rounded, sizeof significand);
    if ((significand & 0x7FF) == 0x400)
        return false;
    value = static_cast<double>(rounded);
    return true;
}

// The value of a scanned number that the exact path can't convert: the digits from mantissa
// (after the sign) to end, its exponent from mantissaEnd. False when it is beyond the range of a
// double.
bool ConvertRealDigits(const char* mantissa, const char* mantissaEnd, const char* end,
                       bool negative, double& value);

// The digits that begin eight bytes, the first in the lowest byte: how many, 0 to 8. A byte is a
// digit when its high half is 3 both as it is and with 6 added, that is from 0x30 to 0x39; the
// carry of a byte of 0xFA or more into the next spoils no byte before it.
[[gnu::always_inline]] inline int LeadingDigits(std::uint64_t chunk) {
    constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0u, kThrees = 0x3030303030303030u;
    const std::uint64_t other = ((chunk & kHighHalves) ^ kThrees) |
                                (((chunk + 0x0606060606060606u) & kHighHalves) ^ kThrees);
    return other == 0 ? 8 : std::countr_zero(other) / 8;
}

// The value of the first count (1 to 8) digits of eight bytes, the first in the lowest byte: put
// in the highest bytes below zeros, then added up in pairs, fours and eights at once.
[[gnu::always_inline]] inline std::uint64_t DigitsValue(std::uint64_t chunk, int count) {
    std::uint64_t v = (chunk << (8 * (8 - count))) & 0x0F0F0F0F0F0F0F0Fu;
    v = (v * (10 * 256 + 1)) >> 8;
    v = ((v & 0x00FF00FF00FF00FFu) * (100 * 65536 + 1)) >> 16;
    return ((v & 0x0000FFFF0000FFFFu) * (10000 * 4294967296u + 1)) >> 32;
}

inline constexpr std::uint64_t kSmallPowersOfTen[9] = {1,      10,      100,      1000,     10000,
                                                       100000, 1000000, 10000000, 100000000};

// The run of digits from at, eight at a time while eight bytes are left, added to digits and
// count (digits may wrap past kIntegerDigits of them: they are then the slow path's); its end.
[[gnu::always_inline]] inline const char* ScanDigitRun(const char* at, const char* end,
                                                       std::uint64_t& digits, int& count) {
    static_assert(std::endian::native == std::endian::little);
    while (end - at >= 8) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, at, sizeof chunk);
        const int run = LeadingDigits(chunk);
        if (run == 0)
            return at;
        digits = digits * kSmallPowersOfTen[run] + DigitsValue(chunk, run);
        count += run;
        at += run;
        if (run < 8)
            return at;
    }
    while (at < end && *at >= '0' && *at <= '9') {
        digits = digits * 10 + static_cast<unsigned>(*at++ - '0');
        ++count;
    }
    return at;
}

[[gnu::always_inline]] inline std::size_t ScanRealNumber(std::string_view text, bool& ok,
                                                         double& value) {
    const char* const first = text.data();
    const char* const end = first + text.size();
    const char* at = first;
    ok = false;
    bool negative = false;
    if (at < end && (*at == '+' || *at == '-')) {
        negative = *at == '-';
        ++at;
    }
    const char* const mantissa = at;
    // The mantissa's digits as one integer, while there are few enough for it to be exact, and
    // the power of ten that scales it.
    std::uint64_t digits = 0;
    int count = 0;
    int scale = 0;
    at = ScanDigitRun(at, end, digits, count);
    if (at < end && *at == '.') {
        const int before = count;
        at = ScanDigitRun(at + 1, end, digits, count);
        scale = before - count;
    }
    if (count == 0)
        return static_cast<std::size_t>(at - first);
    const char* const mantissaEnd = at;
    if (at < end && (*at == 'E' || *at == 'e')) {
        ++at;
        bool exponentNegative = false;
        if (at < end && (*at == '+' || *at == '-')) {
            exponentNegative = *at == '-';
            ++at;
        }
        int exponent = 0;
        const char* const exponentStart = at;
        while (at < end && *at >= '0' && *at <= '9') {
            if (exponent < kRealExponentBound)
                exponent = exponent * 10 + (*at - '0');
            ++at;
        }
        if (at == exponentStart)
            return static_cast<std::size_t>(at - first);
        scale += exponentNegative ? -exponent : exponent;
    }
    double magnitude = 0.0;
    if (count <= kExactDigits &&
        (digits == 0 || (scale >= -kExactPowersOfTen && scale <= kExactPowersOfTen))) {
        // The digits and the power of ten are both exact doubles, so one division or product
        // rounds once: the correctly rounded value.
        const double exact = static_cast<double>(digits);
        magnitude = digits == 0 ? 0.0
                    : scale < 0 ? exact / kPowersOfTen[-scale]
                                : exact * kPowersOfTen[scale];
        ok = true;
    } else if (count <= kIntegerDigits && scale >= -kExtendedPowersOfTen &&
               scale <= kExtendedPowersOfTen && ScaleInExtended(digits, scale, magnitude)) {
        ok = true;  // the shortest text of most doubles: 16 or 17 digits
    } else {
        ok = ConvertRealDigits(mantissa, mantissaEnd, at, negative, value);
        return static_cast<std::size_t>(at - first);
    }
    value = negative ? -magnitude : magnitude;
    return static_cast<std::size_t>(at - first);
}

}  // namespace prunik::cases
