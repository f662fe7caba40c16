// The shortest digits against std::to_chars, byte for byte, within their room: integers, powers
// of two and ten and their neighbours, where to_chars goes from plain digits to an exponent, and
// millions of bit patterns.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "digits/ShortestDigits.h"

namespace prunik::digits {

using namespace prunik::digits;

namespace {

// The double that text reads back as.
double FromText(const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// ShortestDigits against std::to_chars on one double, given its room alone; false, with a note,
// when they differ, or when it wrote beyond its room.
bool SameAsToChars(double v, std::string& note) {
    char ours[64], theirs[32];
    std::memset(ours, '~', sizeof ours);
    const std::string_view got(
        ours, static_cast<std::size_t>(ShortestDigits(v, ours, ours + kShortestDigitsRoom) - ours));
    for (std::size_t k = kShortestDigitsRoom; k < sizeof ours; ++k)
        if (ours[k] != '~') {
            note = "a byte beyond the room written for " + std::string(got);
            return false;
        }
    const std::string_view expected(
        theirs,
        static_cast<std::size_t>(std::to_chars(theirs, theirs + sizeof theirs, v).ptr - theirs));
    if (got == expected)
        return true;
    note = std::string(got) + " for " + std::string(expected);
    return false;
}

TEST(ShortestDigits, TheyAreThoseOfToCharsByteForByte) {
    std::vector<double> values;
    // Integers, powers of two and of ten with their neighbours, and subnormals.
    for (int n = -1000; n <= 100000; ++n)
        values.push_back(n);
    for (int k = -1074; k <= 1023; ++k)
        values.push_back(std::ldexp(1.0, k));
    for (int k = -323; k <= 308; ++k) {
        const double p = FromText("1e" + std::to_string(k));
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308)})
            values.push_back(v);
    }
    // Where std::to_chars goes from plain digits to an exponent: every length of digits at every
    // decimal place around it.
    std::uint64_t digits = 0;
    for (int n = 1; n <= 17; ++n) {
        digits = digits * 10 + static_cast<std::uint64_t>(n % 10 == 0 ? 7 : n % 10);
        for (int k = -30; k <= 30; ++k) {
            const double v = FromText(std::to_string(digits) + "e" + std::to_string(k));
            values.push_back(v);
            values.push_back(-v);
        }
    }
    values.push_back(std::numeric_limits<double>::max());
    values.push_back(std::numeric_limits<double>::min());
    values.push_back(std::numeric_limits<double>::denorm_min());
    values.push_back(-0.0);
    // Then four million bit patterns: every exponent, subnormals among them, and random
    // significands, with a fixed seed.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int n = 0; n < 4000000; ++n) {
        std::uint64_t bits = next();
        if (n % 4 == 0)
            bits &= 0x800FFFFFFFFFFFFFu;  // subnormal
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            values.push_back(v);
    }
    std::size_t differences = 0;
    std::string note;
    for (double v : values)
        if (!SameAsToChars(v, note) && ++differences <= 5)
            ADD_FAILURE() << note;
    EXPECT_EQ(differences, 0u) << "of " << values.size();
    EXPECT_GT(values.size(), 4000000u);
}

}  // namespace

}  // namespace prunik::digits
