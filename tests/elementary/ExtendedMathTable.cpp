// The shared table of arguments: integer recipes only, so that both builds form the same values.
#include "tests/elementary/ExtendedMathTable.h"

#include <cmath>
#include <cstdint>

#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"

namespace prunik::elementary {

using namespace prunik;
using namespace prunik::elementary;

namespace {

// A 64-bit linear congruential generator (Knuth's MMIX constants): the same sequence everywhere.
struct Sequence {
    std::uint64_t state;
    std::uint64_t Next() {
        // Unsigned arithmetic wraps modulo 2^64, which is the generator's modulus; a signed state
        // would overflow instead.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state;
    }
};

// A random significand with its top bit set, times 2^(e − 63): exact.
Extended RandomWithExponent(Sequence& s, int e) {
    // Forcing the top bit puts m in [2^63, 2^64), so m·2^(e − 63) lies in [2^e, 2^(e + 1)) and e
    // is the exponent asked for.
    const std::uint64_t m = s.Next() | (std::uint64_t(1) << 63);
    return std::ldexp(static_cast<Extended>(m), e - 63);
}

// A value uniform in [lo, hi): lo + (hi − lo)·u with u = 64 random bits / 2^64.
Extended Uniform(Sequence& s, Extended lo, Extended hi) {
    const Extended u = std::ldexp(static_cast<Extended>(s.Next()), -64);
    return lo + (hi - lo) * u;
}

constexpr int kPerRegion = 400;

}  // namespace

Extended AtanToDoubleOffset(Extended x) {
    return x < 0 ? kPi : 0;
}

// The sign follows from x alone, so a table entry needs no second operand. Evaluate and the MPFR
// test both call this and so agree on it; zero takes +1, the half sum.
Extended ExpHalfSumSign(Extended x) {
    return x < 0 ? -1 : 1;
}

const char* FunctionName(ExtendedFunction f) {
    switch (f) {
        case ExtendedFunction::kExp:
            return "exp";
        case ExtendedFunction::kLog:
            return "log";
        case ExtendedFunction::kAtan:
            return "atan";
        case ExtendedFunction::kSin:
            return "sin";
        case ExtendedFunction::kCos:
            return "cos";
        case ExtendedFunction::kAtanToDouble:
            return "atan_to_double";
        case ExtendedFunction::kCosToDouble:
            return "cos_to_double";
        case ExtendedFunction::kExpHalfSumToDouble:
            return "exp_half_sum_to_double";
    }
    // Reached only by a value that is no enumerator. A new function needs a case here and in
    // Evaluate, or it prints as "?" and evaluates to 0.
    return "?";
}

Extended Evaluate(ExtendedFunction f, Extended x) {
    switch (f) {
        case ExtendedFunction::kExp:
            return ExtendedExp(x);
        case ExtendedFunction::kLog:
            return ExtendedLog(x);
        case ExtendedFunction::kAtan:
            return ExtendedAtan(x);
        case ExtendedFunction::kSin:
            return ExtendedSin(x);
        case ExtendedFunction::kCos:
            return ExtendedCos(x);
        // The last three functions return a double. Widening it is exact, so the 64-bit
        // significand of a nonzero result ends in at least 11 zero bits.
        case ExtendedFunction::kAtanToDouble:
            return ExtendedAtanToDouble(x, AtanToDoubleOffset(x));
        case ExtendedFunction::kCosToDouble:
            return ExtendedCosToDouble(x, kCosToDoubleFactor);
        case ExtendedFunction::kExpHalfSumToDouble:
            return ExtendedExpHalfSumToDouble(x, ExpHalfSumSign(x));
    }
    return 0;
}

// Each random argument takes one number from s, thirteen a round, so the order of the add calls
// fixes the values: a line inserted in the first loop changes the random arguments after it.
std::vector<ExtendedMathCase> ExtendedMathTable() {
    using F = ExtendedFunction;
    std::vector<ExtendedMathCase> table;
    Sequence s{20261222};
    const auto add = [&](F f, Extended x) { table.push_back({f, x}); };
    for (int i = 0; i < kPerRegion; ++i) {
        add(F::kExp, Uniform(s, -711, 711));
        // Exponents run from -66 to 13, five times each. As 80 is even, each exponent keeps one
        // sign: 13 comes from odd i only, so those arguments are negative and cannot overflow exp.
        add(F::kExp, RandomWithExponent(s, -66 + i % 80) * ((i % 2 != 0) ? -1 : 1));
        add(F::kExp, Uniform(s, -11400, -11355));  // subnormal results
        // Steps of 83 spread the exponents from -16445, the smallest subnormal, up to 16340 at i =
        // 395; the remainder then starts again near the bottom.
        add(F::kLog, RandomWithExponent(s, -16445 + (i * 83) % 32828));
        add(F::kLog, Uniform(s, 0.99L, 1.01L));
        add(F::kAtan, RandomWithExponent(s, -33 + i % 100) * ((i % 2 != 0) ? -1 : 1));
        add(F::kAtan, Uniform(s, 0.99L, 1.01L));
        add(F::kSin, Uniform(s, -kTrigMaxArgument, kTrigMaxArgument));
        add(F::kCos, Uniform(s, -kTrigMaxArgument, kTrigMaxArgument));
        add(F::kAtanToDouble, RandomWithExponent(s, -33 + i % 100) * ((i % 2 != 0) ? -1 : 1));
        add(F::kCosToDouble, Uniform(s, -kTrigMaxArgument, kTrigMaxArgument));
        add(F::kExpHalfSumToDouble, Uniform(s, -711, 711));
        add(F::kExpHalfSumToDouble, RandomWithExponent(s, -66 + i % 70) * ((i % 2 != 0) ? -1 : 1));
    }
    // Next to multiples of π/2 and to 1, ulp by ulp.
    constexpr Extended kPio2 = 0xC.90FDAA22168C235p-3L;
    // 5·π/2 is about 7.85 and still in the domain of sine and cosine; 6·π/2, about 9.42, would
    // give NaN.
    for (int k = 1; k <= 5; ++k) {
        Extended up = k * kPio2;
        Extended down = up;
        for (int i = 0; i < 20; ++i) {
            add(F::kSin, up);
            add(F::kCos, up);
            // Negating the downward values covers both signs and both sides of each multiple with
            // one pair of walks.
            add(F::kSin, -down);
            add(F::kCos, -down);
            up = std::nextafter(up, Extended(8));
            down = std::nextafter(down, Extended(0));
        }
    }
    Extended up = 1;
    Extended down = 1;
    for (int i = 0; i < 50; ++i) {
        // Stepping before adding leaves out 1 itself. The gap is 2^-63 above 1 but 2^-64 below it,
        // so the walks end at 1 + 50·2^-63 and 1 − 50·2^-64.
        up = std::nextafter(up, Extended(2));
        down = std::nextafter(down, Extended(0));
        add(F::kLog, up);
        add(F::kLog, down);
        add(F::kAtan, up);
        add(F::kAtan, down);
    }
    // The cone's angle as the section forms it, fi = -360..360 in steps of 0.0125 degrees.
    for (int k = -28800; k <= 28800; ++k) {
        // Dividing a whole k rounds once, where adding up 0.0125 would gather error: k = 7200
        // gives exactly 90.
        const double fi = k / 80.0;
        // Kept as a double, and multiplied before dividing, because another order or type could
        // change the last bits of the argument. At fi = ±360 fmod gives ±0, so signed zeros are in
        // the table too.
        const double phi = kPi * std::fmod(fi, 360.0) / 180;
        add(F::kSin, phi);
        add(F::kCos, phi);
    }
    return table;
}

}  // namespace prunik::elementary
