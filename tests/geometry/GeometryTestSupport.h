// Small helpers shared by the geometry tests: building points and directions, comparing vectors and
// results.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry/Intersection.h"
#include "geometry/VectorMath.h"

inline Vec4 Point(double x, double y, double z) {
    return Vec4{1.0, x, y, z};
}
inline Vec4 Direction(double x, double y, double z) {
    return Vec4{0.0, x, y, z};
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

// Equality of two results bit for bit: the flags, the coefficients of the lines when there are
// lines, and the crossings and points of the valid ones.
inline bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline testing::AssertionResult SameResult(const ResultPoints& actual,
                                           const ResultPoints& expected) {
    if (actual.linesFound != expected.linesFound) {
        return testing::AssertionFailure() << "linesFound differs";
    }
    if (!actual.linesFound) {
        return testing::AssertionSuccess();
    }
    for (int i = 0; i < 2; ++i) {
        const ResultLine& a = actual.line[i];
        const ResultLine& e = expected.line[i];
        if (a.valid != e.valid) {
            return testing::AssertionFailure() << "line " << i + 1 << ": valid differs";
        }
        for (int n = 0; n < 3; ++n) {
            if (!SameBits(a.coeffs[n], e.coeffs[n])) {
                return testing::AssertionFailure()
                       << "line " << i + 1 << ": coefficient " << n << " " << a.coeffs[n]
                       << " differs from " << e.coeffs[n];
            }
        }
        if (!a.valid) {
            continue;
        }
        for (int j = 0; j < 2; ++j) {
            const double av[9] = {a.param[j][0], a.param[j][1], a.point[j].w,
                                  a.point[j].x,  a.point[j].y,  a.point[j].z};
            const double ev[9] = {e.param[j][0], e.param[j][1], e.point[j].w,
                                  e.point[j].x,  e.point[j].y,  e.point[j].z};
            for (int n = 0; n < 6; ++n) {
                if (!SameBits(av[n], ev[n])) {
                    return testing::AssertionFailure()
                           << "line " << i + 1 << ", crossing " << j + 1 << ": value " << n << " "
                           << av[n] << " differs from " << ev[n];
                }
            }
        }
    }
    return testing::AssertionSuccess();
}
