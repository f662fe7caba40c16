// The unrefined section–geoid intersection, the tests' reference, and the test of whether its root
// is one to rounding.
#include "tests/geometry/UnrefinedIntersection.h"

#include <cmath>
#include <limits>

#include "elementary/Extended.h"
#include "geometry/Scalar.h"

namespace prunik::geometry {

using namespace prunik;
using namespace prunik::geometry;

// Each step reads what the one before left in P: the ellipse's conic G gives the cubic's
// coefficients, and these give λ.
void UnrefinedPencil(const SectionEllipse& E, double ag, double bg, UnrefinedPencilCubic& P) {
    RestrictedConic(E, ag, bg, P.G);
    PencilCubicOf(P.G, P.cubic);
    SolveCubic(P.cubic.c2, P.cubic.c1, P.cubic.c0, P.lambda);
}

void UnrefinedIntersectWithGeoid(const SectionEllipse& E, double ag, double bg, ResultPoints& R) {
    // Copied before R is cleared, so no write to R can alter the ellipse used below.
    const SectionEllipse ellipse = E;
    R = ResultPoints{};
    UnrefinedPencilCubic pencil;
    UnrefinedPencil(ellipse, ag, bg, pencil);
    SplitPencilMember(pencil.G, pencil.lambda, ellipse, R);
}

bool IsWithinTwoUlpsOfARoot(const UnrefinedPencilCubic& P) {
    const Extended c2 = P.cubic.c2;
    const Extended c1 = P.cubic.c1;
    const Extended c0 = P.cubic.c0;
    Extended x = P.lambda;
    for (int n = 0; n < 50; ++n) {
        const Extended value = ((x + c2) * x + c1) * x + c0;
        const Extended slope = (3 * x + 2 * c2) * x + c1;
        // A zero value means x is a root; a zero slope would make the Newton step divide by zero.
        if (value == 0 || slope == 0) {
            break;
        }
        x -= value / slope;
    }
    const Extended m = std::fabs(x);
    const Extended terms = ((m + std::fabs(c2)) * m + std::fabs(c1)) * m + std::fabs(c0);
    // The terms' magnitudes are summed because they can cancel at a root. Negated so that a NaN
    // fails.
    if (!(std::fabs(((x + c2) * x + c1) * x + c0) <= 0x1p-60L * terms)) {
        return false;
    }
    // The gap to the next double away from zero: for |λ| = 1 it is 2^-52, so x may differ by
    // 2^-51.
    const double ulp =
        std::nextafter(std::fabs(P.lambda), std::numeric_limits<double>::infinity()) -
        std::fabs(P.lambda);
    return std::fabs(x - P.lambda) <= 2 * Extended(ulp);
}

}  // namespace prunik::geometry
