// The section–geoid intersection as it was before the pencil root was refined: one root from
// SolveCubic, taken as it comes, and its member split by the same steps as IntersectWithGeoid's.
// Kept for the tests only: the refined IntersectWithGeoid must choose the very same member wherever
// that root is already a root to rounding, and the accuracy report measures what it gains
// elsewhere.
#pragma once

#include "geometry/Intersection.h"
#include "geometry/PencilSplit.h"

namespace prunik::geometry {

// The restricted conic G, its pencil cubic λ³ + c2·λ² + c1·λ + c0 and the root SolveCubic gives for
// it.
struct UnrefinedPencilCubic {
    Mat3 G;
    PencilCubic cubic;
    double lambda;
};
void UnrefinedPencil(const SectionEllipse& E, double ag, double bg, UnrefinedPencilCubic& P);

void UnrefinedIntersectWithGeoid(const SectionEllipse& E, double ag, double bg, ResultPoints& R);

// Whether the unrefined algorithm's λ lies within two units in the last place of a root of its own
// cubic, where the solver's trigonometric and hyperbolic forms commonly leave it: Newton's method
// in Extended from λ must settle on a root, to 2^-60 of the cubic's terms, that close to λ.
bool IsWithinTwoUlpsOfARoot(const UnrefinedPencilCubic& P);

}  // namespace prunik::geometry
