// Homogeneous 4-vectors and 3x3 matrices: each result is formed in Extended, rounded once.
#include "geometry/VectorMath.h"

#include <cmath>

#include "elementary/Extended.h"

namespace prunik::geometry {

void UnitVector(const Vec4& V, Vec4& R) {
    const double largest = std::fmax(std::fabs(V.x), std::fmax(std::fabs(V.y), std::fabs(V.z)));
    if (!(largest > 0)) {
        R = Vec4{.w = 0, .x = 0, .y = 0, .z = 0};
        return;
    }
    // Normalize3 of the scaled vector: for a V whose squares stay normal doubles, the bits of
    // Normalize3(V) itself.
    int exponent;
    std::frexp(largest, &exponent);
    R = Vec4{.w = 0,
             .x = std::ldexp(V.x, -exponent),
             .y = std::ldexp(V.y, -exponent),
             .z = std::ldexp(V.z, -exponent)};
    Normalize3(R);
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

}  // namespace prunik::geometry
