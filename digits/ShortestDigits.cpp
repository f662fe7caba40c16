#include "digits/ShortestDigits.h"

#include <dragonbox/dragonbox.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace prunik::digits {

namespace {

// The two digits of each number from 00 to 99, one after another.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// From 2^53 on, not every integer is a double.
constexpr double kExactIntegers = 9007199254740992.0;

// 10^k for k = 0 to 19.
constexpr std::uint64_t kPowersOfTen[] = {1u,
                                          10u,
                                          100u,
                                          1000u,
                                          10000u,
                                          100000u,
                                          1000000u,
                                          10000000u,
                                          100000000u,
                                          1000000000u,
                                          10000000000u,
                                          100000000000u,
                                          1000000000000u,
                                          10000000000000u,
                                          100000000000000u,
                                          1000000000000000u,
                                          10000000000000000u,
                                          100000000000000000u,
                                          1000000000000000000u,
                                          10000000000000000000u};

// The decimal digits of v > 0: log10 2 ≈ 1233/4096 from its bit length, corrected by one compare.
int DigitCount(std::uint64_t v) {
    const int estimate = (static_cast<int>(std::bit_width(v)) * 1233) >> 12;
    return estimate + (v >= kPowersOfTen[estimate] ? 1 : 0);
}

// The eight decimal digits of v < 10^8 as ASCII bytes, the first in the lowest: split in fours,
// then pairs, then digits, each step at once on every part (the quotients by 100 and by 10 of
// numbers below 10^4 and 10^2 as a product and a shift).
[[gnu::always_inline]] inline std::uint64_t EightDigits(std::uint32_t v) {
    const std::uint64_t fours = (v / 10000) | (static_cast<std::uint64_t>(v % 10000) << 32);
    const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000007F0000007Fu;
    const std::uint64_t pairs = hundreds | ((fours - hundreds * 100) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Fu;
    return (tens | ((pairs - tens * 10) << 8)) + 0x3030303030303030u;
}

// The eight bytes of digits at out.
[[gnu::always_inline]] inline void PutEight(std::uint64_t digits, char* out) {
    std::memcpy(out, &digits, sizeof digits);
}

// The n (1 to 8) digits of v < 10^n at out, and zero bytes after them up to out + 8.
[[gnu::always_inline]] inline void PutShort(std::uint32_t v, int n, char* out) {
    PutEight(EightDigits(v) >> (8 * (8 - n)), out);
}

// The n decimal digits of v at out (n at most 17, the most a shortest significand has); where n
// is below 8, the bytes after them up to out + 8 are written too. A text's digits begin at most
// seven bytes into it ("-0.0001" and its like; a longer run of zeros takes an exponent), so that
// these stay within kShortestDigitsRoom.
[[gnu::always_inline]] inline void PutDigits(std::uint64_t v, int n, char* out) {
    static_assert(std::endian::native == std::endian::little);
    if (n <= 8) {
        PutShort(static_cast<std::uint32_t>(v), n, out);
        return;
    }
    const std::uint64_t high = v / 100000000;
    const auto low = static_cast<std::uint32_t>(v - high * 100000000);
    if (n <= 16) {
        PutShort(static_cast<std::uint32_t>(high), n - 8, out);
    } else {
        const auto first = static_cast<std::uint32_t>(high / 100000000);
        PutShort(first, n - 16, out);
        PutEight(EightDigits(static_cast<std::uint32_t>(high - first * std::uint64_t{100000000})),
                 out + n - 16);
    }
    PutEight(EightDigits(low), out + n - 8);
}

}  // namespace

char* ShortestDigits(double v, char* at, char* end) {
    if (!std::isfinite(v) || v == 0)
        return std::to_chars(at, end, v).ptr;
    // The shortest digits that read back as v (Dragonbox): v = significand · 10^exponent, with no
    // trailing zero in significand.
    const auto decimal = jkj::dragonbox::to_decimal(v);
    if (decimal.is_negative)
        *at++ = '-';
    const int n = DigitCount(decimal.significand);
    const int e = decimal.exponent;
    // As std::to_chars lays them out: plain or with an exponent of at least two digits,
    // whichever is shorter, plain when both are as long.
    const int scientificExponent = e + n - 1;
    const int exponentDigits = std::abs(scientificExponent) >= 100 ? 3 : 2;
    const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + exponentDigits;
    const int plainLength = e >= 0 ? n + e : n + e > 0 ? n + 1 : 2 - e;
    if (plainLength <= scientificLength) {
        if (e >= 0 && std::fabs(v) >= kExactIntegers) {
            // An integer this large is written with the digits of its exact value, not with
            // zeros after the shortest ones; it is below 10^22, so 128 bits hold it.
            __extension__ using Wide = unsigned __int128;
            Wide integer = static_cast<Wide>(std::fabs(v));
            char* last = at + plainLength;
            for (char* digit = last; digit != at; integer /= 10)
                *--digit = static_cast<char>('0' + static_cast<int>(integer % 10));
            at = last;
        } else if (e >= 0) {
            PutDigits(decimal.significand, n, at);
            at += n;
            at = std::fill_n(at, e, '0');
        } else if (n + e > 0) {
            PutDigits(decimal.significand, n, at + 1);
            for (int k = 0; k < n + e; ++k)  // the integer digits one to the left
                at[k] = at[k + 1];
            at[n + e] = '.';
            at += n + 1;
        } else {
            *at++ = '0';
            *at++ = '.';
            at = std::fill_n(at, -(n + e), '0');
            PutDigits(decimal.significand, n, at);
            at += n;
        }
        return at;
    }
    PutDigits(decimal.significand, n, at + 1);
    at[0] = at[1];
    if (n > 1) {
        at[1] = '.';
        at += n + 1;
    } else {
        at += 1;
    }
    *at++ = 'e';
    *at++ = scientificExponent < 0 ? '-' : '+';
    int magnitude = std::abs(scientificExponent);
    if (magnitude >= 100) {
        *at++ = static_cast<char>('0' + magnitude / 100);
        magnitude %= 100;
    }
    *at++ = kDigitPairs[2 * magnitude];
    *at++ = kDigitPairs[2 * magnitude + 1];
    return at;
}

}  // namespace prunik::digits
