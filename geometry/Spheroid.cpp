// The spheroid's frame, with its minor semi-axis from exact squares.
#include "geometry/Spheroid.h"

#include <cmath>

#include "geometry/ExtendedPair.h"

namespace prunik::geometry {

namespace {

// Below this part of a², b² = a² − c² is summed exactly, not by pairs (see FormSpheroidFrame).
constexpr Extended kCloseSquares = 0x1p-60L;

}  // namespace

void FormSpheroidFrame(const Vec4& F1, const Vec4& F2, double a, SpheroidFrame& frame) {
    const double f1[3] = {F1.x, F1.y, F1.z};
    const double f2[3] = {F2.x, F2.y, F2.z};
    // Half the focal chord, each component exactly as hi + lo (halving is exact), and its square.
    ExtendedPair chord2{0, 0};
    Extended half[3], lo[3];
    ExtendedPair squares[3];
    for (int k = 0; k < 3; ++k) {
        const ExtendedPair d = TwoSum(f1[k], -Extended(f2[k]));
        half[k] = d.hi / 2;
        lo[k] = d.lo / 2;
        frame.S[k] = (Extended(f1[k]) + f2[k]) / 2;
        // (hi + lo)² = hi² + 2·hi·lo + lo²: lo is below a rounding of hi, so lo² is far below what
        // the pair keeps, and 2·hi·lo needs no more than one Extended.
        squares[k] = TwoProduct(half[k], half[k]);
        chord2 = Add(chord2, Add(squares[k], ExtendedPair{2 * half[k] * lo[k], 0}));
    }
    frame.a = a;
    frame.c = std::sqrt(Value(chord2));
    for (int k = 0; k < 3; ++k)
        frame.axis[k] = frame.c > 0 ? half[k] / frame.c : 0;
    frame.b2 = Value(Add(TwoProduct(a, a), Negated(chord2)));
    // The pair sum errs by about 2^-126 of a²: where b² lies below kCloseSquares of a², a exceeds c
    // by less than the chord's small parts may carry (a focus a rounding of the other's size off
    // the axis through the far one), and b² is summed exactly from every part of both squares.
    if (!(std::fabs(frame.b2) > kCloseSquares * (Extended(a) * a))) {
        const ExtendedPair aSquare = TwoProduct(a, a);
        Extended terms[20] = {aSquare.hi, aSquare.lo};
        for (int k = 0; k < 3; ++k) {
            const ExtendedPair cross = TwoProduct(2 * half[k], lo[k]);
            const ExtendedPair least = TwoProduct(lo[k], lo[k]);
            const Extended parts[6] = {squares[k].hi, squares[k].lo, cross.hi,
                                       cross.lo,      least.hi,      least.lo};
            for (int p = 0; p < 6; ++p)
                terms[2 + 6 * k + p] = -parts[p];
        }
        frame.b2 = ExactSum(terms);
    }
}

Extended HalfFocalDistance(const Vec4& F1, const Vec4& F2) {
    const Extended dx = Extended(F1.x) - F2.x, dy = Extended(F1.y) - F2.y,
                   dz = Extended(F1.z) - F2.z;
    return std::sqrt((dx * dx + dy * dy) + dz * dz) / 2;
}

}  // namespace prunik::geometry
