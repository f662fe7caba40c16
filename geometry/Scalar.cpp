// Scalar functions and the cubic solver, each result formed in Extended and rounded once.
#include "geometry/Scalar.h"

#include <cmath>

#include "elementary/AtanEstimate.h"
#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"

namespace prunik::geometry {

using namespace elementary;

double CubeRoot(double x) {
    if (std::fabs(Extended(x)) < kCubeRootCutoff) {
        return 0.0;
    }
    // The real branch: the root of |x| carries the sign of x.
    return Sign(x) * ExtendedExp(ExtendedLog(std::fabs(Extended(x))) / 3);
}

namespace {

// The functions of the cubic solver's branches, inline in it, so that the values it passes on
// stay in the registers they are formed in rather than going through memory on each call.
[[gnu::always_inline]] inline double ArcCosOf(double x) {
    if (x > 0.0) {
        return AtanToDoubleOf(std::sqrt(1 - Extended(x) * x) / x, 0);
    }
    if (x < 0.0) {
        // The arc tangent is negative here; adding π lifts it into (π/2, π].
        return AtanToDoubleOf(std::sqrt(1 - Extended(x) * x) / x, kPi);
    }
    return kPi / 2;
}

[[gnu::always_inline]] inline double SinHOf(double x) {
    return ExtendedExpHalfSumToDouble(x, -1);  // (eˣ − e⁻ˣ) / 2
}

[[gnu::always_inline]] inline double CosHOf(double x) {
    return ExtendedExpHalfSumToDouble(x, 1);  // (eˣ + e⁻ˣ) / 2
}

[[gnu::always_inline]] inline double ArSinHOf(double x) {
    return ExtendedLog(x + std::sqrt(Extended(x) * x + 1));
}

[[gnu::always_inline]] inline double ArCosHOf(double x) {
    return ExtendedLog(x + std::sqrt(Extended(x) * x - 1));
}

}  // namespace

double ArcCos(double x) {
    return ArcCosOf(x);
}

double SinH(double x) {
    return SinHOf(x);
}

double CosH(double x) {
    return CosHOf(x);
}

double ArSinH(double x) {
    return ArSinHOf(x);
}

double ArCosH(double x) {
    return ArCosHOf(x);
}

ReducedCubic ReduceCubic(double c2, double c1, double c0) {
    // With x = t − h the cubic becomes the reduced form t³ + 3p·t + 2q = 0.
    const double h = Extended(c2) / 3;
    const double p = (c1 - Extended(c2) * h) / 3;
    const double q = (Extended(h) * h - Extended(c1) / 2) * h + Extended(c0) / 2;
    return {h, p, q};
}

void SolveCubic(double c2, double c1, double c0, double& x) {
    SolveReducedCubic(c2, ReduceCubic(c2, c1, c0), x);
}

void SolveReducedCubic(double c2, const ReducedCubic& reduced, double& x) {
    const double p = reduced.p;
    const double q = reduced.q;

    double t;
    if (std::fabs(Extended(p)) <= kSolverTolerance) {
        // t³ + 2q = 0, whatever q is.
        const double minusTwoQ = -2 * Extended(q);
        t = CubeRoot(minusTwoQ);
    } else if (std::fabs(Extended(q)) <= kSolverTolerance) {
        t = 0.0;
    } else {
        const double s = std::sqrt(std::fabs(Extended(p)));
        const double R = Sign(q) * Extended(s);
        // The same product |p|·s divides here and bounds |q| below, so ρ is in (0, 1] in the
        // trigonometric case and at least 1 in the first hyperbolic one: both inside the domains.
        const double rho = std::fabs(Extended(q)) / (std::fabs(Extended(p)) * s);
        if (p < -kSolverTolerance && std::fabs(Extended(q)) <= -Extended(p) * s) {
            // Three real roots; this is the one farthest from −c2/3.
            t = ExtendedCosToDouble(Extended(ArcCosOf(rho)) / 3, -2 * Extended(R));
        } else if (p < -kSolverTolerance) {
            t = -2 * Extended(R) * CosHOf(Extended(ArCosHOf(rho)) / 3);
        } else {
            t = -2 * Extended(R) * SinHOf(Extended(ArSinHOf(rho)) / 3);
        }
    }
    x = t - Extended(c2) / 3;
}

}  // namespace prunik::geometry
