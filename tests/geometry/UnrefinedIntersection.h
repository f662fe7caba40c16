// The section–geoid intersection exactly as it was before the pencil root was refined: one root
// from SolveCubic, taken as it comes. Kept for the tests only, as the reference that the refined
// IntersectWithGeoid must reproduce bit for bit wherever that root is already a root to rounding,
// and to measure what the refinement gains where it is not.
#pragma once

#include "geometry/Intersection.h"

// The restricted conic G, its pencil cubic λ³ + c2·λ² + c1·λ + c0 and the root SolveCubic gives for
// it, formed as the unrefined algorithm forms them.
struct UnrefinedPencilCubic {
    Mat3 G;
    double c2, c1, c0;
    double lambda;
};
void UnrefinedPencil(const SectionEllipse& E, double ag, double bg, UnrefinedPencilCubic& P);

void UnrefinedIntersectWithGeoid(const SectionEllipse& E, double ag, double bg, ResultPoints& R);

// Whether the unrefined algorithm's λ lies within two units in the last place of a root of its own
// cubic, where the solver's trigonometric and hyperbolic forms commonly leave it: Newton's method
// in Extended from λ must settle on a root, to 2^-60 of the cubic's terms, that close to λ.
bool IsWithinTwoUlpsOfARoot(const UnrefinedPencilCubic& P);
