// The pencil's conic, cubic and split as they were before their restructuring.
#include <cmath>

#include "elementary/Extended.h"
#include "geometry/Scalar.h"
#include "tests/geometry/previous/Previous.h"

namespace prunik::geometry::previous {

namespace {

// The adjugate of H is taken for rank 1 or 0 when its largest element is at most this times the
// largest element of H: it then does not split into two distinct lines.
constexpr Extended kRankTestFactor = 1e-10L;

double& At(Mat3& m, int i, int j) {
    return m.e[3 * i + j];
}
double At(const Mat3& m, int i, int j) {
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

}  // namespace

void PreviousRestrictedConic(const SectionEllipse& E, double ag, double bg, Mat3& G) {
    const SectionEllipse ellipse = E;

    // The geoid as a diagonal quadric over (w, x, y, z): X on it when Σ q[n]·X[n]² = 0.
    const double qa = 1 / (Extended(ag) * ag);
    const double qb = 1 / (Extended(bg) * bg);
    const double q[4] = {-1.0, qa, qa, qb};

    // The point of parameter ξ is ξ0·X0 + ξ1·X1 + ξ2·X2; G is the quadric in that basis.
    const Vec4* X[3] = {&ellipse.M, &ellipse.V1, &ellipse.V2};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            At(G, i, j) = ((Extended(Component(*X[i], 0)) * Component(*X[j], 0)) * q[0] +
                           (Extended(Component(*X[i], 1)) * Component(*X[j], 1)) * q[1]) +
                          (Extended(Component(*X[i], 2)) * Component(*X[j], 2)) * q[2] +
                          (Extended(Component(*X[i], 3)) * Component(*X[j], 3)) * q[3];
        }
    }
}

void PreviousPencilCubicOf(const Mat3& G, PencilCubic& c) {
    const Mat3 g = G;
    Mat3 A;
    PreviousAdjugate3(g, A);
    c.c2 = (-Extended(At(g, 0, 0)) + At(g, 1, 1)) + At(g, 2, 2);
    c.c1 = (Extended(At(A, 0, 0)) - At(A, 1, 1)) - At(A, 2, 2);
    c.c0 = ((-Extended(At(g, 0, 0))) * At(A, 0, 0) - Extended(At(g, 0, 1)) * At(A, 0, 1)) -
           Extended(At(g, 0, 2)) * At(A, 0, 2);
}

void PreviousMemberMatrix(const Mat3& G, double lambda, Mat3& H) {
    const Mat3 g = G;
    H = g;
    At(H, 0, 0) = Extended(At(g, 0, 0)) - lambda;
    At(H, 1, 1) = Extended(At(g, 1, 1)) + lambda;
    At(H, 2, 2) = Extended(At(g, 2, 2)) + lambda;
}

bool PreviousLinePairVertex(const Mat3& H, double p[3]) {
    // Rank test: a rank-2 H has a nonzero adjugate B = κ·v·vᵀ, v the vertex of the line pair.
    Mat3 B;
    PreviousAdjugate3(H, B);
    double hmax = 0.0;
    for (double h : H.e) {
        if (std::fabs(h) > hmax) {
            hmax = std::fabs(h);
        }
    }
    int rB;
    int cB;
    PreviousArgMaxAbsMat3(B, rB, cB);
    const double bmax = std::fabs(At(B, rB, cB));
    if (bmax <= kRankTestFactor * hmax) {
        return false;
    }

    // The vertex: every row of B is a multiple of v; signed by column cB, the rows add up.
    double vertex[3];
    for (int j = 0; j < 3; ++j) {
        vertex[j] = (Extended(PreviousSign(At(B, 0, cB))) * At(B, 0, j) +
                     Extended(PreviousSign(At(B, 1, cB))) * At(B, 1, j)) +
                    Extended(PreviousSign(At(B, 2, cB))) * At(B, 2, j);
    }

    // Sign test: trace B = κ·|v|²; κ ≥ 0 means a complex-conjugate pair of lines (or none).
    if ((Extended(At(B, 0, 0)) + At(B, 1, 1)) + At(B, 2, 2) >= 0) {
        return false;
    }
    for (int j = 0; j < 3; ++j) {
        p[j] = vertex[j];
    }
    return true;
}

void PreviousSplitLinePair(const Mat3& H, const double p[3], double coeffs[2][3]) {
    const double v[3] = {p[0], p[1], p[2]};

    // The vertex is off the line ξ_k = 0, so each line of the pair crosses it exactly once.
    int k;
    PreviousArgMaxAbs3(v[0], v[1], v[2], k);
    int k1;
    int k2;
    PreviousOtherAxes(k, k1, k2);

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
    PreviousArgMaxAbs3(h11, h22, mu, m);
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
        const double* z = Z[i];
        coeffs[i][0] = Extended(v[1]) * z[2] - Extended(v[2]) * z[1];
        coeffs[i][1] = Extended(v[2]) * z[0] - Extended(v[0]) * z[2];
        coeffs[i][2] = Extended(v[0]) * z[1] - Extended(v[1]) * z[0];
    }
}

void PreviousCrossUnitCircle(const SectionEllipse& E, ResultLine& line) {
    const SectionEllipse ellipse = E;
    const double l0 = line.coeffs[0];
    const double l1 = line.coeffs[1];
    const double l2 = line.coeffs[2];
    line.valid = false;
    const double nu = Extended(l1) * l1 + Extended(l2) * l2;
    const double l0Squared = Extended(l0) * l0;
    const double Delta = Extended(nu) - l0Squared;
    // ν = 0 leaves no direction for the line (ℓ1 = ℓ2 = 0): it is not valid, whatever Δ.
    // A Δ rounded just below 0 is not lifted to 0: at a tangency its sign is set by the
    // rounding of the inputs and of the line, far above that of Δ itself, so a touching point
    // is reported (as two equal points) or not, and no point off the geoid is ever made.
    if (Delta < 0 || nu == 0) {
        return;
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

bool PreviousSplitPencilMember(const Mat3& G, double lambda, const SectionEllipse& E,
                               ResultPoints& R) {
    Mat3 H;
    PreviousMemberMatrix(G, lambda, H);
    double p[3];
    if (!PreviousLinePairVertex(H, p)) {
        return false;
    }
    double coeffs[2][3];
    PreviousSplitLinePair(H, p, coeffs);
    for (int i = 0; i < 2; ++i) {
        for (int n = 0; n < 3; ++n) {
            R.line[i].coeffs[n] = coeffs[i][n];
        }
    }
    R.linesFound = true;
    for (ResultLine& line : R.line) {
        PreviousCrossUnitCircle(E, line);
    }
    return true;
}

}  // namespace prunik::geometry::previous
