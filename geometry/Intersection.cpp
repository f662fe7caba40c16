// Section–geoid intersection through the pencil G + λ·C of the geoid's trace and the unit circle.
#include "geometry/Intersection.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "elementary/Extended.h"
#include "geometry/PencilSplit.h"
#include "geometry/Scalar.h"

namespace prunik::geometry {

namespace {

// The unit roundoff of a double, 2^-53: what "to rounding" means for a stored quantity.
constexpr Extended kDoubleRoundoff = 0x1p-53L;

// λ is a root of the pencil cubic to rounding when the cubic's residual there is at most this many
// double roundoffs of the sum of the magnitudes of its terms at λ. A double within two units in the
// last place of a simple root leaves at most 12 of them (λ·P'(λ) is at most three times that sum),
// and the evaluation in Extended adds a few 2^-64 of it; a λ cruder than that is refined.
constexpr Extended kRootResidualFactor = 16;

// Steps of the bracketed search. Halving alone takes about 60 steps from the bracket's width to a
// unit in the last place of a root of size 1, and one more per binade of a smaller root; Newton
// steps take over well before.
constexpr int kBracketIterationCap = 128;

// nextafter(m, ∞) − m for m >= 0: the next double above m is the next bit pattern (∞ above the
// largest), and the difference of neighbours is exact.
double GapAbove(double m) {
    return DoubleOfBits(BitsOf(m) + 1) - m;
}

// The larger of two numbers neither of which is a NaN.
double Larger(double a, double b) {
    return a > b ? a : b;
}

// The cubic at λ by Horner's rule.
Extended CubicValue(const PencilCubic& c, double lambda) {
    return ((Extended(lambda) + c.c2) * lambda + c.c1) * lambda + c.c0;
}

// |λ|³ + |c2|·λ² + |c1|·|λ| + |c0|: the size of the terms whose rounding a residual is judged by.
Extended CubicTermSize(const PencilCubic& c, double lambda) {
    const double m = std::fabs(lambda);
    return ((Extended(m) + std::fabs(c.c2)) * m + std::fabs(c.c1)) * m + std::fabs(c.c0);
}

// det(G + λ·C) and its derivative tr(adj(G + λ·C)·C), from the matrix rather than from the
// cubic's rounded coefficients: where the roots cluster (the ellipse nearly on the geoid's trace,
// G nearly a multiple of C) the coefficients' rounding moves them by about the cube root of a
// rounding, the matrix's by a rounding. The whole expansion is one formula in Extended.
[[gnu::always_inline]] inline Extended PencilDeterminant(const Mat3& G, double lambda,
                                                         Extended& slope) {
    const Extended h00 = Extended(G.e[0]) - lambda;
    const Extended h11 = Extended(G.e[4]) + lambda;
    const Extended h22 = Extended(G.e[8]) + lambda;
    const Extended h01 = G.e[1];
    const Extended h02 = G.e[2];
    const Extended h12 = G.e[5];
    // Cofactors of the symmetric H = G + λ·C.
    const Extended b00 = h11 * h22 - h12 * h12;
    const Extended b11 = h00 * h22 - h02 * h02;
    const Extended b22 = h00 * h11 - h01 * h01;
    const Extended b01 = h02 * h12 - h01 * h22;
    const Extended b02 = h01 * h12 - h02 * h11;
    slope = (-b00 + b11) + b22;
    return (h00 * b00 + h01 * b01) + h02 * b02;
}

// A real root of the pencil cubic near λ, held in a bracket. The cubic, −det(G + λ·C), is monic,
// so it is negative below −bound and positive above bound, where bound = 1 + max|c_i| holds every
// root (Cauchy's bound); the sign at λ makes λ one end of a bracket, ±bound the other. From a crude
// λ in a cluster of roots, a free Newton iteration can settle in the shallow minimum of |det| that
// a complex pair leaves; in the bracket it cannot. A Newton step is taken when it stays inside the
// bracket and lowers the residual, otherwise the bracket is halved; the λ of least residual seen
// is returned. The iteration ends when λ no longer changes, when a step of at most two units in
// the last place no longer lowers the residual (λ is then at the floor its rounding sets), or when
// the bracket holds no double between its ends.
double BracketedRoot(const Mat3& G, const PencilCubic& c, double lambda) {
    // The coefficients are finite here (ChoosePencilMember returns before otherwise).
    const double bound = 1 + Larger(std::fabs(c.c2), Larger(std::fabs(c.c1), std::fabs(c.c0)));
    Extended slope;
    Extended value = -PencilDeterminant(G, lambda, slope);
    slope = -slope;
    double below = value < 0 ? lambda : -bound;  // the cubic is ≤ 0 here ...
    double above = value < 0 ? bound : lambda;   // ... and ≥ 0 here
    double best = lambda;
    Extended bestResidual = std::fabs(value);
    for (int iteration = 0; iteration < kBracketIterationCap && value != 0; ++iteration) {
        double trial = lambda;
        Extended trialValue = 0;
        Extended trialSlope = 0;
        bool newton = false;
        if (slope != 0) {
            trial = Extended(lambda) - value / slope;
            if (trial == lambda) {
                break;
            }
            if (trial > below && trial < above) {
                trialValue = -PencilDeterminant(G, trial, trialSlope);
                newton = std::fabs(trialValue) < std::fabs(value);
                const double ulp = GapAbove(std::fabs(lambda));
                if (!newton && std::fabs(Extended(trial) - lambda) <= 2 * Extended(ulp)) {
                    break;
                }
            }
        }
        if (!newton) {
            trial = Extended(below) + (Extended(above) - below) / 2;
            if (trial == below || trial == above) {
                break;  // the ends are neighbouring doubles
            }
            trialValue = -PencilDeterminant(G, trial, trialSlope);
        }
        lambda = trial;
        value = trialValue;
        slope = -trialSlope;
        if (value < 0) {
            below = lambda;
        } else {
            above = lambda;
        }
        if (std::fabs(value) < bestResidual) {
            best = lambda;
            bestResidual = std::fabs(value);
        }
    }
    return best;
}

}  // namespace

bool IsRootToRounding(const PencilCubic& c, double lambda) {
    return std::fabs(CubicValue(c, lambda)) <=
           kRootResidualFactor * kDoubleRoundoff * CubicTermSize(c, lambda);
}

// Whether SolveCubic's root of c would certainly fail IsRootToRounding, told without forming it;
// false where it cannot be told so. Only the cube-root branch is tried (|p| <= kSolverTolerance,
// ReduceCubic), where the solver drops the reduced cubic's term 3p·t: for an ellipse small against
// the geoid its root misses by far more than a rounding, and forming it (a logarithm and an
// exponential) would be wasted. The root is λ* = CubeRoot(m) − c2/3 with m = −2q.
//
// s = cbrt|m| from the C library is only a guess, checked: (s(1 − 2^-44))³ < |m| < (s(1 + 2^-44))³
// in Extended (each cube within 2^-62 of itself, far inside the 3·2^-44 margins) puts cbrt|m|
// within 2^-44 of s. CubeRoot's own value errs from cbrt|m| by less than 2^-52.7: its logarithm
// and third round to 64 bits (ln|m| below 710 in magnitude, so the exponent errs by 2^-55.1), and
// so do its exponential and then the result, to double. So with λ̃ = ±s − c2/3 (c2/3 as SolveCubic
// forms it), λ* lies within Δ = 2^-42·(|s| + |λ̃|) of λ̃, the roundings of the difference included.
//
// On that interval |P'| <= 3ξ² + 2|c2|ξ + |c1| for ξ = |λ̃| + Δ, so P(λ*) differs from P at λ̃ (as
// a double, within the same Δ) by at most B = (3ξ² + 2|c2|ξ + |c1|)·Δ; CubicValue evaluates P
// within γ·S of it, γ < 2^-60 (Horner's six roundings, each below 2^-64 of a partial sum no
// larger than S), and the term size S is increasing in |λ|, so S(λ*) <= S_ξ, the term size at ξ.
// If |CubicValue(λ̃)| > 2B + 2^-45·S_ξ, then at λ* the computed residual exceeds
// 2^-45·S_ξ + B − 2γ·S_ξ > kRootResidualFactor·2^-53·S(λ*), the test's threshold: the root fails.
bool SolverRootIsCertainlyCrude(const PencilCubic& c) {
    return SolverRootIsCertainlyCrude(c, ReduceCubic(c.c2, c.c1, c.c0));
}

bool SolverRootIsCertainlyCrude(const PencilCubic& c, const ReducedCubic& reduced) {
    if (!(std::isfinite(c.c2) && std::isfinite(c.c1) && std::isfinite(c.c0))) {
        return false;
    }
    if (!(std::fabs(Extended(reduced.p)) <= kSolverTolerance)) {
        return false;
    }
    const double m = -2 * Extended(reduced.q);  // as SolveCubic forms CubeRoot's argument
    const double am = std::fabs(m);
    if (!(am >= kCubeRootCutoff) || !std::isfinite(am)) {
        return false;  // CubeRoot gives 0 there, cheaply
    }
    constexpr Extended kGuessWidth = 0x1p-44L;
    const double s = std::cbrt(am);
    const Extended below = s * (1 - kGuessWidth);
    const Extended above = s * (1 + kGuessWidth);
    if (!(below * below * below < am && am < above * above * above)) {
        return false;
    }
    const Extended lambda = (m < 0 ? -Extended(s) : Extended(s)) - Extended(c.c2) / 3;
    const Extended delta = 0x1p-42L * (Extended(s) + std::fabs(lambda));
    const Extended xi = std::fabs(lambda) + delta;
    const Extended a2 = std::fabs(c.c2);
    const Extended a1 = std::fabs(c.c1);
    const Extended a0 = std::fabs(c.c0);
    const Extended slopeBound = (3 * xi * xi + 2 * a2 * xi + a1) * delta;
    const Extended sizeBound = ((xi + a2) * xi + a1) * xi + a0;
    return std::fabs(CubicValue(c, static_cast<double>(lambda))) >
           2 * slopeBound + 0x1p-45L * sizeBound;
}

void ChoosePencilMember(const Mat3& G, PencilMember& member) {
    const Mat3 g = G;
    PencilCubic cubic;
    double cofactors[5];
    PencilCubicAndCofactors(g, cubic, cofactors);
    // A root that would be formed only to be found crude is not formed; the reduced cubic that
    // tells it is the solver's own.
    const ReducedCubic reduced = ReduceCubic(cubic.c2, cubic.c1, cubic.c0);
    if (!SolverRootIsCertainlyCrude(cubic, reduced)) {
        double lambda;
        SolveReducedCubic(cubic.c2, reduced, lambda);
        // Out of the double range (a cubic that overflowed, a NaN root) there is nothing to refine,
        // and the caller refuses what comes out; a root to rounding is as good as a double can
        // be. Either way the member the solver names is used as it is.
        const bool finite = std::isfinite(cubic.c2) && std::isfinite(cubic.c1) &&
                            std::isfinite(cubic.c0) && std::isfinite(lambda);
        if (!finite || IsRootToRounding(cubic, lambda)) {
            member.G = g;
            member.lambda = lambda;
            return;
        }
    }

    // For an ellipse of size r on a geoid of size ag, G's elements in row and column 0 go like
    // r/ag and the others like (r/ag)², and the cubic's coefficients like |G|, |G|² and |G|³:
    // against the solver's absolute tolerance a small ellipse gives a crude root. Multiplied by the
    // power of two 2^s that brings its largest element into [1, 2), G changes by no rounding and
    // stays the same conic: the scaled pencil has the same singular members and the same lines, and
    // its cubic, the same cubic in 2^s·λ, has coefficients of the size the tolerance is meant for.
    // Its root is then polished against the matrix itself.
    double gmax = 0.0;
    for (double e : g.e) {
        if (std::fabs(e) > gmax) {
            gmax = std::fabs(e);
        }
    }
    int exponent;
    Mat3 scaledG;
    PencilCubic scaled;
    ReducedCubic scaledReduced{0, 0, 0};
    bool reducedScales = false;
    if (gmax >= std::numeric_limits<double>::min() && gmax <= std::numeric_limits<double>::max()) {
        // gmax = f·2^exponent with f in [0.5, 1), as frexp gives it, from its bits; the scale
        // 2^(1 − exponent) is a double, and each product by it is ldexp's.
        exponent = static_cast<int>((BitsOf(gmax) >> 52) & 0x7FF) - 1022;
        const int k = 1 - exponent;
        if (ScalePencil(g, cubic, cofactors, k, scaledG, scaled)) {
            scaledReduced = ScaledReducedCubic(reduced, k, reducedScales);
        }
    } else {
        std::frexp(gmax, &exponent);  // gmax = f·2^exponent with f in [0.5, 1)
        for (int n = 0; n < 9; ++n) {
            scaledG.e[n] = std::ldexp(g.e[n], 1 - exponent);
        }
        PencilCubicOf(scaledG, scaled);
    }
    if (!reducedScales) {
        scaledReduced = ReduceCubic(scaled.c2, scaled.c1, scaled.c0);
    }
    double root;
    SolveReducedCubic(scaled.c2, scaledReduced, root);
    // The polished root names the same member as the solver's, and it is split as it is: when it
    // fails the rank or the sign test there are no lines, as with a root to rounding. Every common
    // point of the two conics lies on every member, and a complex-conjugate pair has no real point
    // but its vertex, so the other roots' members could add none.
    member.G = scaledG;
    member.lambda = BracketedRoot(scaledG, scaled, root);
}

void IntersectWithGeoid(const SectionEllipse& E, double ag, double bg, ResultPoints& R) {
    const SectionEllipse ellipse = E;
    R = ResultPoints{};
    Mat3 G;
    RestrictedConic(ellipse, ag, bg, G);
    PencilMember member;
    ChoosePencilMember(G, member);
    SplitPencilMember(member.G, member.lambda, ellipse, R);
}

}  // namespace prunik::geometry
