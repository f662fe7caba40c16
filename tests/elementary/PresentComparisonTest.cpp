// The correctly rounded functions of ExtendedMath.h against the implementation that their fast
// paths replaced (tests/elementary/present), bit for bit, on a million seeded random arguments a
// function and on the pairs and the values rounded to double beside them. Both are correctly
// rounded, so they must agree everywhere; the reference's pair stages compute each value in
// Extended arithmetic, not in the fast paths' integers, so that a fault in either shows as a
// difference. Without MPFR this is the check of the full ranges in every build, the Windows
// build's under wine among them (extended_math_tests holds both to MPFR where it is installed).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"
#include "tests/elementary/present/ExtendedMath.h"

namespace prunik::elementary {

namespace {

constexpr long kArguments = 1000000;

std::mt19937_64& Generator() {
    static std::mt19937_64 generator(0xFA57C0DE);
    return generator;
}

std::vector<Extended> Uniform(Extended lo, Extended hi, long count) {
    std::uniform_real_distribution<Extended> uniform(lo, hi);
    std::vector<Extended> v(static_cast<std::size_t>(count));
    for (Extended& x : v) {
        x = uniform(Generator());
    }
    return v;
}

// |x| = m·2^e with a random 64-bit significand, e uniform in [minExponent, maxExponent], and a
// random sign when `bothSigns`.
std::vector<Extended> LogUniform(int minExponent, int maxExponent, long count, bool bothSigns) {
    std::uniform_int_distribution<int> exponent(minExponent, maxExponent);
    std::vector<Extended> v(static_cast<std::size_t>(count));
    for (Extended& x : v) {
        const std::uint64_t m = Generator()() | (std::uint64_t(1) << 63);
        x = std::ldexp(static_cast<Extended>(m), exponent(Generator()) - 63);
        if (bothSigns && (Generator()() & 1) != 0) {
            x = -x;
        }
    }
    return v;
}

std::vector<Extended> Joined(std::vector<Extended> a, const std::vector<Extended>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

template <class T>
bool SameBits(T a, T b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return a == b && std::signbit(a) == std::signbit(b);
}

std::string Hex(Extended x) {
    char text[64];
    std::snprintf(text, sizeof text, "%La", x);
    return text;
}

// Counts the arguments where `same` fails; reports the first few and the count.
template <class Same>
void ExpectSame(const char* name, const std::vector<Extended>& arguments, Same same) {
    long differences = 0;
    for (Extended x : arguments) {
        if (!same(x) && ++differences <= 5) {
            ADD_FAILURE() << name << " differs from the present function at " << Hex(x);
        }
    }
    EXPECT_EQ(differences, 0) << name;
    std::printf("%s: %zu arguments, %ld differences\n", name, arguments.size(), differences);
}

TEST(ExtendedMathAgainstThePresent, EachFunctionOnAMillionArguments) {
    struct Row {
        const char* name;
        Extended (*ours)(Extended);
        Extended (*present)(Extended);
        std::vector<Extended> arguments;
    };
    const long n = kArguments;
    const Row rows[] = {
        {"exp", ExtendedExp, present::ExtendedExp,
         Joined(Uniform(-711, 711, n / 2),
                Joined(Uniform(-11400, 11357, n / 4), LogUniform(-70, 13, n / 4, true)))},
        {"log", ExtendedLog, present::ExtendedLog,
         Joined(LogUniform(-16445, 16383, n / 2, false),
                Joined(Uniform(0, 1e6L, n / 4), Uniform(1 - 0x1p-12L, 1 + 0x1p-12L, n / 4)))},
        {"atan", ExtendedAtan, present::ExtendedAtan,
         Joined(LogUniform(-36, 70, n / 2, true),
                Joined(Uniform(-600, 600, n / 4), LogUniform(-16445, 16383, n / 4, true)))},
        {"sin", ExtendedSin, present::ExtendedSin,
         Joined(Uniform(-kTrigMaxArgument, kTrigMaxArgument, 3 * n / 4),
                LogUniform(-34, 3, n / 4, true))},
        {"cos", ExtendedCos, present::ExtendedCos,
         Joined(Uniform(-kTrigMaxArgument, kTrigMaxArgument, 3 * n / 4),
                LogUniform(-34, 3, n / 4, true))},
    };
    for (const Row& row : rows) {
        ExpectSame(row.name, row.arguments,
                   [&](Extended x) { return SameBits(row.ours(x), row.present(x)); });
    }
}

// The functions that form two values at once, and those rounded on to double, with the offsets,
// factors and signs that the geometry gives them.
TEST(ExtendedMathAgainstThePresent, PairsAndValuesRoundedToDouble) {
    const long n = kArguments / 4;
    ExpectSame("exp pair",
               Joined(Uniform(-711, 711, n),
                      Joined(LogUniform(-70, 13, n / 4, true), Uniform(-11400, 11400, n / 4))),
               [](Extended x) {
                   Extended plus = 0;
                   Extended minus = 0;
                   Extended presentPlus = 0;
                   Extended presentMinus = 0;
                   ExtendedExpPair(x, plus, minus);
                   present::ExtendedExpPair(x, presentPlus, presentMinus);
                   return SameBits(plus, presentPlus) && SameBits(minus, presentMinus);
               });
    ExpectSame("sin and cos at once", Uniform(-kTrigMaxArgument, kTrigMaxArgument, n),
               [](Extended x) {
                   Extended sine = 0;
                   Extended cosine = 0;
                   Extended presentSine = 0;
                   Extended presentCosine = 0;
                   ExtendedSinCos(x, sine, cosine);
                   present::ExtendedSinCos(x, presentSine, presentCosine);
                   return SameBits(sine, presentSine) && SameBits(cosine, presentCosine);
               });
    ExpectSame("sin and cos at once, rounded on to double",
               Uniform(-kTrigMaxArgument, kTrigMaxArgument, n), [](Extended x) {
                   double sine = 0;
                   double cosine = 0;
                   ExtendedSinCosToDouble(x, sine, cosine);
                   return SameBits(sine, static_cast<double>(present::ExtendedSin(x))) &&
                          SameBits(cosine, static_cast<double>(present::ExtendedCos(x)));
               });
    ExpectSame("atan to double, plus pi for a negative argument", LogUniform(-36, 70, n, true),
               [](Extended x) {
                   const Extended offset = x < 0 ? kPi : 0;
                   return SameBits(ExtendedAtanToDouble(x, offset),
                                   present::ExtendedAtanToDouble(x, offset));
               });
    std::uniform_real_distribution<double> factors(-64, 64);
    ExpectSame("cos to double, times a factor", Uniform(-kTrigMaxArgument, kTrigMaxArgument, n),
               [&](Extended x) {
                   const Extended factor = factors(Generator());
                   return SameBits(ExtendedCosToDouble(x, factor),
                                   present::ExtendedCosToDouble(x, factor));
               });
    ExpectSame("exp half sums to double",
               Joined(Uniform(-711, 711, n), LogUniform(-70, 3, n, true)), [](Extended x) {
                   const Extended sign = std::signbit(x) ? -1 : 1;
                   return SameBits(ExtendedExpHalfSumToDouble(x, sign),
                                   present::ExtendedExpHalfSumToDouble(x, sign));
               });
}

}  // namespace

}  // namespace prunik::elementary
