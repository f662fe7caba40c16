// The correctly rounded functions of ExtendedMath.h against GNU MPFR (mpfr_exp, mpfr_log,
// mpfr_atan, mpfr_sin, mpfr_cos at 64 bits, rounded to nearest), bit for bit: random arguments
// over each domain, the arguments the geometry really produces and the hard places; and the values
// rounded on to double, next to midpoints between doubles too. The stages are also checked alone:
// the fast paths' error bounds and rounding test, on the arguments whose results lie next to a
// midpoint too, and the interval stage's rounding; and the reference that the fast paths replaced
// (tests/elementary/present), its stages' bounds among them, against which they are compared on a
// million arguments a function.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"
#include "elementary/Stages.h"
#include "geometry/Scalar.h"
#include "tests/elementary/ExtendedMathTable.h"
#include "tests/elementary/present/ExtendedMath.h"
#include "tests/elementary/present/Stages.h"

namespace prunik::elementary {

using namespace prunik;
using namespace prunik::elementary;
using namespace prunik::geometry;

namespace {

using present::Ext2;
using present::kEstimateErrorBound;
using present::kEstimateMargin;
using present::kFirstPairErrorBound;
using present::kSecondPairErrorBound;

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// Random arguments per function and per sampled region; PRUNIK_EXTENDED_MATH_SAMPLES scales them
// (the sanitizer build runs fewer). Every count is printed with its result.
#ifndef PRUNIK_EXTENDED_MATH_SAMPLES
#define PRUNIK_EXTENDED_MATH_SAMPLES 1000000
#endif
constexpr long kSamples = PRUNIK_EXTENDED_MATH_SAMPLES;

// One MPFR evaluation at 64 bits with the exponent range of Extended, so that subnormal results
// are rounded once, where Extended rounds them.
class Reference {
public:
    Reference() {
        mpfr_init2(x_, 64);
        mpfr_init2(y_, 64);
        mpfr_init2(wideX_, kWideBits);
        mpfr_init2(wideY_, kWideBits);
    }
    ~Reference() {
        mpfr_clear(x_);
        mpfr_clear(y_);
        mpfr_clear(wideX_);
        mpfr_clear(wideY_);
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    Extended Rounded(MpfrFunction f, Extended x) {
        const mpfr_exp_t emin = mpfr_get_emin();
        const mpfr_exp_t emax = mpfr_get_emax();
        // Extended: normal numbers from 2^-16382, subnormals down to 2^-16445, in MPFR's 0.1b·2^e.
        mpfr_set_emin(-16444);
        mpfr_set_emax(16384);
        mpfr_set_ld(x_, x, MPFR_RNDN);  // exact: both have 64 bits
        const int inexact = f(y_, x_, MPFR_RNDN);
        mpfr_subnormalize(y_, inexact, MPFR_RNDN);
        const Extended y = mpfr_get_ld(y_, MPFR_RNDN);  // exact
        mpfr_set_emin(emin);
        mpfr_set_emax(emax);
        return y;
    }

    // |(hi + lo) / f(x) − 1| at kWideBits bits, as a long double.
    Extended RelativeError(MpfrFunction f, Extended x, const Ext2& y, int scale = 0) {
        mpfr_set_ld(wideX_, x, MPFR_RNDN);
        f(wideY_, wideX_, MPFR_RNDN);
        mpfr_t approx;
        mpfr_init2(approx, kWideBits);
        mpfr_set_ld(approx, y.hi, MPFR_RNDN);
        mpfr_t lo;
        mpfr_init2(lo, 64);
        mpfr_set_ld(lo, y.lo, MPFR_RNDN);
        mpfr_add(approx, approx, lo, MPFR_RNDN);  // exact at kWideBits
        mpfr_mul_2si(approx, approx, scale, MPFR_RNDN);
        mpfr_sub(approx, approx, wideY_, MPFR_RNDN);
        mpfr_div(approx, approx, wideY_, MPFR_RNDN);
        const Extended e = std::fabs(mpfr_get_ld(approx, MPFR_RNDN));
        mpfr_clear(lo);
        mpfr_clear(approx);
        return e;
    }

    // |value / f(x) − 1| for a fast path's 128-bit value, at kWideBits bits.
    Extended RelativeError(MpfrFunction f, Extended x, const fast::Value& v) {
        mpfr_set_ld(wideX_, x, MPFR_RNDN);
        f(wideY_, wideX_, MPFR_RNDN);
        mpfr_t approx;
        mpfr_init2(approx, kWideBits);
        SetValue(approx, v);
        mpfr_sub(approx, approx, wideY_, MPFR_RNDN);
        mpfr_div(approx, approx, wideY_, MPFR_RNDN);
        const Extended e = std::fabs(mpfr_get_ld(approx, MPFR_RNDN));
        mpfr_clear(approx);
        return e;
    }

    // How far f(x) lies from the nearest midpoint between 64-bit values, relatively: |f(x) − m|
    // / |f(x)| at kWideBits bits, m = f(x) rounded toward zero to 64 bits plus half its last place
    // (f(x) lies between that value and the next, so m is the midpoint nearest to it).
    Extended RelativeDistanceToMidpoint(MpfrFunction f, Extended x) {
        mpfr_set_ld(wideX_, x, MPFR_RNDN);
        f(wideY_, wideX_, MPFR_RNDN);
        mpfr_t truncated, midpoint, distance;
        mpfr_init2(truncated, 64);
        mpfr_init2(midpoint, kWideBits);
        mpfr_init2(distance, kWideBits);
        mpfr_set(truncated, wideY_, MPFR_RNDZ);
        // Half the last place of the truncated value: 2^(exponent − 65) in MPFR's 0.1b·2^e.
        mpfr_set_ui_2exp(midpoint, 1, mpfr_get_exp(truncated) - 65, MPFR_RNDN);
        mpfr_setsign(midpoint, midpoint, mpfr_signbit(wideY_), MPFR_RNDN);
        mpfr_add(midpoint, midpoint, truncated, MPFR_RNDN);  // exact at kWideBits
        mpfr_sub(distance, wideY_, midpoint, MPFR_RNDN);
        mpfr_div(distance, distance, wideY_, MPFR_RNDN);
        const Extended result = std::fabs(mpfr_get_ld(distance, MPFR_RNDN));
        mpfr_clear(truncated);
        mpfr_clear(midpoint);
        mpfr_clear(distance);
        return result;
    }

private:
    // ±(hi·2^64 + lo)·2^exponent, exactly (unsigned long holds 64 bits on the POSIX builds).
    static void SetValue(mpfr_ptr out, const fast::Value& v) {
        static_assert(sizeof(unsigned long) * 8 >= 64);
        mpfr_set_ui(out, v.hi, MPFR_RNDN);
        mpfr_mul_2ui(out, out, 64, MPFR_RNDN);
        mpfr_add_ui(out, out, v.lo, MPFR_RNDN);  // exact at kWideBits
        mpfr_mul_2si(out, out, v.exponent, MPFR_RNDN);
        if (v.negative) {
            mpfr_neg(out, out, MPFR_RNDN);
        }
    }

    static constexpr int kWideBits = 256;
    mpfr_t x_, y_, wideX_, wideY_;
};

Reference& Mpfr() {
    static Reference reference;
    return reference;
}

struct Function {
    const char* name;
    Extended (*ours)(Extended);
    MpfrFunction mpfr;
};

const Function kExp = {"exp", ExtendedExp, mpfr_exp};
const Function kLog = {"log", ExtendedLog, mpfr_log};
const Function kAtan = {"atan", ExtendedAtan, mpfr_atan};
const Function kSin = {"sin", ExtendedSin, mpfr_sin};
const Function kCos = {"cos", ExtendedCos, mpfr_cos};

std::string Hex(Extended x) {
    char text[64];
    std::snprintf(text, sizeof text, "%La (%.21Lg)", x, x);
    return text;
}

bool SameBits(Extended a, Extended b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return a == b && std::signbit(a) == std::signbit(b);
}

// Compares f with MPFR on every argument; fails with the first few mismatches and their count.
void ExpectAllMatch(const Function& f, const std::vector<Extended>& arguments, const char* where) {
    long mismatches = 0;
    for (Extended x : arguments) {
        const Extended ours = f.ours(x);
        const Extended reference = Mpfr().Rounded(f.mpfr, x);
        if (!SameBits(ours, reference)) {
            if (++mismatches <= 5) {
                ADD_FAILURE() << f.name << "(" << Hex(x) << ") = " << Hex(ours) << ", MPFR gives "
                              << Hex(reference) << " [" << where << "]";
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << f.name << " [" << where << "]";
    std::printf("%s [%s]: %zu arguments, %ld mismatches\n", f.name, where, arguments.size(),
                mismatches);
}

std::mt19937_64& Generator() {
    static std::mt19937_64 generator(0x5EED13);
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

// |x| = m 2^e with a random 64-bit significand and e uniform in [minExponent, maxExponent]; the
// sign random when `bothSigns`.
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

// The Extended values within `steps` units in the last place of each centre, and each centre
// offset by ±2^-k·centre for k = 1..80.
std::vector<Extended> Around(const std::vector<Extended>& centres, int steps) {
    std::vector<Extended> v;
    for (Extended c : centres) {
        Extended up = c;
        Extended down = c;
        v.push_back(c);
        for (int i = 0; i < steps; ++i) {
            up = std::nextafter(up, std::numeric_limits<Extended>::infinity());
            down = std::nextafter(down, -std::numeric_limits<Extended>::infinity());
            v.push_back(up);
            v.push_back(down);
        }
        for (int k = 1; k <= 80; ++k) {
            v.push_back(c + std::ldexp(c, -k));
            v.push_back(c - std::ldexp(c, -k));
        }
    }
    return v;
}

// a followed by b.
std::vector<Extended> Joined(std::vector<Extended> a, const std::vector<Extended>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ExtendedMath, SpecialArgumentsGiveTheirExactResults) {
    constexpr Extended inf = std::numeric_limits<Extended>::infinity();
    constexpr Extended nan = std::numeric_limits<Extended>::quiet_NaN();
    constexpr Extended tiny = std::numeric_limits<Extended>::denorm_min();
    struct Row {
        const char* what;
        Extended (*f)(Extended);
        Extended x, expected;
    };
    const Row rows[] = {
        {"exp 0", ExtendedExp, 0.0L, 1.0L},
        {"exp -0", ExtendedExp, -0.0L, 1.0L},
        {"exp +inf", ExtendedExp, inf, inf},
        {"exp -inf", ExtendedExp, -inf, 0.0L},
        {"exp overflows", ExtendedExp, 11357.0L, inf},
        {"exp underflows to +0", ExtendedExp, -11400.0L, 0.0L},
        {"exp nan", ExtendedExp, nan, nan},
        {"log 1", ExtendedLog, 1.0L, 0.0L},
        {"log 0", ExtendedLog, 0.0L, -inf},
        {"log -0", ExtendedLog, -0.0L, -inf},
        {"log +inf", ExtendedLog, inf, inf},
        {"log -1", ExtendedLog, -1.0L, nan},
        {"log nan", ExtendedLog, nan, nan},
        {"atan 0", ExtendedAtan, 0.0L, 0.0L},
        {"atan -0", ExtendedAtan, -0.0L, -0.0L},
        {"atan smallest subnormal", ExtendedAtan, tiny, tiny},
        {"atan nan", ExtendedAtan, nan, nan},
        {"sin 0", ExtendedSin, 0.0L, 0.0L},
        {"sin -0", ExtendedSin, -0.0L, -0.0L},
        {"sin smallest subnormal", ExtendedSin, -tiny, -tiny},
        {"sin beyond its domain", ExtendedSin, 8.5L, nan},
        {"sin inf", ExtendedSin, inf, nan},
        {"cos 0", ExtendedCos, 0.0L, 1.0L},
        {"cos -0", ExtendedCos, -0.0L, 1.0L},
        {"cos beyond its domain", ExtendedCos, -9.0L, nan},
        {"cos nan", ExtendedCos, nan, nan},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(SameBits(row.f(row.x), row.expected))
            << row.what << ": " << Hex(row.f(row.x)) << " instead of " << Hex(row.expected);
    }
    // atan(±∞) = ±π/2 rounded: 0xC.90FDAA22168C235p-3.
    EXPECT_TRUE(SameBits(ExtendedAtan(inf), 0xC.90FDAA22168C235p-3L));
    EXPECT_TRUE(SameBits(ExtendedAtan(-inf), -0xC.90FDAA22168C235p-3L));
}

// Random arguments over each whole domain.
TEST(ExtendedMath, MatchesMpfrOnRandomArguments) {
    ExpectAllMatch(kExp, Uniform(-711, 711, kSamples), "uniform in the geometry's range");
    ExpectAllMatch(kExp, Uniform(-11355, 11357, kSamples / 4), "uniform in the normal range");
    ExpectAllMatch(kExp, LogUniform(-66, 13, kSamples / 4, true), "log-uniform magnitudes");
    ExpectAllMatch(kLog, LogUniform(-16382, 16383, kSamples / 2, false), "normal, log-uniform");
    ExpectAllMatch(kLog, LogUniform(-16445, -16383, kSamples / 20, false), "subnormal");
    ExpectAllMatch(kLog, Uniform(0, 1e6L, kSamples / 2), "uniform below 1e6");
    ExpectAllMatch(kAtan, LogUniform(-33, 70, kSamples, true), "log-uniform magnitudes");
    ExpectAllMatch(kAtan, LogUniform(-16445, 16383, kSamples / 10, true), "the whole range");
    ExpectAllMatch(kSin, Uniform(-kTrigMaxArgument, kTrigMaxArgument, kSamples), "uniform");
    ExpectAllMatch(kCos, Uniform(-kTrigMaxArgument, kTrigMaxArgument, kSamples), "uniform");
    ExpectAllMatch(kSin, LogUniform(-40, 2, kSamples / 4, true), "log-uniform magnitudes");
    ExpectAllMatch(kCos, LogUniform(-40, 2, kSamples / 4, true), "log-uniform magnitudes");
}

// The cone's angle on a grid of 0.0001 degrees, φ formed as ComputeSection forms it.
TEST(ExtendedMath, MatchesMpfrOnTheConeAnglesOfTheSection) {
    constexpr double kFullTurnDegrees = 360;
    constexpr long kStepsPerDegree = 10000;
    // The whole grid in the normal build; every step-th angle where the samples are fewer.
    const long step = kSamples >= 1000000 ? 1 : 1000000 / kSamples;
    std::vector<Extended> phis;
    for (long k = -360 * kStepsPerDegree; k <= 360 * kStepsPerDegree; k += step) {
        const double fi = static_cast<double>(k) / kStepsPerDegree;
        const double fiInTurn = std::fmod(fi, kFullTurnDegrees);
        const double phi = kPi * fiInTurn / 180;
        phis.push_back(phi);
    }
    ExpectAllMatch(kCos, phis, "phi of fi = -360..360 step 0.0001");
    ExpectAllMatch(kSin, phis, "phi of fi = -360..360 step 0.0001");
    // The section takes both from ExtendedSinCosToDouble, MPFR's 64-bit results rounded on to
    // double (on every fourth angle); and ExtendedSinCos gives the same bits as the two functions
    // apart.
    long differences = 0;
    long toDoubleDifferences = 0;
    std::size_t index = 0;
    for (Extended phi : phis) {
        Extended sine = 0;
        Extended cosine = 0;
        ExtendedSinCos(phi, sine, cosine);
        differences +=
            SameBits(sine, ExtendedSin(phi)) && SameBits(cosine, ExtendedCos(phi)) ? 0 : 1;
        if (index++ % 4 != 0) {
            continue;
        }
        double sineToDouble = 0;
        double cosineToDouble = 0;
        ExtendedSinCosToDouble(phi, sineToDouble, cosineToDouble);
        const double wantSine = static_cast<double>(Mpfr().Rounded(mpfr_sin, phi));
        const double wantCosine = static_cast<double>(Mpfr().Rounded(mpfr_cos, phi));
        if (!(SameBits(sineToDouble, wantSine) && SameBits(cosineToDouble, wantCosine)) &&
            ++toDoubleDifferences <= 5) {
            ADD_FAILURE() << "sin and cos to double of " << Hex(phi);
        }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(toDoubleDifferences, 0);
}

// The arguments that SolveCubic passes on, formed as Scalar.cpp forms them, for ρ over many
// decades: the arc tangent of ArcCos, the cosine of its third, the logarithms of ArSinH and
// ArCosH, the exponentials of SinH and CosH of their thirds, and the cube root's pair.
TEST(ExtendedMath, MatchesMpfrOnTheArgumentsOfTheCubicSolver) {
    std::vector<Extended> atans, coss, logs, exps;
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_real_distribution<double> decades(-8, 12);
    for (long i = 0; i < kSamples / 4; ++i) {
        const double rhoBelowOne = unit(Generator());
        if (rhoBelowOne > 0) {
            atans.push_back(std::sqrt(1 - Extended(rhoBelowOne) * rhoBelowOne) / rhoBelowOne);
            coss.push_back(Extended(ArcCos(rhoBelowOne)) / 3);
        }
        const double rho = std::pow(10.0, decades(Generator()));
        logs.push_back(rho + std::sqrt(Extended(rho) * rho + 1));
        const double rhoAboveOne = 1 + rho;
        logs.push_back(rhoAboveOne + std::sqrt(Extended(rhoAboveOne) * rhoAboveOne - 1));
        const double third = Extended(ArSinH(rho)) / 3;
        exps.push_back(Extended(third));
        exps.push_back(-Extended(third));
        // CubeRoot: exp(ln|x| / 3).
        const Extended lnAbs = ExtendedLog(std::fabs(Extended(rho)));
        logs.push_back(std::fabs(Extended(rho)));
        exps.push_back(lnAbs / 3);
    }
    ExpectAllMatch(kAtan, atans, "ArcCos: sqrt(1 - x^2)/x");
    ExpectAllMatch(kCos, coss, "SolveCubic: ArcCos(rho)/3");
    ExpectAllMatch(kLog, logs, "ArSinH, ArCosH, CubeRoot");
    ExpectAllMatch(kExp, exps, "SinH, CosH, CubeRoot");
    // SinH and CosH take both signs from ExtendedExpPair: the same bits as ExtendedExp apart, also
    // where one of the two results is subnormal or infinite.
    long differences = 0;
    for (Extended x : Joined(exps, Around({11355.0L, -11355.0L, 11356.6L, -11356.6L}, 500))) {
        Extended plus = 0;
        Extended minus = 0;
        ExtendedExpPair(x, plus, minus);
        differences += SameBits(plus, ExtendedExp(x)) && SameBits(minus, ExtendedExp(-x)) ? 0 : 1;
    }
    EXPECT_EQ(differences, 0);
}

// Where rounding is hardest or the reductions cancel.
TEST(ExtendedMath, MatchesMpfrAtTheHardPlaces) {
    // Multiples of π/2 in the domain, rounded to Extended.
    std::vector<Extended> quarterTurns;
    for (int k = -5; k <= 5; ++k) {
        if (k != 0) {
            quarterTurns.push_back(k * 0xC.90FDAA22168C235p-3L);
        }
    }
    std::vector<Extended> nearQuarterTurns;
    for (Extended x : Around(quarterTurns, 2000)) {
        if (std::fabs(x) <= kTrigMaxArgument) {
            nearQuarterTurns.push_back(x);
        }
    }
    ExpectAllMatch(kSin, nearQuarterTurns, "near multiples of pi/2");
    ExpectAllMatch(kCos, nearQuarterTurns, "near multiples of pi/2");
    ExpectAllMatch(kSin, LogUniform(-34, -30, kSamples / 20, true), "around the tiny cut-off");
    ExpectAllMatch(kCos, LogUniform(-35, -31, kSamples / 20, true), "around the tiny cut-off");

    ExpectAllMatch(kLog, Around({1.0L}, 100000), "near 1");
    ExpectAllMatch(kLog, Uniform(0.9L, 1.1L, kSamples / 4), "uniform near 1");
    ExpectAllMatch(
        kLog,
        Around({std::numeric_limits<Extended>::max(), std::numeric_limits<Extended>::min(),
                std::numeric_limits<Extended>::denorm_min() * 3, 0.75L, 1.5L},
               1000),
        "the ends of the range and of the reduction");

    ExpectAllMatch(kExp, LogUniform(-80, -60, kSamples / 20, true), "near 0");
    ExpectAllMatch(kExp, Around({11356.5L, -11355.0L, 709.78L, -708.39L, 710.47L}, 2000),
                   "near the limits");
    ExpectAllMatch(kExp, Uniform(-11400, -11355, kSamples / 1000), "subnormal results");

    ExpectAllMatch(kAtan, LogUniform(-40, -30, kSamples / 20, true), "near 0");
    ExpectAllMatch(kAtan, Around({1.0L, -1.0L}, 100000), "near 1");
    ExpectAllMatch(kAtan, LogUniform(60, 16383, kSamples / 20, true), "large");
}

// The reference's rounding tests on pairs next to a midpoint: each must refuse every pair whose
// value lies within its stage's allowed error (2^-74 first pair, 2^-86 second pair) of one, and
// may accept those well clear of it.
TEST(ExtendedMath, RoundingTestsRefusePairsNearAMidpoint) {
    struct Row {
        const char* what;
        Ext2 y;
        bool accepted;
    };
    // Above 1 the gap is 2^-63, so the midpoint is 1 + 2^-64; below 1 it is 1 − 2^-65.
    const Row secondPairRows[] = {
        {"exactly on the midpoint above 1", {1, 0x1p-64L}, false},
        {"2^-96 below the midpoint above 1", {1, 0x1p-64L - 0x1p-96L}, false},
        {"2^-90 below the midpoint above 1", {1, 0x1p-64L - 0x1p-90L}, false},
        {"2^-87.5 below the midpoint above 1", {1, 0x1p-64L - 0x1.6a09e667f3bcc9p-88L}, false},
        {"2^-96 beyond the midpoint below 1", {1, -0x1p-65L + 0x1p-96L}, false},
        {"2^-88 beyond the midpoint below 1", {1, -0x1p-65L + 0x1p-88L}, false},
        {"2^-70 inside the midpoint above 1", {1, 0x1p-64L - 0x1p-70L}, true},
        {"2^-72 inside the midpoint below 1", {1, -0x1p-65L + 0x1p-72L}, true},
        {"a quarter gap above 1.5", {1.5L, 0x1p-65L}, true},
        {"2^-96 of 1.5 below the midpoint above it", {1.5L, 0x1p-64L - 0x1p-96L}, false},
        {"negative, 2^-90 below the midpoint", {-1.25L, -0x1p-64L + 0x1p-90L}, false},
        {"no low part", {0.7L, 0}, true},
    };
    for (const Row& row : secondPairRows) {
        EXPECT_EQ(present::second_pair::Rounds(row.y), row.accepted) << "second pair: " << row.what;
    }
    const Row firstPairRows[] = {
        {"exactly on the midpoint above 1", {1, 0x1p-64L}, false},
        {"2^-84 below the midpoint above 1", {1, 0x1p-64L - 0x1p-84L}, false},
        {"2^-75.5 below the midpoint above 1", {1, 0x1p-64L - 0x1.6a09e667f3bcc9p-76L}, false},
        {"2^-74.5 beyond the midpoint below 1", {1, -0x1p-65L + 0x1.6a09e667f3bcc9p-75L}, false},
        {"2^-76 of 1.5 below the midpoint above it", {1.5L, 0x1p-64L - 0x1p-76L}, false},
        {"negative, 2^-75 below the midpoint", {-1.25L, -0x1p-64L + 0x1p-75L}, false},
        {"2^-69 inside the midpoint above 1", {1, 0x1p-64L - 0x1p-69L}, true},
        {"2^-70 inside the midpoint below 1", {1, -0x1p-65L + 0x1p-70L}, true},
        {"a quarter gap above 1.5", {1.5L, 0x1p-65L}, true},
        {"no low part", {0.7L, 0}, true},
    };
    for (const Row& row : firstPairRows) {
        EXPECT_EQ(present::first_pair::Rounds(row.y), row.accepted) << "first pair: " << row.what;
    }
}

// What each function rounded to double must give, from MPFR's 64-bit results rounded on as the
// function describes; `extra` is the offset, the factor or the sign.
double AtanPlusOffset(Extended x, Extended offset) {
    return static_cast<double>(Mpfr().Rounded(mpfr_atan, x) + offset);
}
double FactorTimesCos(Extended x, Extended factor) {
    return static_cast<double>(factor * Mpfr().Rounded(mpfr_cos, x));
}
// The sine (which = 0) or the cosine (which = 1) as ExtendedSinCosToDouble gives it, and as MPFR's
// 64-bit result rounded on to double gives it.
double SinCosToDouble(Extended x, Extended which) {
    double sine = 0;
    double cosine = 0;
    ExtendedSinCosToDouble(x, sine, cosine);
    return which == 0 ? sine : cosine;
}
double SinOrCosRoundedOn(Extended x, Extended which) {
    return static_cast<double>(Mpfr().Rounded(which == 0 ? mpfr_sin : mpfr_cos, x));
}
double ExpHalfSum(Extended x, Extended sign) {
    return static_cast<double>((Mpfr().Rounded(mpfr_exp, x) + sign * Mpfr().Rounded(mpfr_exp, -x)) /
                               2);
}

// One argument of a function rounded to double, with its offset, factor or sign.
struct ToDoubleCase {
    Extended x;
    Extended extra;
};

// Compares ours with expected on every case; fails with the first few mismatches and their count.
void ExpectAllToDoubleMatch(const char* name, double (*ours)(Extended, Extended),
                            double (*expected)(Extended, Extended),
                            const std::vector<ToDoubleCase>& cases) {
    long mismatches = 0;
    for (const ToDoubleCase& c : cases) {
        const double want = expected(c.x, c.extra);
        const double got = ours(c.x, c.extra);
        if (!SameBits(got, want) && ++mismatches <= 5) {
            ADD_FAILURE() << name << ": (" << Hex(c.x) << ", " << Hex(c.extra) << ") gives "
                          << Hex(got) << " instead of " << Hex(want);
        }
    }
    EXPECT_EQ(mismatches, 0) << name;
    std::printf("%s: %zu arguments, %ld mismatches\n", name, cases.size(), mismatches);
}

// The table whose bits the Windows build must reproduce: correctly rounded here, so there too.
TEST(ExtendedMath, MatchesMpfrOnTheTableComparedAcrossBuilds) {
    const Function functions[] = {kExp, kLog, kAtan, kSin, kCos};
    std::vector<Extended> arguments[5];
    std::vector<ToDoubleCase> atans, coss, halfSums;
    for (const ExtendedMathCase& c : ExtendedMathTable()) {
        const Extended x = c.argument;
        switch (c.function) {
            case ExtendedFunction::kAtanToDouble:
                atans.push_back({x, AtanToDoubleOffset(x)});
                break;
            case ExtendedFunction::kCosToDouble:
                coss.push_back({x, kCosToDoubleFactor});
                break;
            case ExtendedFunction::kExpHalfSumToDouble:
                halfSums.push_back({x, ExpHalfSumSign(x)});
                break;
            default:
                arguments[static_cast<int>(c.function)].push_back(x);
        }
    }
    for (int f = 0; f < 5; ++f) {
        ExpectAllMatch(functions[f], arguments[f], "the table of extended_math_bits");
    }
    ExpectAllToDoubleMatch("atan to double [the table of extended_math_bits]", ExtendedAtanToDouble,
                           AtanPlusOffset, atans);
    ExpectAllToDoubleMatch("cos to double [the table of extended_math_bits]", ExtendedCosToDouble,
                           FactorTimesCos, coss);
    ExpectAllToDoubleMatch("exp half sums to double [the table of extended_math_bits]",
                           ExtendedExpHalfSumToDouble, ExpHalfSum, halfSums);
}

// The reference's first and second pair stage alone: each one's error stays below the bound that
// its rounding test assumes, and the test hands few arguments on (the first about 2^-8 of them,
// the second hardly any).
TEST(ExtendedMath, PairStagesKeepTheirErrorBounds) {
    struct Stage {
        const char* name;
        Ext2 (*exp)(Extended, int&);
        Ext2 (*log)(Extended);
        Ext2 (*atan)(Extended);
        Ext2 (*sin)(Extended);
        Ext2 (*cos)(Extended);
        bool (*rounds)(const Ext2&);
        Extended bound;
        double handedOnAtMost;  // the share of the arguments that the test may hand on
    };
    const Stage stages[] = {
        {"first pair", present::first_pair::Exp, present::first_pair::Log,
         present::first_pair::Atan, present::first_pair::Sin, present::first_pair::Cos,
         present::first_pair::Rounds, kFirstPairErrorBound, 0x1p-6},
        {"second pair", present::second_pair::Exp, present::second_pair::Log,
         present::second_pair::Atan, present::second_pair::Sin, present::second_pair::Cos,
         present::second_pair::Rounds, kSecondPairErrorBound, 0x1p-12},
    };
    struct Row {
        const char* name;
        MpfrFunction mpfr;
        std::vector<Extended> arguments;
    };
    const long n = kSamples / 10;
    const Row rows[] = {
        {"exp", mpfr_exp, Uniform(-11355, 11356, n)},
        {"exp near 0", mpfr_exp, LogUniform(-65, -1, n, true)},
        {"log", mpfr_log, LogUniform(-16445, 16383, n, false)},
        {"log near 1", mpfr_log, Uniform(0.99L, 1.01L, n)},
        {"atan", mpfr_atan, LogUniform(-33, 70, n, true)},
        {"atan near 1", mpfr_atan, Uniform(0.99L, 1.01L, n)},
        {"sin", mpfr_sin, Uniform(-kTrigMaxArgument, kTrigMaxArgument, n)},
        {"cos", mpfr_cos, Uniform(-kTrigMaxArgument, kTrigMaxArgument, n)},
        {"sin near multiples of pi/2", mpfr_sin, Around({0xC.90FDAA22168C235p-2L}, 1000)},
        {"cos near multiples of pi/2", mpfr_cos, Around({0xC.90FDAA22168C235p-3L}, 1000)},
    };
    for (const Stage& stage : stages) {
        for (const Row& row : rows) {
            Extended worst = 0;
            long handedOn = 0;
            for (Extended x : row.arguments) {
                int scale = 0;
                Ext2 y{};
                const std::string name = row.name;
                if (name.rfind("exp", 0) == 0) {
                    y = stage.exp(x, scale);
                } else if (name.rfind("log", 0) == 0) {
                    y = stage.log(x);
                } else if (name.rfind("atan", 0) == 0) {
                    y = stage.atan(x);
                } else if (name.rfind("sin", 0) == 0) {
                    y = stage.sin(x);
                } else {
                    y = stage.cos(x);
                }
                const Extended e = Mpfr().RelativeError(row.mpfr, x, y, scale);
                worst = std::fmax(worst, e);
                handedOn += stage.rounds(y) ? 0 : 1;
            }
            EXPECT_LT(worst, stage.bound) << stage.name << ", " << row.name;
            // A few more than the share allow for the hard cases that the rows hold on purpose.
            EXPECT_LE(static_cast<double>(handedOn),
                      stage.handedOnAtMost * static_cast<double>(row.arguments.size()) + 4)
                << stage.name << ", " << row.name;
            std::printf(
                "%s stage, %s: worst relative error 2^%.1Lf over %zu arguments, %ld handed "
                "on\n",
                stage.name, row.name, std::log2(worst), row.arguments.size(), handedOn);
        }
    }
}

// The arguments that SolveCubic gives the functions, as Scalar.cpp forms them.
struct CubicArguments {
    std::vector<Extended> atans, coss, logs, exps;
};

CubicArguments CubicSolverArguments(long count) {
    CubicArguments c;
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_real_distribution<double> decades(-8, 12);
    for (long i = 0; i < count; ++i) {
        const double rhoBelowOne = unit(Generator());
        if (rhoBelowOne > 0) {
            c.atans.push_back(std::sqrt(1 - Extended(rhoBelowOne) * rhoBelowOne) / rhoBelowOne);
            c.coss.push_back(Extended(ArcCos(rhoBelowOne)) / 3);
        }
        const double rho = std::pow(10.0, decades(Generator()));
        c.logs.push_back(rho + std::sqrt(Extended(rho) * rho + 1));
        c.exps.push_back(Extended(ArSinH(rho)) / 3);
        c.exps.push_back(ExtendedLog(rho) / 3);  // the cube root's
    }
    return c;
}

// exp(x) from the pair of x, and from the pair of −x.
Extended EstimateExp(Extended x) {
    Extended plus = 0;
    Extended minus = 0;
    present::estimate::ExpPair(x, plus, minus);
    return plus;
}
Extended EstimateExpOfMinus(Extended x) {
    Extended plus = 0;
    Extended minus = 0;
    present::estimate::ExpPair(-x, plus, minus);
    return minus;
}

// The reference's estimate alone: its error stays below the bound that the rounding test to
// double assumes, on the arguments of each function, the geometry's own among them.
TEST(ExtendedMath, EstimateKeepsItsErrorBound) {
    struct Row {
        const char* name;
        Extended (*plain)(Extended);
        MpfrFunction mpfr;
        std::vector<Extended> arguments;
    };
    const long n = kSamples / 10;
    std::vector<Extended> cubicThirds;
    std::uniform_real_distribution<double> unit(0, 1);
    for (long i = 0; i < n; ++i) {
        const double rho = unit(Generator());
        if (rho > 0) {
            cubicThirds.push_back(Extended(ArcCos(rho)) / 3);
        }
    }
    const Row rows[] = {
        {"atan", present::estimate::Atan, mpfr_atan, LogUniform(-33, 70, n, true)},
        {"atan near 1", present::estimate::Atan, mpfr_atan, Uniform(0.99L, 1.01L, n)},
        {"atan large", present::estimate::Atan, mpfr_atan, LogUniform(60, 16383, n, true)},
        {"cos", present::estimate::Cos, mpfr_cos, Uniform(-kTrigMaxArgument, kTrigMaxArgument, n)},
        {"cos near multiples of pi/2", present::estimate::Cos, mpfr_cos,
         Around(
             {0xC.90FDAA22168C235p-3L, 3 * 0xC.90FDAA22168C235p-3L, -5 * 0xC.90FDAA22168C235p-3L},
             1000)},
        {"cos of SolveCubic's ArcCos(rho)/3", present::estimate::Cos, mpfr_cos, cubicThirds},
        {"exp, the pair's exp(x)", EstimateExp, mpfr_exp, Uniform(-11355, 11355, n)},
        {"exp, the pair's exp(-x)", EstimateExpOfMinus, mpfr_exp, Uniform(-11355, 11355, n)},
        {"exp near 0, the pair's exp(x)", EstimateExp, mpfr_exp, LogUniform(-66, -1, n, true)},
        {"exp near 0, the pair's exp(-x)", EstimateExpOfMinus, mpfr_exp,
         LogUniform(-66, -1, n, true)},
        // The library's own estimate of the arc tangent, on the fast path's steps.
        {"the library's atan", elementary::estimate::Atan, mpfr_atan, LogUniform(-33, 70, n, true)},
        {"the library's atan within [-1, 1]", elementary::estimate::Atan, mpfr_atan,
         Uniform(-1, 1, n)},
        {"the library's atan through the table of reciprocals", elementary::estimate::Atan,
         mpfr_atan, Uniform(1, 512, n)},
        {"the library's atan, large", elementary::estimate::Atan, mpfr_atan,
         LogUniform(9, 16383, n, true)},
        {"the library's atan at the ends of its branches", elementary::estimate::Atan, mpfr_atan,
         Around({0x1p-9L, -0x1p-9L, 1.0L, 2.0L, 512.0L}, 1000)},
        {"the library's atan, the cubic solver's", elementary::estimate::Atan, mpfr_atan,
         CubicSolverArguments(n / 4).atans},
    };
    for (const Row& row : rows) {
        Extended worst = 0;
        for (Extended x : row.arguments) {
            worst = std::fmax(worst, Mpfr().RelativeError(row.mpfr, x, Ext2{row.plain(x), 0}));
        }
        EXPECT_LT(worst, kEstimateErrorBound) << row.name;
        std::printf("estimate, %s: worst relative error 2^%.1Lf over %zu arguments\n", row.name,
                    std::log2(worst), row.arguments.size());
    }
}

// The reference's rounding test to double widens y, within kEstimateErrorBound = B of f(x), to
// y ± |y|·kEstimateMargin. f(x) rounded to 64 bits lies within (B + 2^-64)·|f(x)| of y, and
// |f(x)| <= |y|/(1 − B); the margin itself is rounded, by up to 2^-64 of it. The widened interval
// holds f(x) rounded only when the margin covers all of that: a margin below the bound lets a
// result that the estimate misses by its full bound round to the wrong double.
TEST(ExtendedMath, EstimateMarginCoversItsBoundAndTheRounding) {
    const Extended needed = (kEstimateErrorBound + 0x1p-64L) / (1 - kEstimateErrorBound);
    EXPECT_GE(kEstimateMargin * (1 - 0x1p-64L), needed)
        << "margin 2^" << static_cast<double>(std::log2(kEstimateMargin)) << ", bound 2^"
        << static_cast<double>(std::log2(kEstimateErrorBound));
}

// The functions rounded to double against MPFR: on random arguments, on the cubic solver's, and
// where the result lies next to a midpoint between two doubles, so that the estimate must hand
// on and rounding twice may differ from rounding once.
TEST(ExtendedMath, RoundedToDoubleGivesTheExtendedResultRoundedOn) {
    struct Row {
        const char* name;
        double (*ours)(Extended, Extended);
        double (*expected)(Extended, Extended);
        std::vector<ToDoubleCase> cases;
    };
    const auto midpointAbove = [](double d) {
        return Extended(d) + (Extended(std::nextafter(d, HUGE_VAL)) - d) / 2;  // exact
    };
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_real_distribution<double> factors(-64, 64);
    std::uniform_real_distribution<double> decades(-8, 12);
    // Only for |x| of about 2 at most does x rounded stay close enough to the one whose sinh or
    // cosh is the midpoint.
    std::uniform_real_distribution<double> smallLogs(-6, 1);
    const long n = kSamples / 10;

    Row atan{"atan to double, random", ExtendedAtanToDouble, AtanPlusOffset, {}};
    Row cos{"cos to double, random and the cubic's", ExtendedCosToDouble, FactorTimesCos, {}};
    Row halfSum{"exp half sums to double, random and the cubic's",
                ExtendedExpHalfSumToDouble,
                ExpHalfSum,
                {}};
    Row hardAtan{"atan to double, next to midpoints", ExtendedAtanToDouble, AtanPlusOffset, {}};
    Row hardCos{"cos to double, next to midpoints", ExtendedCosToDouble, FactorTimesCos, {}};
    Row hardHalfSum{
        "exp half sums to double, next to midpoints", ExtendedExpHalfSumToDouble, ExpHalfSum, {}};
    for (Extended x : LogUniform(-40, 70, 5 * n, true)) {
        atan.cases.push_back({x, x < 0 ? kPi : 0});  // as ArcCos adds π to a negative one
    }
    for (Extended x : Uniform(-kTrigMaxArgument, kTrigMaxArgument, 5 * n)) {
        cos.cases.push_back({x, factors(Generator())});
    }
    for (Extended x : Uniform(-711, 711, 2 * n)) {
        halfSum.cases.push_back({x, (Generator()() & 1) != 0 ? 1.0L : -1.0L});
    }
    for (Extended x : LogUniform(-70, 3, n, true)) {
        halfSum.cases.push_back({x, (Generator()() & 1) != 0 ? 1.0L : -1.0L});
    }
    for (long i = 0; i < n; ++i) {
        // The cubic solver's, as Scalar.cpp forms them.
        const double rhoBelowOne = unit(Generator());
        if (rhoBelowOne > 0) {
            cos.cases.push_back(
                {Extended(ArcCos(rhoBelowOne)) / 3, -2 * Extended(factors(Generator()))});
        }
        const double rho = std::pow(10.0, decades(Generator()));
        halfSum.cases.push_back({Extended(ArSinH(rho)) / 3, -1});
        halfSum.cases.push_back({Extended(ArCosH(1 + rho)) / 3, 1});

        // Next to a midpoint m: x = tan m for m in (0, π), where the result for x < 0 is atan x
        // + π; x = acos(m / F) for m below |F|; x = asinh m and acosh m.
        const Extended mAtan = midpointAbove(3.14 * unit(Generator()));
        const Extended xAtan = Mpfr().Rounded(mpfr_tan, mAtan);
        hardAtan.cases.push_back({xAtan, xAtan < 0 ? kPi : 0});
        const double factor = factors(Generator());
        const Extended mCos = midpointAbove(factor * unit(Generator()));
        hardCos.cases.push_back({Mpfr().Rounded(mpfr_acos, mCos / factor), factor});
        const double e = std::exp(smallLogs(Generator()));
        hardHalfSum.cases.push_back({Mpfr().Rounded(mpfr_asinh, midpointAbove(e)), -1});
        hardHalfSum.cases.push_back({Mpfr().Rounded(mpfr_acosh, midpointAbove(1 + e)), 1});
    }

    Row sinCos{"sin and cos to double, random", SinCosToDouble, SinOrCosRoundedOn, {}};
    Row hardSinCos{
        "sin and cos to double, next to midpoints", SinCosToDouble, SinOrCosRoundedOn, {}};
    for (Extended x : Uniform(-kTrigMaxArgument, kTrigMaxArgument, 2 * n)) {
        sinCos.cases.push_back({x, static_cast<Extended>(Generator()() & 1)});
    }
    for (Extended x : LogUniform(-32, 2, n / 2, true)) {
        sinCos.cases.push_back({x, static_cast<Extended>(Generator()() & 1)});
    }
    for (long i = 0; i < n; ++i) {
        // x = asin m and acos m for m next to a midpoint between doubles.
        const Extended m = midpointAbove(unit(Generator()));
        hardSinCos.cases.push_back({Mpfr().Rounded(mpfr_asin, m), 0});
        hardSinCos.cases.push_back({Mpfr().Rounded(mpfr_acos, m), 1});
    }
    for (const Row* row :
         {&atan, &cos, &halfSum, &hardAtan, &hardCos, &hardHalfSum, &sinCos, &hardSinCos}) {
        ExpectAllToDoubleMatch(row->name, row->ours, row->expected, row->cases);
    }
}

// The arguments of a row that lie in [lo, hi].
std::vector<Extended> Within(Extended lo, Extended hi, const std::vector<Extended>& arguments) {
    std::vector<Extended> v;
    for (Extended x : arguments) {
        if (x >= lo && x <= hi) {
            v.push_back(x);
        }
    }
    return v;
}

// The fast paths alone: on rows over each domain and each branch of its reduction, the geometry's
// own arguments among them, the 128-bit value stays within 2^-errorBits of f(x), the bound that
// its rounding test assumes, and the test hands on hardly any argument (the rows hold few that
// lie so near a midpoint).
TEST(ExtendedMath, FastPathsKeepTheirErrorBounds) {
    if constexpr (!kFastPaths) {
        std::printf("SKIPPED: FastPathsKeepTheirErrorBounds: this build has no fast paths\n");
        return;
    }
    struct Row {
        const char* name;
        fast::Value (*value)(Extended);
        MpfrFunction mpfr;
        std::vector<Extended> arguments;
    };
    const long n = kSamples / 10;
    constexpr Extended kHalfPi = 0xC.90FDAA22168C235p-3L;
    std::vector<Extended> quarterTurns;
    for (int k = -5; k <= 5; ++k) {
        if (k != 0) {
            quarterTurns.push_back(k * kHalfPi);
        }
    }
    const CubicArguments cubic = CubicSolverArguments(n / 4);
    std::vector<Extended> nearOne = Uniform(1 - 0x1p-16L, 1 + 0x1p-16L, n);
    std::erase(nearOne, 1.0L);
    const Row rows[] = {
        {"exp", fast::Exp, mpfr_exp, Uniform(-711, 711, n)},
        {"exp over its domain", fast::Exp, mpfr_exp, Uniform(-11355, 11357, n)},
        {"exp near 0", fast::Exp, mpfr_exp, LogUniform(-66, -1, n, true)},
        {"exp near its limits", fast::Exp, mpfr_exp,
         Within(-11355, 11357, Around({-11354.5L, 11356.52L, 11356.9L}, 1000))},
        {"exp, the cubic solver's", fast::Exp, mpfr_exp, cubic.exps},
        {"log", fast::Log, mpfr_log, LogUniform(-16445, 16383, n, false)},
        {"log near 1", fast::Log, mpfr_log, Uniform(0.99L, 1.01L, n)},
        {"log within 2^-16 of 1", fast::Log, mpfr_log, nearOne},
        {"log at the ends of the branch next to 1", fast::Log, mpfr_log,
         Around({1 - 0x1p-16L, 1 + 0x1p-16L, 0.75L, 1.5L}, 2000)},
        {"log, the cubic solver's", fast::Log, mpfr_log, cubic.logs},
        {"atan", fast::Atan, mpfr_atan, LogUniform(-33, 70, n, true)},
        {"atan over its domain", fast::Atan, mpfr_atan, LogUniform(-33, 16383, n, true)},
        {"atan near 1", fast::Atan, mpfr_atan, Uniform(0.99L, 1.01L, n)},
        {"atan through the table of reciprocals", fast::Atan, mpfr_atan, Uniform(1, 512, n)},
        {"atan at the ends of its branches", fast::Atan, mpfr_atan,
         Around({0x1p-9L, -0x1p-9L, 1.0L, 2.0L, 512.0L, 0x1p64L}, 1000)},
        {"atan, the cubic solver's", fast::Atan, mpfr_atan, cubic.atans},
        {"sin", fast::Sin, mpfr_sin, Uniform(-kTrigMaxArgument, kTrigMaxArgument, n)},
        {"cos", fast::Cos, mpfr_cos, Uniform(-kTrigMaxArgument, kTrigMaxArgument, n)},
        {"sin, small", fast::Sin, mpfr_sin, LogUniform(-32, -1, n, true)},
        {"cos, small", fast::Cos, mpfr_cos, LogUniform(-32, -1, n, true)},
        {"sin near multiples of pi/2", fast::Sin, mpfr_sin,
         Within(-8, 8, Around(quarterTurns, 1000))},
        {"cos near multiples of pi/2", fast::Cos, mpfr_cos,
         Within(-8, 8, Around(quarterTurns, 1000))},
        {"sin where the reduced argument is 2^-9", fast::Sin, mpfr_sin,
         Around({kHalfPi + 0x1p-9L, 2 * kHalfPi - 0x1p-9L, 0x1p-9L}, 1000)},
        {"cos where the reduced argument is 2^-9", fast::Cos, mpfr_cos,
         Around({kHalfPi + 0x1p-9L, 2 * kHalfPi - 0x1p-9L, 0x1p-9L}, 1000)},
        {"cos, the cubic solver's", fast::Cos, mpfr_cos, cubic.coss},
    };
    for (const Row& row : rows) {
        Extended worst = 0;
        long handedOn = 0;
        int errorBits = 0;
        for (Extended x : row.arguments) {
            const fast::Value v = row.value(x);
            errorBits = v.errorBits;
            worst = std::fmax(worst, Mpfr().RelativeError(row.mpfr, x, v));
            Extended rounded = 0;
            handedOn += fast::Round(v, rounded) ? 0 : 1;
        }
        ASSERT_GT(errorBits, 64) << row.name;
        EXPECT_LT(worst, std::ldexp(Extended(1), -errorBits)) << row.name;
        EXPECT_LE(static_cast<double>(handedOn),
                  0x1p-20 * static_cast<double>(row.arguments.size()) + 4)
            << row.name;
        std::printf(
            "fast path, %s: worst relative error 2^%.1Lf (bound 2^-%d) over %zu arguments, "
            "%ld handed on\n",
            row.name, std::log2(worst), errorBits, row.arguments.size(), handedOn);
    }
}

// The rounding test of the fast paths on values next to a midpoint, m·2^64 + 2^63 + offset in
// units of the last bit of the 128-bit value: within the margin that the bound gives
// (2^(128 − errorBits) + 1 units) it must refuse; beyond it, it gives the value rounded.
TEST(ExtendedMath, FastRoundingTestRefusesValuesNearAMidpoint) {
    if constexpr (!kFastPaths) {
        std::printf(
            "SKIPPED: FastRoundingTestRefusesValuesNearAMidpoint: this build has no fast "
            "paths\n");
        return;
    }
    constexpr std::uint64_t kHalf = std::uint64_t(1) << 63;
    constexpr std::uint64_t kMargin100 = (std::uint64_t(1) << 28) + 1;
    constexpr std::uint64_t m = 0xC90FDAA22168C234ULL;
    // The value m·2^-63 and its neighbour above, as Extended.
    const Extended low = std::ldexp(static_cast<Extended>(m), -63);
    const Extended high = std::ldexp(static_cast<Extended>(m + 1), -63);
    struct Row {
        const char* what;
        fast::Value value;
        bool decided;
        Extended rounded;
    };
    const Row rows[] = {
        {"on the midpoint", {false, -127, m, kHalf, 100}, false, 0},
        {"a margin above it", {false, -127, m, kHalf + kMargin100, 100}, false, 0},
        {"a margin below it", {false, -127, m, kHalf - kMargin100, 100}, false, 0},
        {"just beyond the margin above", {false, -127, m, kHalf + kMargin100 + 1, 100}, true, high},
        {"just beyond the margin below", {false, -127, m, kHalf - kMargin100 - 1, 100}, true, low},
        {"on a 64-bit value", {false, -127, m, 0, 100}, true, low},
        {"just below the next 64-bit value", {false, -127, m, ~std::uint64_t(0), 100}, true, high},
        {"negative, beyond the margin above",
         {true, -127, m, kHalf + (1ULL << 40), 100},
         true,
         -high},
        {"negative, within the margin", {true, -127, m, kHalf - 12345, 100}, false, 0},
        {"a wider bound refuses what 2^-100 accepts",
         {false, -127, m, kHalf + (1ULL << 30), 96},
         false,
         0},
        {"the same beyond the wider margin",
         {false, -127, m, kHalf + (1ULL << 33), 96},
         true,
         high},
        {"carried out of the top bit",
         {false, -127, ~std::uint64_t(0), kHalf + (1ULL << 40), 100},
         true,
         2.0L},
        {"not normalised: brought up first, the margin with it",
         {false, -126, m >> 1, ((m & 1) << 63) | ((kHalf + kMargin100 + 3) >> 1), 100},
         true,
         high},
        {"not normalised, within the margin",
         {false, -126, m >> 1, ((m & 1) << 63) | ((kHalf + kMargin100 - 1) >> 1), 100},
         false,
         0},
    };
    for (const Row& row : rows) {
        Extended rounded = -1;
        const bool decided = fast::Round(row.value, rounded);
        EXPECT_EQ(decided, row.decided) << row.what;
        if (decided && row.decided) {
            EXPECT_TRUE(SameBits(rounded, row.rounded))
                << row.what << ": " << Hex(rounded) << " instead of " << Hex(row.rounded);
        }
    }
}

// Arguments whose results lie next to a midpoint between 64-bit values, closer than the fast
// paths' bounds, constructed from the leading terms of the series or as the inverse function of
// a midpoint: exp just off 0 and cos just off 0 (the inverse of a midpoint, rounded: x is so much
// finer than the result that f(x) stays next to the midpoint), log of 1 ± s·2^-57 for odd s
// (t − t²/2 is a midpoint exactly, t³/3 below 2^-101 of it), sin x and atan x where x³/6 or
// x³/3, with the next term, is an odd multiple of half the last place of x. MPFR measures how
// near each result lies to its midpoint and how far the fast value errs: where the two together
// stay within the bound, the rounding test must hand the argument on, and the accurate path must
// round it as MPFR does.
TEST(ExtendedMath, HardCasesGoToTheAccuratePath) {
    if constexpr (!kFastPaths) {
        std::printf("SKIPPED: HardCasesGoToTheAccuratePath: this build has no fast paths\n");
        return;
    }
    constexpr int kBits = 256;
    mpfr_t a, b, c, t;
    mpfr_inits2(kBits, a, b, c, t, static_cast<mpfr_ptr>(nullptr));
    struct Case {
        const Function* f;
        fast::Value (*value)(Extended);
        Extended x;
    };
    std::vector<Case> cases;
    // exp x = 1 + (2m + 1)·2^-64 and 1 − (2m + 1)·2^-65: x = ln of that, rounded to 64 bits.
    for (std::uint64_t m = 1u << 30; m < (1u << 30) + 40; ++m) {
        for (int side = 0; side < 2; ++side) {
            mpfr_set_ui_2exp(a, 2 * m + 1, side == 0 ? -64 : -65, MPFR_RNDN);
            if (side == 0) {
                mpfr_add_ui(a, a, 1, MPFR_RNDN);
            } else {
                mpfr_ui_sub(a, 1, a, MPFR_RNDN);
            }
            mpfr_log(a, a, MPFR_RNDN);
            cases.push_back({&kExp, fast::Exp, mpfr_get_ld(a, MPFR_RNDN)});
        }
    }
    // cos x = 1 − (2m + 1)·2^-65: x = acos of that, rounded.
    for (std::uint64_t m = 1u << 23; m < (1u << 23) + 20; ++m) {
        mpfr_set_ui_2exp(a, 2 * m + 1, -65, MPFR_RNDN);
        mpfr_ui_sub(a, 1, a, MPFR_RNDN);
        mpfr_acos(a, a, MPFR_RNDN);
        cases.push_back({&kCos, fast::Cos, mpfr_get_ld(a, MPFR_RNDN)});
    }
    // log(1 ± s·2^-57), s odd in [64, 128).
    for (int s = 65; s < 128; s += 2) {
        cases.push_back({&kLog, fast::Log, 1 + std::ldexp(Extended(s), -57)});
        cases.push_back({&kLog, fast::Log, 1 - std::ldexp(Extended(s), -57)});
    }
    // x − sin x (or x − atan x) = (2j + 1)·u/2, u = 2^-(k + 64) the last place of x in
    // [2^-(k + 1), 2^-k), solved by Newton's method from the cube root of its leading term, then
    // x rounded to 64 bits; 2j + 1 near (x³/3)/u (or (2x³/3)/u) for x = 2^-(k + 1/2).
    for (int k : {16, 20, 24, 28}) {
        for (int atan = 0; atan < 2; ++atan) {
            const double lead = atan ? 1.0 / 3 : 1.0 / 6;  // x³·lead is the leading term
            const double odd = std::ldexp(2 * lead, 63 - 2 * k) * std::pow(2.0, -1.5);
            for (int step = 0; step < 8; ++step) {
                const std::uint64_t j = static_cast<std::uint64_t>(odd / 2) + 977 * step;
                mpfr_set_ui_2exp(t, 2 * j + 1, -(k + 64) - 1, MPFR_RNDN);  // the target
                // x₀ = (target / lead)^(1/3).
                mpfr_div_d(a, t, lead, MPFR_RNDN);
                mpfr_cbrt(a, a, MPFR_RNDN);
                for (int newton = 0; newton < 6; ++newton) {
                    // g = x − f(x) − target, g' = 1 − f'(x).
                    if (atan) {
                        mpfr_atan(b, a, MPFR_RNDN);
                        mpfr_sqr(c, a, MPFR_RNDN);
                        mpfr_add_ui(c, c, 1, MPFR_RNDN);
                        mpfr_ui_div(c, 1, c, MPFR_RNDN);
                    } else {
                        mpfr_sin(b, a, MPFR_RNDN);
                        mpfr_cos(c, a, MPFR_RNDN);
                    }
                    mpfr_ui_sub(c, 1, c, MPFR_RNDN);
                    mpfr_sub(b, a, b, MPFR_RNDN);
                    mpfr_sub(b, b, t, MPFR_RNDN);
                    mpfr_div(b, b, c, MPFR_RNDN);
                    mpfr_sub(a, a, b, MPFR_RNDN);
                }
                const Extended x = mpfr_get_ld(a, MPFR_RNDN);
                cases.push_back({atan ? &kAtan : &kSin, atan ? fast::Atan : fast::Sin, x});
                cases.push_back({atan ? &kAtan : &kSin, atan ? fast::Atan : fast::Sin, -x});
            }
        }
    }
    mpfr_clears(a, b, c, t, static_cast<mpfr_ptr>(nullptr));

    long hard = 0;
    long handedOnWrongly = 0;
    for (const Case& h : cases) {
        const fast::Value v = h.value(h.x);
        const Extended distance = Mpfr().RelativeDistanceToMidpoint(h.f->mpfr, h.x);
        const Extended error = Mpfr().RelativeError(h.f->mpfr, h.x, v);
        const Extended bound = std::ldexp(Extended(1), -v.errorBits);
        Extended rounded = 0;
        const bool decided = fast::Round(v, rounded);
        // Within the bound of the midpoint together: the fast value lies within the margin.
        if (distance + error < bound * (1 - 0x1p-20L)) {
            ++hard;
            EXPECT_FALSE(decided) << h.f->name << "(" << Hex(h.x) << "): " << Hex(rounded)
                                  << " decided 2^" << static_cast<double>(std::log2(distance))
                                  << " from a midpoint";
        } else if (!decided) {
            ++handedOnWrongly;  // allowed: the test may refuse a little beyond its bound
        }
        // Whichever path takes it, the result is MPFR's.
        const Extended ours = h.f->ours(h.x);
        const Extended reference = Mpfr().Rounded(h.f->mpfr, h.x);
        EXPECT_TRUE(SameBits(ours, reference))
            << h.f->name << "(" << Hex(h.x) << ") = " << Hex(ours) << ", MPFR gives "
            << Hex(reference);
        if (h.f == &kExp) {
            Extended plus = 0;
            Extended minus = 0;
            ExtendedExpPair(-h.x, plus, minus);
            EXPECT_TRUE(SameBits(minus, reference)) << "exp pair of " << Hex(-h.x);
        } else if (h.f == &kSin || h.f == &kCos) {
            Extended sine = 0;
            Extended cosine = 0;
            ExtendedSinCos(h.x, sine, cosine);
            EXPECT_TRUE(SameBits(h.f == &kSin ? sine : cosine, reference))
                << "sincos of " << Hex(h.x);
        }
    }
    // Each family constructs most of its arguments closer than the bound.
    EXPECT_GE(hard, static_cast<long>(cases.size()) / 2);
    std::printf(
        "hard cases: %zu constructed, %ld within the bound of a midpoint (all handed on), "
        "%ld others handed on\n",
        cases.size(), hard, handedOnWrongly);
}

// The interval stage alone, on arguments that the second pair stage would mostly have decided
// itself.
TEST(ExtendedMath, IntervalStageRoundsCorrectly) {
    const long n = kSamples / 2000;
    const Function exact[] = {{"interval exp", elementary::interval::Exp, mpfr_exp},
                              {"interval log", elementary::interval::Log, mpfr_log},
                              {"interval atan", elementary::interval::Atan, mpfr_atan},
                              {"interval sin", elementary::interval::Sin, mpfr_sin},
                              {"interval cos", elementary::interval::Cos, mpfr_cos}};
    ExpectAllMatch(exact[0], Uniform(-11400, 11356, n), "uniform, subnormal results included");
    ExpectAllMatch(exact[0], LogUniform(-66, 3, n, true), "log-uniform");
    ExpectAllMatch(exact[1], LogUniform(-16445, 16383, n, false), "log-uniform");
    ExpectAllMatch(exact[1], Around({1.0L}, 200), "near 1");
    ExpectAllMatch(exact[2], LogUniform(-33, 16383, n, true), "log-uniform");
    ExpectAllMatch(exact[2], Around({1.0L}, 200), "near 1");
    ExpectAllMatch(exact[3], Uniform(-kTrigMaxArgument, kTrigMaxArgument, n), "uniform");
    ExpectAllMatch(exact[4], Uniform(-kTrigMaxArgument, kTrigMaxArgument, n), "uniform");
    ExpectAllMatch(exact[3], Around({0xC.90FDAA22168C235p-1L}, 50), "near pi");
    ExpectAllMatch(exact[4], Around({0xC.90FDAA22168C235p-3L}, 50), "near pi/2");
}

}  // namespace

}  // namespace prunik::elementary
