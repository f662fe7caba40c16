// The number grammar as a table, for every reader that takes it: the interactive reader's
// ParseRealNumber, ReadRealNumber and ReadWholeNumber, and the batch's field reader. Every token
// is one the console reader takes whole: printable, without blanks or commas, at most
// kRealTokenLength (for whole numbers kWholeTokenLength) characters.
#pragma once

#include <cstdint>
#include <limits>

namespace prunik::dialogue {

struct RealGrammarCase {
    const char* token;
    bool accepted;
    double value;  // bit for bit, the sign of a zero too
};

inline const RealGrammarCase kRealGrammar[] = {
    {"-0.5", true, -0.5},
    {"1e3", true, 1000.0},
    {".5", true, 0.5},
    {"5.", true, 5.0},
    {"+2.5", true, 2.5},
    {"7", true, 7.0},
    {"-0", true, -0.0},
    {"-.0e+0", true, -0.0},
    {"1E-2", true, 0.01},
    {"1e+2", true, 100.0},
    {"0.1", true, 0.1},
    {"00000000000000000001", true, 1.0},
    {"0.000000000000000000000000000000001", true, 1e-33},
    {"123456789012345", true, 123456789012345.0},
    {"1234567890123456789", true, 1234567890123456789.0},
    {"6378137", true, 6378137.0},
    {"6356752.314245", true, 6356752.314245},
    {"2.2250738585072014e-308", true, 2.2250738585072014e-308},
    {"1e22", true, 1e22},
    {"1e23", true, 1e23},
    {"8.98846567431158e307", true, 8.98846567431158e307},
    // Halfway between two doubles: rounds to the even one.
    {"9007199254740993", true, 9007199254740992.0},
    {"1.7976931348623157e308", true, std::numeric_limits<double>::max()},
    {"4.9406564584124654e-324", true, std::numeric_limits<double>::denorm_min()},
    {"1e-400", true, 0.0},
    {"-1e-400", true, -0.0},
    {"0.0000001e-320", true, 0.0},
    {"0e999999", true, 0.0},
    // Exponents beyond any integer type: saturated, never wrapped. 18446744073709551615 is
    // 2^64 − 1, which a 64-bit exponent wraps to −1.
    {"1e-18446744073709551615", true, 0.0},
    {"1e18446744073709551615", false, 0},
    {"-1e-99999999999999999999999999999999999999999999999999999999", true, -0.0},
    {"1e99999999999999999999999999999999999999999999999999999999999", false, 0},
    {"1e999", false, 0},
    {"-1e999", false, 0},
    {"1000000e303", false, 0},
    {"1.8e308", false, 0},
    {"nan", false, 0},
    {"inf", false, 0},
    {"-infinity", false, 0},
    {"0x1p3", false, 0},
    {"0x10", false, 0},
    {"$10", false, 0},
    {".", false, 0},
    {"-.", false, 0},
    {"-", false, 0},
    {"e5", false, 0},
    {"1e", false, 0},
    {"1e+", false, 0},
    {"1.2.3", false, 0},
    {"++1", false, 0},
    {"+-1", false, 0},
    {"1d5", false, 0},
    {"1e5.0", false, 0},
    {"5-", false, 0},
    {"\"2\"", false, 0},
};

struct WholeGrammarCase {
    const char* token;
    bool accepted;
    std::int32_t value;
};

inline const WholeGrammarCase kWholeGrammar[] = {
    {"2", true, 2},
    {"+2", true, 2},
    {"-1", true, -1},
    {"007", true, 7},
    {"$3", true, 3},
    {"0x3", true, 3},
    {"0X1f", true, 31},
    {"x1F", true, 31},
    {"X10", true, 16},
    {"$7FFFFFFF", true, 2147483647},
    {"2147483647", true, 2147483647},
    {"-2147483648", true, -2147483647 - 1},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"$80000000", false, 0},
    {"99999999999999999999999", false, 0},
    {"+", false, 0},
    {"-", false, 0},
    {"$", false, 0},
    {"0x", false, 0},
    {"--5", false, 0},
    {"+-5", false, 0},
    {"-$5", false, 0},
    {"1.5", false, 0},
    {"1e3", false, 0},
    {"abc", false, 0},
    {"12a", false, 0},
    {"$G", false, 0},
    {"0x-5", false, 0},
};

}  // namespace prunik::dialogue
