// The computation for the cases that the pencil of conics can't hold to the contract: a geoid of
// any shape and at any distance, a spheroid from a sphere (coincident foci) to a needle, a cone
// from a ray's width to a plane and along the focal line, any scale. All lengths are first scaled
// by one power of two to a size L in [1/2, 1), which changes no rounding. The section is formed
// from the spheroid's own frame (geometry/Spheroid.h): its two generatrices in the plane of the
// cone's axis and the foci line, each cut where the focal polar equation puts the spheroid for the
// direction as it is stored, and its minor semi-axis t = |sin fi|·√(r1·r2); so nothing cancels as
// the spheroid thins, fi nears 0 or 180, or the foci approach. A cone of a whole number of quarter
// turns is taken exactly: 90 degrees is the plane square to u. A section within 2^-44·L of its
// centre is one point, its end at θ = 0 (a cone narrower than a rounding is the ray it is).
// Otherwise its crossings
// with the geoid are found along the ellipse by geometry/GeoidRoots.h: isolated by a subdivision
// that proves each discarded piece free of roots, refined by Newton's steps on the point itself,
// and a stretch within the contract of the geoid taken as one place, a crossing or a touch.
// Accuracy contract: every point lies within a few 2^-53·L of the section ellipse (on a geoid
// thinner than the contract, within 2^-44·L: a point inside it by its core is moved along its thin
// axes onto its surface, where the first order of g would read the gap to its rim or tip), and
// within about 2^-60·L of the geoid along it (a touch, or a section's one point, within the
// contract's check);
// every crossing at which g changes sign is found, and every place where the ellipse comes within
// 2^-43·L of the geoid and turns back is a touch, reported twice.
#pragma once

#include "geometry/Intersection.h"
#include "geometry/Section.h"
#include "geometry/VectorMath.h"

namespace prunik::geometry {

// How the fallback came out.
enum class FallbackStatus {
    Computed,    // R holds every point found, in pairs on lines 1 and 2
    Unresolved,  // the ellipse lies along the geoid all the way round (or the search ran out
                 // of its room, or a crossing through a layer of the geoid thinner than it
                 // resolves misses the contract): no point is claimed
};

// The section of the spheroid (foci F1, F2, semi-axis a) by the cone (apex F1, axis u, angle fi),
// and its crossings with the geoid of semi-axes |ag|, |bg|. Needs finite inputs, u ≠ 0, a greater
// than half the focal distance (a positive b² in geometry/Spheroid.h), ag, bg ≠ 0; fi a multiple of
// 180 is the ray along ±u. Coincident foci make the sphere of radius a about F1; u along the foci
// line makes the section a circle. The crossings stand two to a line in the order of θ from −π/2,
// a touch (or a section's one point) twice on a line of its own, and the lines in the order of
// their first crossings. E and R hold values beyond the double range as infinities.
FallbackStatus ComputeFallback(const Vec4& F1, const Vec4& F2, double a, const Vec4& u, double fi,
                               double ag, double bg, SectionEllipse& E, ResultPoints& R);

// Gives the points of R the labels of the matching points of pencil, the pencil's result for the
// same case, when the two have as many points and each of R's lies nearest to a different one of
// the pencil's; otherwise leaves R as it is.
void LabelLikePencil(const ResultPoints& pencil, ResultPoints& R);

}  // namespace prunik::geometry
