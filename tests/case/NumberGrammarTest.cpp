// The real-number grammar's conversion against std::from_chars, bit for bit, wherever its own
// paths convert (up to 15 digits in doubles, up to 19 in Extended) and where they hand over: the
// exact midpoints of two doubles, which only from_chars settles, the numbers beside them, and
// millions of seeded random texts of every length of digits around the paths' bounds.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "case/NumberGrammar.h"

namespace prunik::cases {

namespace {

// The grammar's value of text, all of it a number; false when it takes none.
bool Scan(const std::string& text, double& value) {
    bool ok = false;
    return ScanRealNumber(text, ok, value) == text.size() && ok;
}

// from_chars' value of text, with its sign, which from_chars takes only as "-".
double Reference(const std::string& text) {
    const bool plus = !text.empty() && text[0] == '+';
    double v = 0;
    const auto result = std::from_chars(text.data() + plus, text.data() + text.size(), v);
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    return v;
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The decimal text of an integer with a point put k places from its end and the exponent that
// makes up for it: the same number, read through other scales.
std::string Rescaled(std::uint64_t integer, int k, int exponent = 0) {
    std::string digits = std::to_string(integer);
    while (static_cast<int>(digits.size()) <= k)
        digits.insert(digits.begin(), '0');
    if (k > 0)
        digits.insert(digits.end() - k, '.');
    return digits + "e" + std::to_string(k + exponent);
}

void ExpectSameAsFromChars(const std::string& text) {
    double value = 0;
    ASSERT_TRUE(Scan(text, value)) << text;
    EXPECT_TRUE(SameBits(value, Reference(text))) << text << ": " << value;
}

TEST(NumberGrammar, TheMidpointsOfTwoDoublesAndTheirNeighboursAreFromCharss) {
    // Integer midpoints: above 2^53 consecutive doubles are 2^(e−52) apart, and the integer
    // halfway between two of them, below 10^19, has 16 to 19 digits.
    std::mt19937_64 random(20240601);
    std::vector<std::string> texts;
    for (int n = 0; n < 200000; ++n) {
        const int e = 53 + static_cast<int>(random() % 10);  // 2^53 to 2^63
        const std::uint64_t step = std::uint64_t{1} << (e - 52);
        const std::uint64_t low =
            (std::uint64_t{1} << e) + (random() % (std::uint64_t{1} << 52)) * step;
        const std::uint64_t mid = low + step / 2;
        if (mid >= 10000000000000000000u)
            continue;
        for (std::uint64_t v : {mid, mid - 1, mid + 1, low})
            for (int k : {0, 1, 5, 19, 27, 30})
                texts.push_back(Rescaled(v, k));
    }
    // Midpoints with a fraction: below 2^53 consecutive doubles are 2^−j apart for j = 1, 2, 3,
    // and their midpoints end in .5, .25 or .125, 17 to 19 digits in all.
    for (int n = 0; n < 200000; ++n) {
        const int j = 1 + static_cast<int>(random() % 3);
        // The doubles in [2^(52−j), 2^(53−j)): low · 2^−j with low from 2^52 to 2^53.
        const std::uint64_t units = std::uint64_t{1} << 52;
        const std::uint64_t low = units + random() % units;
        const std::uint64_t mid = 2 * low + 1;  // in units of 2^−(j+1)
        // mid · 2^−(j+1) = mid · 5^(j+1) / 10^(j+1): an integer of digits and a scale.
        std::uint64_t five = 1;
        for (int k = 0; k <= j; ++k)
            five *= 5;
        if (mid >= 10000000000000000000u / five)
            continue;
        const std::uint64_t digits = mid * five;
        for (std::uint64_t v : {digits, digits - 1, digits + 1})
            for (int shift : {0, 3})
                texts.push_back(Rescaled(v, j + 1 + shift, -(j + 1)));
    }
    for (const std::string& text : texts) {
        ExpectSameAsFromChars(text);
        ExpectSameAsFromChars("-" + text);
        if (HasFailure())
            return;
    }
}

TEST(NumberGrammar, RandomTextsOfEveryLengthAreFromCharss) {
    std::mt19937_64 random(4051);
    const char* signs[] = {"", "-", "+"};
    for (int n = 0; n < 3000000; ++n) {
        // 1 to 22 digits, the first not a zero, with a point anywhere or none, and an exponent
        // now and then; scales from about −50 to 50, around the paths' bounds of 22 and 27.
        const int count = 1 + static_cast<int>(random() % 22);
        std::string digits;
        digits += static_cast<char>('1' + random() % 9);
        for (int k = 1; k < count; ++k)
            digits += static_cast<char>('0' + random() % 10);
        const int point = static_cast<int>(random() % (count + 1));
        std::string text = signs[random() % 3];
        if (point == 0 && random() % 2)
            text += "0";
        text += digits.substr(0, point);
        if (point < count || random() % 4 == 0)
            text += "." + digits.substr(point);
        if (random() % 2)
            text +=
                (random() % 2 ? "e" : "E") + std::to_string(static_cast<int>(random() % 61) - 30);
        double value = 0;
        ASSERT_TRUE(Scan(text, value)) << text;
        ASSERT_TRUE(SameBits(value, Reference(text))) << text << ": " << value;
        // Followed by what ends a field (a separator, a comment, bytes beside the digits' or
        // whose carry spills into the next), as in a line: the same number, up to its end.
        const char* tails[] = {" 12345678", ",9", "\t", "#", ":", "/", "\xFA\xFB", "\xFF", "x"};
        const std::string field = text + tails[random() % std::size(tails)];
        bool ok = false;
        double inLine = 0;
        ASSERT_EQ(ScanRealNumber(field, ok, inLine), text.size()) << field;
        ASSERT_TRUE(ok && SameBits(inLine, value)) << field;
    }
}

// The shortest text of random doubles, as the batch reads them back: 15 to 17 digits.
TEST(NumberGrammar, TheShortestTextsOfRandomDoublesReadBackAsThem) {
    std::mt19937_64 random(7);
    for (int n = 0; n < 2000000; ++n) {
        double v = 0;
        do {
            const std::uint64_t bits = random();
            std::memcpy(&v, &bits, sizeof v);
        } while (!std::isfinite(v));
        // Most of them from 1e-30 to 1e30, where the batch's numbers are.
        if (n % 4 != 0) {
            int exponent = 0;
            v = std::ldexp(std::frexp(v, &exponent), static_cast<int>(random() % 200) - 100);
        }
        char text[32];
        const std::string shortest(text, std::to_chars(text, text + sizeof text, v).ptr);
        double value = 0;
        ASSERT_TRUE(Scan(shortest, value)) << shortest;
        ASSERT_TRUE(SameBits(value, v)) << shortest << ": " << value;
    }
}

}  // namespace

}  // namespace prunik::cases
