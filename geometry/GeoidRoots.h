// The crossings of a section ellipse X(θ) = M + cos θ·V1 + sin θ·V2 with the geoid, found along the
// ellipse itself: the roots of g = x²/ag² + y²/ag² + z²/bg² − 1, isolated by a subdivision on
// quadratic Taylor models of g that proves each discarded piece free of roots and each kept one
// monotone, then refined on the point itself. The fallback's search; internal to the geometry.
// Accuracy contract: for a case scaled to a size in [1/2, 1), each root's point lies within about
// 2^-60 of that size of the geoid along the ellipse, and every root at which g changes sign is
// found; a point is missed only where the ellipse touches the geoid without crossing it.
#pragma once

#include "elementary/Extended.h"
#include "geometry/Section.h"

namespace prunik::geometry {

// Two lines of two crossings each.
inline constexpr int kMaxGeoidRoots = 4;

struct GeoidRoots {
    int count;                   // even: a root where g does not change sign stands twice
    Extended c[kMaxGeoidRoots];  // cos θ of each root, in the order of θ from −π/2
    Extended s[kMaxGeoidRoots];  // sin θ
};

enum class GeoidRootsStatus {
    Found,          // roots holds every root
    Unresolved,     // the ellipse clings to the geoid along so much of its length that the
                    // search ran out of its steps or its room: no root is claimed
    ThroughALayer,  // roots holds them, but one lies in a layer of the geoid thinner than the
                    // search resolves: it may stand only where its point meets the contract
};

// The roots of g along E, the section of a case scaled to a size in [1/2, 1), on the geoid of the
// positive semi-axes ag, bg scaled alike.
GeoidRootsStatus FindGeoidRoots(const SectionEllipse& E, Extended ag, Extended bg,
                                GeoidRoots& roots);

}  // namespace prunik::geometry
