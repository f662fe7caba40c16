// The contract of every reported point, evaluated independently of the program with GNU MPFR: a
// point P lies within kContractTolerance·L of the geoid x²/ag² + y²/ag² + z²/bg² = 1, of the
// spheroid |PF1| + |PF2| = 2a and of the cone angle(P − F1, u) = fi (degrees), where
// L = max(|F1|, |F2|, |a|, |ag|, |bg|). Test-only: never linked into the program.
#pragma once

#include <mpfr.h>

#include <string>

#include "tests/geometry/InlineMpfr.h"

namespace prunik::geometry {

// How far a reported point may lie from each surface, relative to the case's size L.
inline constexpr double kContractTolerance = 1e-12;

// The distances of one point from the three surfaces, each divided by L and rounded once to
// double. A distance that is not defined (P at the geoid's centre, a zero axis) is +∞, and so
// fails.
struct ContractDistances {
    double geoid;     // |g| / |∇g|, g = x²/ag² + y²/ag² + z²/bg² − 1
    double spheroid;  // |PF1 + PF2 − 2a| / |(P − F1)/PF1 + (P − F2)/PF2|, or the spheroid's own
                      // equation's |f|/|∇f| in its frame where that is nearer
    double cone;      // PF1·|sin(angle(P − F1, u) − φ)|, φ = arccos(cos fi) in [0, π]
    double Worst() const;
    // The name of the surface furthest from the point: "geoid", "spheroid" or "cone".
    const char* WorstSurface() const;
    // Whether each distance is at most kContractTolerance (false when one is NaN).
    bool Met() const;
};

// One case's surfaces from its 13 inputs as the program takes them: F1 = values[0..2], F2 =
// values[3..5], a = values[6], u = values[7..9], fi = values[10] in degrees, ag = values[11], bg =
// values[12]. The cone is the set of directions that make the angle fi with u, so fi and −fi, or fi
// and fi + 360, are the same cone (the angle between two directions is in [0, 180] degrees).
//
// Every value is exact or rounded once at kOracleBits bits. A difference of two doubles is exact
// there (their exponents span less than 2^11 and each has 53 bits), and the terms that cancel
// (g against 1, PF1 + PF2 against 2a, the cone's two products) are each within a relative 2^-2190
// of their true value, far below the 1e-12 the contract asks for, at any pair of doubles.
class ContractOracle {
public:
    static constexpr mpfr_prec_t kOracleBits = 2200;

    explicit ContractOracle(const double* values);
    ContractOracle(const ContractOracle&) = delete;
    ContractOracle& operator=(const ContractOracle&) = delete;

    // L, rounded to double.
    double Scale() const { return scale_; }
    ContractDistances Measure(double x, double y, double z);

private:
    // Scratch registers, all of kOracleBits bits.
    enum Register {
        kF1,
        kF2 = kF1 + 3,
        kU = kF2 + 3,
        kP = kU + 3,
        kV = kP + 3,
        kW = kV + 3,
        kCross = kW + 3,
        kA = kCross + 3,
        kS,              // the spheroid's centre, (F1 + F2)/2
        kE = kS + 3,     // its unit axis (F1 − F2)/|F1 − F2|, zero for coincident foci
        kB2 = kE + 3,    // a² − c², exact
        kAg2,
        kBg2,
        kCos,
        kSin,
        kNormU,
        kL,
        kT0,
        kT1,
        kT2,
        kT3,
        kT4,
        kCount
    };
    mpfr_t r_[kCount];
    InlineDigits<kOracleBits> digits_[kCount];  // r_'s, held here: nothing to free
    double scale_;
    // The distance in r_[kT0] over L, rounded; +∞ if it is not a number.
    double Relative();
};

// The 13 values written as "F1=(...) F2=(...) a=... u=(...) fi=... ag=... bg=..." with every
// digit needed to read each double back, for failure messages.
std::string DescribeInputs(const double* values);

}  // namespace prunik::geometry
