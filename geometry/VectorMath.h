// Homogeneous 4-vectors (w, x, y, z; w = 1 a point, w = 0 a direction) and 3x3 matrices of doubles.
// Accuracy contract: each component or scalar result is evaluated in Extended and rounded to double
// once, when stored; Norm3 and Distance3 also store the intermediates named below.
// Every output argument may be the same object as an input: inputs are read into locals first.
#pragma once

#include "geometry/Extended.h"

struct Vec4 {
    double w, x, y, z;
};

// Row-major: element (i, j), row i and column j in 0..2, is e[3 * i + j].
struct Mat3 {
    double e[9];
};

// R = s·A + t·B in all four components, w included: a point minus a point is a direction.
void Combine(const Vec4& A, const Vec4& B, double s, double t, Vec4& R);
// d = (A.x·B.x + A.y·B.y) + A.z·B.z; w is ignored.
void Dot3(const Vec4& A, const Vec4& B, double& d);
// n = √(Dot3(V, V)), the squared length stored as a double first; w is ignored.
void Norm3(const Vec4& V, double& n);
// x, y, z divided by their length, w set to 0. Needs x, y, z not all zero.
void Normalize3(Vec4& V);
// R = A × B (right-handed) over x, y, z; R.w = 0.
void Cross3(const Vec4& A, const Vec4& B, Vec4& R);
// d = |A − B| over x, y, z, each difference stored as a double first; w is ignored.
void Distance3(const Vec4& A, const Vec4& B, double& d);
// The unit vector of V's x, y, z (w = 0) for a V of any nonzero length, however small or large:
// Normalize3 of V scaled by the power of two that brings its largest component to [1/2, 1), which
// changes no rounding, so no square leaves the double range. A zero V gives a zero vector.
void UnitVector(const Vec4& V, Vec4& R);

// The dot product and the length over x, y, z, not rounded: for a formula that goes on with them.
Extended ExtendedDot3(const Vec4& A, const Vec4& B);
Extended ExtendedNorm3(const Vec4& V);

// R = adj(M), the transposed cofactor matrix: M·R = R·M = det(M)·I.
void Adjugate3(const Mat3& M, Mat3& R);
// k = index of the first of a0, a1, a2 with the largest absolute value (lowest index on ties).
void ArgMaxAbs3(double a0, double a1, double a2, int& k);
// (row, col) of the first element of M with the largest absolute value, in row-major order.
void ArgMaxAbsMat3(const Mat3& M, int& row, int& col);
// j = (i + 1) mod 3, k = (i + 2) mod 3, for i in 0..2.
void OtherAxes(int i, int& j, int& k);
