// Homogeneous 4-vectors and 3x3 matrices: each result is formed in Extended, rounded once.
#include "geometry/VectorMath.h"

#include <cmath>

#include "geometry/Extended.h"

void Combine(const Vec4& A, const Vec4& B, double s, double t, Vec4& R) {
    const Vec4 a = A;
    const Vec4 b = B;
    R.w = Extended(s) * a.w + Extended(t) * b.w;
    R.x = Extended(s) * a.x + Extended(t) * b.x;
    R.y = Extended(s) * a.y + Extended(t) * b.y;
    R.z = Extended(s) * a.z + Extended(t) * b.z;
}

void Dot3(const Vec4& A, const Vec4& B, double& d) {
    d = (Extended(A.x) * B.x + Extended(A.y) * B.y) + Extended(A.z) * B.z;
}

void Norm3(const Vec4& V, double& n) {
    double squared;
    Dot3(V, V, squared);
    n = std::sqrt(Extended(squared));
}

void Normalize3(Vec4& V) {
    const double L = std::sqrt((Extended(V.x) * V.x + Extended(V.y) * V.y) + Extended(V.z) * V.z);
    V.w = 0.0;
    V.x = Extended(V.x) / L;
    V.y = Extended(V.y) / L;
    V.z = Extended(V.z) / L;
}

void Cross3(const Vec4& A, const Vec4& B, Vec4& R) {
    const Vec4 a = A;
    const Vec4 b = B;
    R.w = 0.0;
    R.x = Extended(a.y) * b.z - Extended(a.z) * b.y;
    R.y = Extended(a.z) * b.x - Extended(a.x) * b.z;
    R.z = Extended(a.x) * b.y - Extended(a.y) * b.x;
}

void Distance3(const Vec4& A, const Vec4& B, double& d) {
    const double dx = Extended(A.x) - B.x;
    const double dy = Extended(A.y) - B.y;
    const double dz = Extended(A.z) - B.z;
    d = std::sqrt((Extended(dx) * dx + Extended(dy) * dy) + Extended(dz) * dz);
}

void UnitVector(const Vec4& V, Vec4& R) {
    const double largest = std::fmax(std::fabs(V.x), std::fmax(std::fabs(V.y), std::fabs(V.z)));
    if (!(largest > 0)) {
        R = Vec4{0, 0, 0, 0};
        return;
    }
    // Normalize3 of the scaled vector: for a V whose squares stay normal doubles, the bits of
    // Normalize3(V) itself.
    int exponent;
    std::frexp(largest, &exponent);
    R = Vec4{0, std::ldexp(V.x, -exponent), std::ldexp(V.y, -exponent), std::ldexp(V.z, -exponent)};
    Normalize3(R);
}

Extended ExtendedDot3(const Vec4& A, const Vec4& B) {
    return (Extended(A.x) * B.x + Extended(A.y) * B.y) + Extended(A.z) * B.z;
}

Extended ExtendedNorm3(const Vec4& V) {
    return std::sqrt(ExtendedDot3(V, V));
}

void Adjugate3(const Mat3& M, Mat3& R) {
    // M is copied first, so R may be M itself.
    const Mat3 m = M;
    auto at = [&m](int i, int j) { return m.e[3 * (i % 3) + (j % 3)]; };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The cyclic index form gives the signed cofactor of (i, j) without a sign factor;
            // storing it at (j, i) transposes the cofactor matrix into the adjugate.
            R.e[3 * j + i] = Extended(at(i + 1, j + 1)) * at(i + 2, j + 2) -
                             Extended(at(i + 2, j + 1)) * at(i + 1, j + 2);
        }
    }
}

void ArgMaxAbs3(double a0, double a1, double a2, int& k) {
    // Strict comparisons: on equal magnitudes the lower index wins.
    int best = 0;
    double m = std::fabs(a0);
    if (std::fabs(a1) > m) {
        best = 1;
        m = std::fabs(a1);
    }
    if (std::fabs(a2) > m) {
        best = 2;
    }
    k = best;
}

void ArgMaxAbsMat3(const Mat3& M, int& row, int& col) {
    int c[3];
    for (int i = 0; i < 3; ++i) {
        ArgMaxAbs3(M.e[3 * i + 0], M.e[3 * i + 1], M.e[3 * i + 2], c[i]);
    }
    // Both stages keep the lower index on ties: the first largest element in row-major order.
    int r;
    ArgMaxAbs3(M.e[0 + c[0]], M.e[3 + c[1]], M.e[6 + c[2]], r);
    row = r;
    col = c[r];
}

void OtherAxes(int i, int& j, int& k) {
    const int first = (i + 1) % 3;
    const int second = (i + 2) % 3;
    j = first;
    k = second;
}
