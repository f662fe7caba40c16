// Scalar functions and the cubic solver, each result formed in Extended and rounded once.
#include "geometry/Scalar.h"

#include <cmath>

#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"

namespace prunik::geometry {

using namespace elementary;

int Sign(double x) {
    if (x < 0.0) {
        return -1;
    }
    if (x > 0.0) {
        return 1;
    }
    return 0;
}

double CubeRoot(double x) {
    if (std::fabs(Extended(x)) < kCubeRootCutoff) {
        return 0.0;
    }
    // The real branch: the root of |x| carries the sign of x.
    return Sign(x) * ExtendedExp(ExtendedLog(std::fabs(Extended(x))) / 3);
}

double ArcCos(double x) {
    if (x > 0.0) {
        return ExtendedAtanToDouble(std::sqrt(1 - Extended(x) * x) / x, 0);
    }
    if (x < 0.0) {
        // The arc tangent is negative here; adding π lifts it into (π/2, π].
        return ExtendedAtanToDouble(std::sqrt(1 - Extended(x) * x) / x, kPi);
    }
    return kPi / 2;
}

double SinH(double x) {
    return ExtendedExpHalfSumToDouble(x, -1);  // (eˣ − e⁻ˣ) / 2
}

double CosH(double x) {
    return ExtendedExpHalfSumToDouble(x, 1);  // (eˣ + e⁻ˣ) / 2
}

double ArSinH(double x) {
    return ExtendedLog(x + std::sqrt(Extended(x) * x + 1));
}

double ArCosH(double x) {
    return ExtendedLog(x + std::sqrt(Extended(x) * x - 1));
}

ReducedCubic ReduceCubic(double c2, double c1, double c0) {
    // With x = t − h the cubic becomes the reduced form t³ + 3p·t + 2q = 0.
    const double h = Extended(c2) / 3;
    const double p = (c1 - Extended(c2) * h) / 3;
    const double q = (Extended(h) * h - Extended(c1) / 2) * h + Extended(c0) / 2;
    return {h, p, q};
}

void SolveCubic(double c2, double c1, double c0, double& x) {
    const ReducedCubic reduced = ReduceCubic(c2, c1, c0);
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
            t = ExtendedCosToDouble(Extended(ArcCos(rho)) / 3, -2 * Extended(R));
        } else if (p < -kSolverTolerance) {
            t = -2 * Extended(R) * CosH(Extended(ArCosH(rho)) / 3);
        } else {
            t = -2 * Extended(R) * SinH(Extended(ArSinH(rho)) / 3);
        }
    }
    x = t - Extended(c2) / 3;
}

}  // namespace prunik::geometry
