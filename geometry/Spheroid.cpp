// The spheroid's frame, with its minor semi-axis from exact squares.
#include "geometry/Spheroid.h"

#include <cmath>

#include "geometry/ExtendedPair.h"

namespace prunik::geometry {

void FormSpheroidFrame(const Vec4& F1, const Vec4& F2, double a, SpheroidFrame& frame) {
    const double f1[3] = {F1.x, F1.y, F1.z};
    const double f2[3] = {F2.x, F2.y, F2.z};
    // Half the focal chord, each component exactly as hi + lo (halving is exact), and its square.
    ExtendedPair chord2{0, 0};
    Extended half[3];
    for (int k = 0; k < 3; ++k) {
        const ExtendedPair d = TwoSum(f1[k], -Extended(f2[k]));
        half[k] = d.hi / 2;
        const Extended lo = d.lo / 2;
        frame.S[k] = (Extended(f1[k]) + f2[k]) / 2;
        // (hi + lo)² = hi² + 2·hi·lo + lo²: lo is below a rounding of hi, so lo² is far below what
        // the pair keeps, and 2·hi·lo needs no more than one Extended.
        const ExtendedPair square = TwoProduct(half[k], half[k]);
        chord2 = Add(chord2, Add(square, ExtendedPair{2 * half[k] * lo, 0}));
    }
    frame.a = a;
    frame.c = std::sqrt(Value(chord2));
    for (int k = 0; k < 3; ++k)
        frame.axis[k] = frame.c > 0 ? half[k] / frame.c : 0;
    frame.b2 = Value(Add(TwoProduct(a, a), Negated(chord2)));
}

Extended HalfFocalDistance(const Vec4& F1, const Vec4& F2) {
    const Extended dx = Extended(F1.x) - F2.x, dy = Extended(F1.y) - F2.y,
                   dz = Extended(F1.z) - F2.z;
    return std::sqrt((dx * dx + dy * dy) + dz * dz) / 2;
}

}  // namespace prunik::geometry
