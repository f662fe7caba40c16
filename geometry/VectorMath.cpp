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

}  // namespace prunik::geometry
