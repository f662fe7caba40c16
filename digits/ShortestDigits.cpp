#include "digits/ShortestDigits.h"

#include <dragonbox/dragonbox.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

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

void PutPair(unsigned pair, char* out) {
    out[0] = kDigitPairs[2 * pair];
    out[1] = kDigitPairs[2 * pair + 1];
}

// The n decimal digits of v at out: eight at a time in 32 bits, then pairs.
void PutDigits(std::uint64_t v, int n, char* out) {
    char* at = out + n;
    while (v >= 100000000u) {
        const auto low = static_cast<std::uint32_t>(v % 100000000u);
        v /= 100000000u;
        const std::uint32_t high4 = low / 10000, low4 = low % 10000;
        at -= 8;
        PutPair(high4 / 100, at);
        PutPair(high4 % 100, at + 2);
        PutPair(low4 / 100, at + 4);
        PutPair(low4 % 100, at + 6);
    }
    auto rest = static_cast<std::uint32_t>(v);
    while (rest >= 100) {
        at -= 2;
        PutPair(rest % 100, at);
        rest /= 100;
    }
    if (rest >= 10) {
        PutPair(rest, at - 2);
    } else {
        *--at = static_cast<char>('0' + rest);
    }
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
