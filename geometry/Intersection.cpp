// Section–geoid intersection through the pencil G + λ·C of the geoid's trace and the unit circle.
#include "geometry/Intersection.h"

#include <cmath>
#include <limits>

#include "geometry/Extended.h"
#include "geometry/Scalar.h"

namespace {

// The adjugate of H is taken for rank 1 or 0 when its largest element is at most this times the
// largest element of H: it then does not split into two distinct lines.
constexpr Extended kRankTestFactor = 1e-10L;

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

// λ³ + c2·λ² + c1·λ + c0 = det(λ·I + C·G).
struct PencilCubic {
    double c2, c1, c0;
};

double& At(Mat3& m, int i, int j) {
    return m.e[3 * i + j];
}

// Component n (0 = w, 1 = x, 2 = y, 3 = z) of a homogeneous vector.
double Component(const Vec4& v, int n) {
    switch (n) {
        case 0:
            return v.w;
        case 1:
            return v.x;
        case 2:
            return v.y;
        default:
            return v.z;
    }
}

// det(λ·I + C·G) with C = diag(−1, 1, 1): its roots make G + λ·C singular.
PencilCubic PencilCubicOf(Mat3 G) {
    Mat3 A;
    Adjugate3(G, A);
    PencilCubic c;
    c.c2 = (-Extended(At(G, 0, 0)) + At(G, 1, 1)) + At(G, 2, 2);
    c.c1 = (Extended(At(A, 0, 0)) - At(A, 1, 1)) - At(A, 2, 2);
    c.c0 = ((-Extended(At(G, 0, 0))) * At(A, 0, 0) - Extended(At(G, 0, 1)) * At(A, 0, 1)) -
           Extended(At(G, 0, 2)) * At(A, 0, 2);
    return c;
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

bool IsRootToRounding(const PencilCubic& c, double lambda) {
    return std::fabs(CubicValue(c, lambda)) <=
           kRootResidualFactor * kDoubleRoundoff * CubicTermSize(c, lambda);
}

// det(G + λ·C) and its derivative tr(adj(G + λ·C)·C), from the matrix rather than from the
// cubic's rounded coefficients: where the roots cluster (the ellipse nearly on the geoid's trace,
// G nearly a multiple of C) the coefficients' rounding moves them by about the cube root of a
// rounding, the matrix's by a rounding. The whole expansion is one formula in Extended.
Extended PencilDeterminant(const Mat3& G, double lambda, Extended& slope) {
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
    const double bound =
        1 + std::fmax(std::fabs(c.c2), std::fmax(std::fabs(c.c1), std::fabs(c.c0)));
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
                const double ulp =
                    std::nextafter(std::fabs(lambda), std::numeric_limits<double>::infinity()) -
                    std::fabs(lambda);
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

// Splits the member H = G + λ·C into its two lines and cuts them with the unit circle. Returns
// false, with R untouched, when H fails the rank test or the sign test.
bool SplitPencilMember(Mat3 G, double lambda, const SectionEllipse& ellipse, ResultPoints& R) {
    // The singular member of the pencil.
    Mat3 H = G;
    At(H, 0, 0) = Extended(At(G, 0, 0)) - lambda;
    At(H, 1, 1) = Extended(At(G, 1, 1)) + lambda;
    At(H, 2, 2) = Extended(At(G, 2, 2)) + lambda;

    // Rank test: a rank-2 H has a nonzero adjugate B = κ·v·vᵀ, v the vertex of the line pair.
    Mat3 B;
    Adjugate3(H, B);
    double hmax = 0.0;
    for (double h : H.e) {
        if (std::fabs(h) > hmax) {
            hmax = std::fabs(h);
        }
    }
    int rB;
    int cB;
    ArgMaxAbsMat3(B, rB, cB);
    const double bmax = std::fabs(At(B, rB, cB));
    if (bmax <= kRankTestFactor * hmax) {
        return false;
    }

    // The vertex: every row of B is a multiple of v; signed by column cB, the rows add up.
    double p[3];
    for (int j = 0; j < 3; ++j) {
        p[j] = (Extended(Sign(At(B, 0, cB))) * At(B, 0, j) +
                Extended(Sign(At(B, 1, cB))) * At(B, 1, j)) +
               Extended(Sign(At(B, 2, cB))) * At(B, 2, j);
    }

    // Sign test: trace B = κ·|v|²; κ ≥ 0 means a complex-conjugate pair of lines (or none).
    if ((Extended(At(B, 0, 0)) + At(B, 1, 1)) + At(B, 2, 2) >= 0) {
        return false;
    }

    // The vertex is off the line ξ_k = 0, so each line of the pair crosses it exactly once.
    int k;
    ArgMaxAbs3(p[0], p[1], p[2], k);
    int k1;
    int k2;
    OtherAxes(k, k1, k2);

    // On ξ_k = 0 the pair is h11·x² + 2·h12·x·y + h22·y² = 0.
    const double h11 = At(H, k1, k1);
    const double h12 = At(H, k1, k2);
    const double h22 = At(H, k2, k2);
    const double mu = (Extended(h11) + h22) / 4 + Extended(h12) / 2;  // the form at x = y = 1/2
    // The discriminant is −B[k][k], negative after the sign test in exact arithmetic; with a λ
    // that is only nearly a root it can round below 0, which is taken for a tangent pair.
    Extended discriminant = Extended(h12) * h12 - Extended(h11) * h22;
    if (discriminant < 0) {
        discriminant = 0;
    }
    const double rho = std::sqrt(discriminant);

    // Of the three proportional forms of each root, the one with the largest coefficient keeps
    // Z1 and Z2 away from the zero vector (cases 0 and 1 fail when h11 = h22 = 0).
    int m;
    ArgMaxAbs3(h11, h22, mu, m);
    double Z[2][3];
    Z[0][k] = 0.0;
    Z[1][k] = 0.0;
    if (m == 0) {
        Z[0][k1] = -Extended(h12) + rho;
        Z[0][k2] = h11;
        Z[1][k1] = -Extended(h12) - rho;
        Z[1][k2] = h11;
    } else if (m == 1) {
        Z[0][k1] = h22;
        Z[0][k2] = -Extended(h12) - rho;
        Z[1][k1] = h22;
        Z[1][k2] = -Extended(h12) + rho;
    } else {
        Z[0][k1] = (Extended(h22) - h12) + rho;
        Z[0][k2] = (Extended(h11) - h12) - rho;
        Z[1][k1] = (Extended(h22) - h12) - rho;
        Z[1][k2] = (Extended(h11) - h12) + rho;
    }

    for (int i = 0; i < 2; ++i) {
        // Line i joins the vertex and Z_i.
        ResultLine& line = R.line[i];
        const double* z = Z[i];
        line.coeffs[0] = Extended(p[1]) * z[2] - Extended(p[2]) * z[1];
        line.coeffs[1] = Extended(p[2]) * z[0] - Extended(p[0]) * z[2];
        line.coeffs[2] = Extended(p[0]) * z[1] - Extended(p[1]) * z[0];
    }
    R.linesFound = true;

    for (int i = 0; i < 2; ++i) {
        ResultLine& line = R.line[i];
        const double l0 = line.coeffs[0];
        const double l1 = line.coeffs[1];
        const double l2 = line.coeffs[2];
        const double nu = Extended(l1) * l1 + Extended(l2) * l2;
        const double l0Squared = Extended(l0) * l0;
        const double Delta = Extended(nu) - l0Squared;
        // ν = 0 leaves no direction for the line (ℓ1 = ℓ2 = 0): it is not valid, whatever Δ.
        // A Δ rounded just below 0 is not lifted to 0: at a tangency its sign is set by the
        // rounding of the inputs and of the line, far above that of Δ itself, so a touching point
        // is reported (as two equal points) or not, and no point off the geoid is ever made.
        if (Delta < 0 || nu == 0) {
            continue;
        }
        const double tau = std::sqrt(Extended(Delta));
        line.valid = true;
        // The foot of the perpendicular from the origin, ∓ τ/ν along the direction (ℓ2, −ℓ1).
        line.param[0][0] = ((-Extended(l0)) * l1 + Extended(l2) * tau) / nu;
        line.param[0][1] = ((-Extended(l0)) * l2 - Extended(l1) * tau) / nu;
        line.param[1][0] = ((-Extended(l0)) * l1 - Extended(l2) * tau) / nu;
        line.param[1][1] = ((-Extended(l0)) * l2 + Extended(l1) * tau) / nu;
        for (int j = 0; j < 2; ++j) {
            Vec4 inPlane;
            Combine(ellipse.V1, ellipse.V2, line.param[j][0], line.param[j][1], inPlane);
            Combine(ellipse.M, inPlane, 1.0, 1.0, line.point[j]);
        }
    }
    return true;
}

}  // namespace

void IntersectWithGeoid(const SectionEllipse& E, double ag, double bg, ResultPoints& R) {
    const SectionEllipse ellipse = E;
    R = ResultPoints{};

    // The geoid as a diagonal quadric over (w, x, y, z): X on it when Σ q[n]·X[n]² = 0.
    const double qa = 1 / (Extended(ag) * ag);
    const double qb = 1 / (Extended(bg) * bg);
    const double q[4] = {-1.0, qa, qa, qb};

    // The point of parameter ξ is ξ0·X0 + ξ1·X1 + ξ2·X2; G is the quadric in that basis.
    const Vec4* X[3] = {&ellipse.M, &ellipse.V1, &ellipse.V2};
    Mat3 G;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            At(G, i, j) = ((Extended(Component(*X[i], 0)) * Component(*X[j], 0)) * q[0] +
                           (Extended(Component(*X[i], 1)) * Component(*X[j], 1)) * q[1]) +
                          (Extended(Component(*X[i], 2)) * Component(*X[j], 2)) * q[2] +
                          (Extended(Component(*X[i], 3)) * Component(*X[j], 3)) * q[3];
        }
    }

    const PencilCubic cubic = PencilCubicOf(G);
    double lambda;
    SolveCubic(cubic.c2, cubic.c1, cubic.c0, lambda);
    // Out of the double range (a cubic that overflowed, a NaN root) there is nothing to refine, and
    // the caller refuses what comes out; a root to rounding is as good as a double can be. Either
    // way the member the solver names is used as it is.
    const bool finite = std::isfinite(cubic.c2) && std::isfinite(cubic.c1) &&
                        std::isfinite(cubic.c0) && std::isfinite(lambda);
    if (!finite || IsRootToRounding(cubic, lambda)) {
        SplitPencilMember(G, lambda, ellipse, R);
        return;
    }

    // For an ellipse of size r on a geoid of size ag, G's elements in row and column 0 go like
    // r/ag and the others like (r/ag)², and the cubic's coefficients like |G|, |G|² and |G|³:
    // against the solver's absolute tolerance a small ellipse gives a crude root. Multiplied by the
    // power of two 2^s that brings its largest element into [1, 2), G changes by no rounding and
    // stays the same conic: the scaled pencil has the same singular members and the same lines, and
    // its cubic, the same cubic in 2^s·λ, has coefficients of the size the tolerance is meant for.
    // Its root is then polished against the matrix itself.
    double gmax = 0.0;
    for (double g : G.e) {
        if (std::fabs(g) > gmax) {
            gmax = std::fabs(g);
        }
    }
    int exponent;
    std::frexp(gmax, &exponent);  // gmax = f·2^exponent with f in [0.5, 1)
    Mat3 scaledG;
    for (int n = 0; n < 9; ++n) {
        scaledG.e[n] = std::ldexp(G.e[n], 1 - exponent);
    }
    const PencilCubic scaled = PencilCubicOf(scaledG);
    double root;
    SolveCubic(scaled.c2, scaled.c1, scaled.c0, root);
    root = BracketedRoot(scaledG, scaled, root);
    // The polished root names the same member as the solver's, and it is split as it is: when it
    // fails the rank or the sign test there are no lines, as with a root to rounding. Every common
    // point of the two conics lies on every member, and a complex-conjugate pair has no real point
    // but its vertex, so the other roots' members could add none.
    SplitPencilMember(scaledG, root, ellipse, R);
}
