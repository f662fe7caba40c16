// The crossings of a section ellipse X(θ) = M + cos θ·V1 + sin θ·V2 with the geoid, found along the
// ellipse itself: the roots of g = x²/ag² + y²/ag² + z²/bg² − 1, isolated by a subdivision on
// quadratic Taylor models of g that proves each discarded piece free of roots and each kept one
// monotone, then refined on the point itself. Where the ellipse runs within 2^-43 of the case's
// size of the geoid (|g|/|∇g|, as the contract measures) along a stretch, the stretch is one place:
// a crossing where g changes sign across it an odd number of times, a touch that stands twice
// where g turns inside it on the geoid and none of its crossings is a steep one beyond the touch's
// reach, its crossings otherwise, and nothing where it only runs beside the geoid towards a
// crossing next to it. An ellipse within a few roundings of a thin geoid's core plane (a disc's
// mid-plane, a plane through a needle's axis) is searched in that plane.
// The fallback's search; internal to the geometry.
// Accuracy contract: for a case scaled to a size in [1/2, 1), each crossing's point lies within
// about 2^-60 of that size of the geoid along the ellipse, a touch's within 2^-43, and every root
// at which g changes sign is found; every place where the ellipse comes within 2^-44 of the geoid
// and turns back is a touch, one within 2^-43 may be.
#pragma once

#include "elementary/Extended.h"
#include "geometry/Section.h"

namespace prunik::geometry {

// Two lines of two crossings each.
inline constexpr int kMaxGeoidRoots = 4;

struct GeoidRoots {
    int count;                   // the roots listed: at most kMaxGeoidRoots crossings in all
    Extended c[kMaxGeoidRoots];  // cos θ of each root, in the order of θ from −π/2
    Extended s[kMaxGeoidRoots];  // sin θ
    // The root stands for two crossings that meet (a touch): it counts twice. The crossings in
    // all, the roots with those that stand twice counted twice, are even.
    bool twice[kMaxGeoidRoots];
};

enum class GeoidRootsStatus {
    Found,          // roots holds every root
    Unresolved,     // the ellipse lies along the geoid, within a rounding of it, all the way round
                    // (or the search ran out of its steps or its room): no root is claimed
    ThroughALayer,  // roots holds them, but one lies in a layer of the geoid thinner than the
                    // search resolves: it may stand only where its point meets the contract
};

// The roots of g along E, the section of a case scaled to a size in [1/2, 1), on the geoid of the
// positive semi-axes ag, bg scaled alike; size is that size.
GeoidRootsStatus FindGeoidRoots(const SectionEllipse& E, Extended ag, Extended bg, Extended size,
                                GeoidRoots& roots);

}  // namespace prunik::geometry
