// The correctly rounded functions of ExtendedMath.h against GNU MPFR (mpfr_exp, mpfr_log,
// mpfr_atan, mpfr_sin, mpfr_cos at 64 bits, rounded to nearest), bit for bit: random arguments
// over each domain, the arguments the geometry really produces and the hard places; and the values
// rounded on to double, next to midpoints between doubles too. The stages are also checked alone:
// the error bounds of the estimate and of the first and second pair stage, and the interval
// stage's rounding.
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

namespace prunik::elementary {

using namespace prunik;
using namespace prunik::elementary;
using namespace prunik::geometry;

namespace {

using elementary::Ext2;
using elementary::kEstimateErrorBound;
using elementary::kEstimateMargin;
using elementary::kFirstPairErrorBound;
using elementary::kSecondPairErrorBound;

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

private:
    static constexpr int kWideBits = 192;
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
    // The section takes both from ExtendedSinCos: the same bits as the two functions apart.
    long differences = 0;
    for (Extended phi : phis) {
        Extended sine = 0;
        Extended cosine = 0;
        ExtendedSinCos(phi, sine, cosine);
        differences +=
            SameBits(sine, ExtendedSin(phi)) && SameBits(cosine, ExtendedCos(phi)) ? 0 : 1;
    }
    EXPECT_EQ(differences, 0);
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
    // SinH and CosH take both signs from ExtendedExpPair: the same bits as ExtendedExp apart.
    long differences = 0;
    for (Extended x : exps) {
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

// The rounding tests on pairs next to a midpoint: each must refuse every pair whose value lies
// within its stage's allowed error (2^-74 first pair, 2^-86 second pair) of one, and may accept
// those well clear of it.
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
        EXPECT_EQ(elementary::second_pair::Rounds(row.y), row.accepted)
            << "second pair: " << row.what;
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
        EXPECT_EQ(elementary::first_pair::Rounds(row.y), row.accepted)
            << "first pair: " << row.what;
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

// The first and the second pair stage alone: each one's error stays below the bound that its
// rounding test assumes, and the test hands few arguments on (the first about 2^-8 of them, the
// second hardly any).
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
        {"first pair", elementary::first_pair::Exp, elementary::first_pair::Log,
         elementary::first_pair::Atan, elementary::first_pair::Sin, elementary::first_pair::Cos,
         elementary::first_pair::Rounds, kFirstPairErrorBound, 0x1p-6},
        {"second pair", elementary::second_pair::Exp, elementary::second_pair::Log,
         elementary::second_pair::Atan, elementary::second_pair::Sin, elementary::second_pair::Cos,
         elementary::second_pair::Rounds, kSecondPairErrorBound, 0x1p-12},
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

// exp(x) from the pair of x, and from the pair of −x.
Extended EstimateExp(Extended x) {
    Extended plus = 0;
    Extended minus = 0;
    elementary::estimate::ExpPair(x, plus, minus);
    return plus;
}
Extended EstimateExpOfMinus(Extended x) {
    Extended plus = 0;
    Extended minus = 0;
    elementary::estimate::ExpPair(-x, plus, minus);
    return minus;
}

// The estimate alone: its error stays below the bound that the rounding test to double
// assumes, on the arguments of each function, the geometry's own among them.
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
        {"atan", elementary::estimate::Atan, mpfr_atan, LogUniform(-33, 70, n, true)},
        {"atan near 1", elementary::estimate::Atan, mpfr_atan, Uniform(0.99L, 1.01L, n)},
        {"atan large", elementary::estimate::Atan, mpfr_atan, LogUniform(60, 16383, n, true)},
        {"cos", elementary::estimate::Cos, mpfr_cos,
         Uniform(-kTrigMaxArgument, kTrigMaxArgument, n)},
        {"cos near multiples of pi/2", elementary::estimate::Cos, mpfr_cos,
         Around(
             {0xC.90FDAA22168C235p-3L, 3 * 0xC.90FDAA22168C235p-3L, -5 * 0xC.90FDAA22168C235p-3L},
             1000)},
        {"cos of SolveCubic's ArcCos(rho)/3", elementary::estimate::Cos, mpfr_cos, cubicThirds},
        {"exp, the pair's exp(x)", EstimateExp, mpfr_exp, Uniform(-11355, 11355, n)},
        {"exp, the pair's exp(-x)", EstimateExpOfMinus, mpfr_exp, Uniform(-11355, 11355, n)},
        {"exp near 0, the pair's exp(x)", EstimateExp, mpfr_exp, LogUniform(-66, -1, n, true)},
        {"exp near 0, the pair's exp(-x)", EstimateExpOfMinus, mpfr_exp,
         LogUniform(-66, -1, n, true)},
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

// The rounding test to double widens y, within kEstimateErrorBound = B of f(x), to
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

    for (const Row* row : {&atan, &cos, &halfSum, &hardAtan, &hardCos, &hardHalfSum}) {
        ExpectAllToDoubleMatch(row->name, row->ours, row->expected, row->cases);
    }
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
