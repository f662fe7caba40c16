// Homogeneous 4-vectors (w, x, y, z; w = 1 a point, w = 0 a direction) and 3x3 matrices of doubles.
// Accuracy contract: each component or scalar result is evaluated in Extended and rounded to double
// once, when stored; Norm3 and Distance3 also store the intermediates named below.
// Every output argument may be the same object as an input: inputs are read into locals first.
// The small operations are defined here, inline, since the geometry calls them in its inner steps.
#pragma once

#include <cmath>

#include "elementary/Extended.h"

namespace prunik::geometry {

// Written with its members named, Vec4{.w = 1, .x = …, .y = …, .z = …}, since w comes first.
struct Vec4 {
    double w, x, y, z;
};

// Row-major: element (i, j), row i and column j in 0..2, is e[3 * i + j].
struct Mat3 {
    double e[9];
};

// R = s·A + t·B in all four components, w included: a point minus a point is a direction.
inline void Combine(const Vec4& A, const Vec4& B, double s, double t, Vec4& R) {
    const Vec4 a = A;
    const Vec4 b = B;
    R.w = Extended(s) * a.w + Extended(t) * b.w;
    R.x = Extended(s) * a.x + Extended(t) * b.x;
    R.y = Extended(s) * a.y + Extended(t) * b.y;
    R.z = Extended(s) * a.z + Extended(t) * b.z;
}
// d = (A.x·B.x + A.y·B.y) + A.z·B.z; w is ignored.
inline void Dot3(const Vec4& A, const Vec4& B, double& d) {
    d = (Extended(A.x) * B.x + Extended(A.y) * B.y) + Extended(A.z) * B.z;
}
// n = √(Dot3(V, V)), the squared length stored as a double first; w is ignored.
inline void Norm3(const Vec4& V, double& n) {
    double squared;
    Dot3(V, V, squared);
    n = std::sqrt(Extended(squared));
}
// x, y, z divided by their length, w set to 0. Needs x, y, z not all zero.
inline void Normalize3(Vec4& V) {
    const double L = std::sqrt((Extended(V.x) * V.x + Extended(V.y) * V.y) + Extended(V.z) * V.z);
    V.w = 0.0;
    V.x = Extended(V.x) / L;
    V.y = Extended(V.y) / L;
    V.z = Extended(V.z) / L;
}
// R = A × B (right-handed) over x, y, z; R.w = 0.
inline void Cross3(const Vec4& A, const Vec4& B, Vec4& R) {
    const Vec4 a = A;
    const Vec4 b = B;
    R.w = 0.0;
    R.x = Extended(a.y) * b.z - Extended(a.z) * b.y;
    R.y = Extended(a.z) * b.x - Extended(a.x) * b.z;
    R.z = Extended(a.x) * b.y - Extended(a.y) * b.x;
}
// d = |A − B| over x, y, z, each difference stored as a double first; w is ignored.
inline void Distance3(const Vec4& A, const Vec4& B, double& d) {
    const double dx = Extended(A.x) - B.x;
    const double dy = Extended(A.y) - B.y;
    const double dz = Extended(A.z) - B.z;
    d = std::sqrt((Extended(dx) * dx + Extended(dy) * dy) + Extended(dz) * dz);
}
// The unit vector of V's x, y, z (w = 0) for a V of any nonzero length, however small or large:
// Normalize3 of V scaled by the power of two that brings its largest component to [1/2, 1), which
// changes no rounding, so no square leaves the double range. A zero V gives a zero vector.
void UnitVector(const Vec4& V, Vec4& R);

// The dot product and the length over x, y, z, not rounded: for a formula that goes on with them.
inline Extended ExtendedDot3(const Vec4& A, const Vec4& B) {
    return (Extended(A.x) * B.x + Extended(A.y) * B.y) + Extended(A.z) * B.z;
}
inline Extended ExtendedNorm3(const Vec4& V) {
    return std::sqrt(ExtendedDot3(V, V));
}

// R = adj(M), the transposed cofactor matrix: M·R = R·M = det(M)·I. Element (j, i) of R is the
// signed cofactor of (i, j) in its cyclic index form, m(i+1, j+1)·m(i+2, j+2) − m(i+2, j+1)·
// m(i+1, j+2) with indices taken mod 3, which needs no sign factor; written out element by element.
inline void Adjugate3(const Mat3& M, Mat3& R) {
    // M is copied first, so R may be M itself.
    const Mat3 m = M;
    const double* e = m.e;
    R.e[0] = Extended(e[4]) * e[8] - Extended(e[7]) * e[5];  // i = 0, j = 0
    R.e[1] = Extended(e[7]) * e[2] - Extended(e[1]) * e[8];  // i = 1, j = 0
    R.e[2] = Extended(e[1]) * e[5] - Extended(e[4]) * e[2];  // i = 2, j = 0
    R.e[3] = Extended(e[5]) * e[6] - Extended(e[8]) * e[3];  // i = 0, j = 1
    R.e[4] = Extended(e[8]) * e[0] - Extended(e[2]) * e[6];  // i = 1, j = 1
    R.e[5] = Extended(e[2]) * e[3] - Extended(e[5]) * e[0];  // i = 2, j = 1
    R.e[6] = Extended(e[3]) * e[7] - Extended(e[6]) * e[4];  // i = 0, j = 2
    R.e[7] = Extended(e[6]) * e[1] - Extended(e[0]) * e[7];  // i = 1, j = 2
    R.e[8] = Extended(e[0]) * e[4] - Extended(e[3]) * e[1];  // i = 2, j = 2
}
// k = index of the first of a0, a1, a2 with the largest absolute value (lowest index on ties).
inline void ArgMaxAbs3(double a0, double a1, double a2, int& k) {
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
// (row, col) of the first element of M with the largest absolute value, in row-major order.
inline void ArgMaxAbsMat3(const Mat3& M, int& row, int& col) {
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
// j = (i + 1) mod 3, k = (i + 2) mod 3, for i in 0..2.
inline void OtherAxes(int i, int& j, int& k) {
    j = i == 2 ? 0 : i + 1;
    k = i == 0 ? 2 : i - 1;
}

}  // namespace prunik::geometry
