// The geoid's conic in the ellipse's parameter plane, its pencil cubic, and the split of a member.
#include "geometry/PencilSplit.h"

#include <cmath>
#include <cstdint>

#include "elementary/Extended.h"
#include "geometry/Scalar.h"

namespace prunik::geometry {

namespace {

// The adjugate of H is taken for rank 1 or 0 when its largest element is at most this times the
// largest element of H: it then does not split into two distinct lines.
constexpr Extended kRankTestFactor = 1e-10L;

// x·2^k rounded once, as ldexp gives it, for −1074 <= k <= 1023, where 2^k is a double: the
// product by an exact power of two is correctly rounded too.
double ScaleByPowerOfTwo(double x, int k) {
    constexpr int kMinNormalExponent = -1022;
    const double power = k >= kMinNormalExponent
                             ? DoubleOfBits(static_cast<std::uint64_t>(k + 1023) << 52)
                             : DoubleOfBits(std::uint64_t(1) << (k + 1074));
    return x * power;
}

double& At(Mat3& m, int i, int j) {
    return m.e[3 * i + j];
}
double At(const Mat3& m, int i, int j) {
    return m.e[3 * i + j];
}

}  // namespace

// The margin of a binade at either end keeps both x and x·2^k a rounding away from the subnormals
// and from ∞.
bool ScalesWithin(double x, int k) {
    const int biased = static_cast<int>((BitsOf(x) >> 52) & 0x7FF);
    return biased >= 2 && biased <= 2045 && biased + k >= 2 && biased + k <= 2045;
}
double ScaledWithin(double x, int k) {
    return DoubleOfBits(BitsOf(x) +
                        (static_cast<std::uint64_t>(static_cast<std::int64_t>(k)) << 52));
}

void RestrictedConic(const SectionEllipse& E, double ag, double bg, Mat3& G) {
    const SectionEllipse ellipse = E;

    // The geoid as a diagonal quadric over (w, x, y, z): X on it when Σ q[n]·X[n]² = 0.
    const double qa = 1 / (Extended(ag) * ag);
    const double qb = 1 / (Extended(bg) * bg);
    const double q[4] = {-1.0, qa, qa, qb};

    // The point of parameter ξ is ξ0·X0 + ξ1·X1 + ξ2·X2; G is the quadric in that basis. Each
    // product of two components is the same in either order, so G is symmetric to the bit and each
    // element off the diagonal is formed once.
    const double X[3][4] = {{ellipse.M.w, ellipse.M.x, ellipse.M.y, ellipse.M.z},
                            {ellipse.V1.w, ellipse.V1.x, ellipse.V1.y, ellipse.V1.z},
                            {ellipse.V2.w, ellipse.V2.x, ellipse.V2.y, ellipse.V2.z}};
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            const double element =
                ((Extended(X[i][0]) * X[j][0]) * q[0] + (Extended(X[i][1]) * X[j][1]) * q[1]) +
                (Extended(X[i][2]) * X[j][2]) * q[2] + (Extended(X[i][3]) * X[j][3]) * q[3];
            At(G, i, j) = element;
            At(G, j, i) = element;
        }
    }
}

void PencilCubicAndCofactors(const Mat3& G, PencilCubic& c, double cofactors[5]) {
    const Mat3 g = G;
    // The elements of adj(G) that the coefficients use, each as Adjugate3 forms it.
    const double* e = g.e;
    const double a00 = Extended(e[4]) * e[8] - Extended(e[7]) * e[5];
    const double a11 = Extended(e[8]) * e[0] - Extended(e[2]) * e[6];
    const double a22 = Extended(e[0]) * e[4] - Extended(e[3]) * e[1];
    const double a01 = Extended(e[7]) * e[2] - Extended(e[1]) * e[8];
    const double a02 = Extended(e[1]) * e[5] - Extended(e[4]) * e[2];
    c.c2 = (-Extended(e[0]) + e[4]) + e[8];
    c.c1 = (Extended(a00) - a11) - a22;
    c.c0 = ((-Extended(e[0])) * a00 - Extended(e[1]) * a01) - Extended(e[2]) * a02;
    cofactors[0] = a00;
    cofactors[1] = a11;
    cofactors[2] = a22;
    cofactors[3] = a01;
    cofactors[4] = a02;
}

void PencilCubicOf(const Mat3& G, PencilCubic& c) {
    double cofactors[5];
    PencilCubicAndCofactors(G, c, cofactors);
}

// PencilCubicOf rounds to double eight values of G·2^k, the five cofactors and the three
// coefficients, each from Extended sums of Extended products of the values before it. Each Extended
// step scales with its operands (no product or sum of these doubles comes near the ends of the
// Extended range), and a rounding to double scales with its result where the unscaled and the
// scaled value are both normal doubles. So where G·2^k is G times 2^k exactly (always when k >= 0;
// scaled down, an element that falls below the normals may round) and each of the eight values of
// G and its scaled value (2^k, 2^2k or 2^3k times it) is a normal double, the cubic of G·2^k is
// c2·2^k, c1·2^2k and c0·2^3k to the bit. A zero among them may be an underflow: then, as
// wherever a value lies near the subnormals, the cubic is formed from G·2^k.
bool ScalePencil(const Mat3& G, const PencilCubic& c, const double cofactors[5], int k,
                 Mat3& scaledG, PencilCubic& scaled) {
    const Mat3 g = G;
    const PencilCubic cubic = c;
    bool exact = true;
    for (int n = 0; n < 9; ++n) {
        scaledG.e[n] = ScaleByPowerOfTwo(g.e[n], k);
        exact = exact && (k >= 0 || g.e[n] == 0 || ScalesWithin(g.e[n], k));
    }
    for (int n = 0; n < 5; ++n)
        exact = exact && ScalesWithin(cofactors[n], 2 * k);
    if (exact && ScalesWithin(cubic.c2, k) && ScalesWithin(cubic.c1, 2 * k) &&
        ScalesWithin(cubic.c0, 3 * k)) {
        scaled.c2 = ScaledWithin(cubic.c2, k);
        scaled.c1 = ScaledWithin(cubic.c1, 2 * k);
        scaled.c0 = ScaledWithin(cubic.c0, 3 * k);
        return true;
    }
    PencilCubicOf(scaledG, scaled);
    return false;
}

// Each Extended step of ReduceCubic scales with its operands (no value of these doubles, times
// these powers of two, nears the ends of the Extended range), and so does each rounding to double
// between two normal doubles: where h, p and q and their scaled values are normal doubles, these
// are the bits that ReduceCubic gives for the scaled cubic.
ReducedCubic ScaledReducedCubic(const ReducedCubic& r, int k, bool& scales) {
    scales = ScalesWithin(r.h, k) && ScalesWithin(r.p, 2 * k) && ScalesWithin(r.q, 3 * k);
    if (!scales) {
        return r;
    }
    return {ScaledWithin(r.h, k), ScaledWithin(r.p, 2 * k), ScaledWithin(r.q, 3 * k)};
}

void MemberMatrix(const Mat3& G, double lambda, Mat3& H) {
    const Mat3 g = G;
    H = g;
    At(H, 0, 0) = Extended(At(g, 0, 0)) - lambda;
    At(H, 1, 1) = Extended(At(g, 1, 1)) + lambda;
    At(H, 2, 2) = Extended(At(g, 2, 2)) + lambda;
}

namespace {

// Sign(x) (Scalar.h) as an Extended, read from a table by its index rather than converted from an
// int, and without a branch on the sign.
Extended SignOf(double x) {
    static constexpr Extended kSigns[3] = {-1, 0, 1};
    return kSigns[(x > 0.0) - (x < 0.0) + 1];
}

// Whether M is symmetric to the bit. Its adjugate is then symmetric to the bit too: the element
// (j, i) and the element (i, j) are the same two products of the same doubles, each product the
// same in either order, and the same difference of them.
bool BitSymmetric(const Mat3& M) {
    return BitsOf(M.e[1]) == BitsOf(M.e[3]) && BitsOf(M.e[2]) == BitsOf(M.e[6]) &&
           BitsOf(M.e[5]) == BitsOf(M.e[7]);
}

// Adjugate3 of a bit-symmetric M: the six elements on and above the diagonal, as Adjugate3 forms
// them, and their mirrors.
void SymmetricAdjugate3(const Mat3& M, Mat3& R) {
    const Mat3 m = M;
    const double* e = m.e;
    R.e[0] = Extended(e[4]) * e[8] - Extended(e[7]) * e[5];
    R.e[1] = Extended(e[7]) * e[2] - Extended(e[1]) * e[8];
    R.e[2] = Extended(e[1]) * e[5] - Extended(e[4]) * e[2];
    R.e[4] = Extended(e[8]) * e[0] - Extended(e[2]) * e[6];
    R.e[5] = Extended(e[2]) * e[3] - Extended(e[5]) * e[0];
    R.e[8] = Extended(e[0]) * e[4] - Extended(e[3]) * e[1];
    R.e[3] = R.e[1];
    R.e[6] = R.e[2];
    R.e[7] = R.e[5];
}

}  // namespace

bool LinePairVertex(const Mat3& H, double p[3]) {
    // Rank test: a rank-2 H has a nonzero adjugate B = κ·v·vᵀ, v the vertex of the line pair.
    Mat3 B;
    if (BitSymmetric(H)) {
        SymmetricAdjugate3(H, B);
    } else {
        Adjugate3(H, B);
    }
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

    // The vertex: every row of B is a multiple of v; signed by column cB, the rows add up. Each
    // sign is Sign's, as an Extended −1, 0 or 1, formed once for its row.
    const Extended sign[3] = {SignOf(At(B, 0, cB)), SignOf(At(B, 1, cB)), SignOf(At(B, 2, cB))};
    double vertex[3];
    for (int j = 0; j < 3; ++j) {
        vertex[j] = (sign[0] * At(B, 0, j) + sign[1] * At(B, 1, j)) + sign[2] * At(B, 2, j);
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

void SplitLinePair(const Mat3& H, const double p[3], double coeffs[2][3]) {
    const double v[3] = {p[0], p[1], p[2]};

    // The vertex is off the line ξ_k = 0, so each line of the pair crosses it exactly once.
    int k;
    ArgMaxAbs3(v[0], v[1], v[2], k);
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
        const double* z = Z[i];
        coeffs[i][0] = Extended(v[1]) * z[2] - Extended(v[2]) * z[1];
        coeffs[i][1] = Extended(v[2]) * z[0] - Extended(v[0]) * z[2];
        coeffs[i][2] = Extended(v[0]) * z[1] - Extended(v[1]) * z[0];
    }
}

void CrossUnitCircle(const SectionEllipse& E, ResultLine& line) {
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

bool SplitPencilMember(const Mat3& G, double lambda, const SectionEllipse& E, ResultPoints& R) {
    Mat3 H;
    MemberMatrix(G, lambda, H);
    double p[3];
    if (!LinePairVertex(H, p)) {
        return false;
    }
    double coeffs[2][3];
    SplitLinePair(H, p, coeffs);
    for (int i = 0; i < 2; ++i) {
        for (int n = 0; n < 3; ++n) {
            R.line[i].coeffs[n] = coeffs[i][n];
        }
    }
    R.linesFound = true;
    for (ResultLine& line : R.line) {
        CrossUnitCircle(E, line);
    }
    return true;
}

}  // namespace prunik::geometry
