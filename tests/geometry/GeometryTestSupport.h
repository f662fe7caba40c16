// Small helpers shared by the geometry tests: building points and directions, comparing vectors and
// the members of the pencil that two intersections split.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry/Intersection.h"
#include "geometry/PencilSplit.h"
#include "geometry/VectorMath.h"
#include "tests/geometry/UnrefinedIntersection.h"

namespace prunik::geometry {

inline Vec4 Point(double x, double y, double z) {
    return Vec4{.w = 1.0, .x = x, .y = y, .z = z};
}
inline Vec4 Direction(double x, double y, double z) {
    return Vec4{.w = 0.0, .x = x, .y = y, .z = z};
}

// Component-wise closeness in all four components, w included, with an absolute tolerance.
inline testing::AssertionResult Vec4Near(const Vec4& actual, const Vec4& expected, double tol) {
    const double a[4] = {actual.w, actual.x, actual.y, actual.z};
    const double e[4] = {expected.w, expected.x, expected.y, expected.z};
    for (int n = 0; n < 4; ++n) {
        if (!(std::fabs(a[n] - e[n]) <= tol)) {
            return testing::AssertionFailure()
                   << "(" << actual.w << ", " << actual.x << ", " << actual.y << ", " << actual.z
                   << ") differs from (" << expected.w << ", " << expected.x << ", " << expected.y
                   << ", " << expected.z << ") in component " << n << " by more than " << tol;
        }
    }
    return testing::AssertionSuccess();
}

// Exact equality of all four components (0 and −0 compare equal).
inline testing::AssertionResult Vec4Equal(const Vec4& actual, const Vec4& expected) {
    return Vec4Near(actual, expected, 0.0);
}

// Equality of two doubles bit for bit (0 and −0 differ).
inline bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether IntersectWithGeoid splits the very member that the unrefined algorithm splits: the same
// conic and the same λ, bit for bit. Both split it with the same steps, so their results then agree
// bit for bit too.
inline testing::AssertionResult ChoosesTheUnrefinedMember(const UnrefinedPencilCubic& P) {
    PencilMember member;
    ChoosePencilMember(P.G, member);
    for (int n = 0; n < 9; ++n) {
        if (!SameBits(member.G.e[n], P.G.e[n])) {
            return testing::AssertionFailure() << "the conic was scaled: element " << n << " "
                                               << member.G.e[n] << " instead of " << P.G.e[n];
        }
    }
    if (!SameBits(member.lambda, P.lambda)) {
        return testing::AssertionFailure()
               << "λ = " << member.lambda << " instead of the solver's " << P.lambda;
    }
    return testing::AssertionSuccess();
}

}  // namespace prunik::geometry
