// The prolate spheroid |PF1| + |PF2| = 2a in its own frame, formed from the case's doubles so that
// its shape survives at any thinness: the centre S, half the focal distance c, the unit axis from
// S towards F1 and the squared minor semi-axis b² = a² − c². Accuracy contract: S, c and the axis
// within a few 2^-64 of themselves; b² within a few 2^-64 of itself (not of a²), however close a
// comes to c, since half the focal chord and both squares are carried exactly, and summed exactly
// where a and c agree beyond what a pair of Extended values holds.
#pragma once

#include "elementary/Extended.h"
#include "geometry/VectorMath.h"

namespace prunik::geometry {

struct SpheroidFrame {
    Extended S[3];     // the centre, (F1 + F2)/2
    Extended axis[3];  // the unit vector from S towards F1; zero when F1 = F2
    Extended c;        // half the focal distance
    Extended a;
    Extended b2;  // a² − c²; not positive when a is not more than c (a NaN a makes it a NaN)
};

// The frame of the spheroid of foci F1, F2 and major semi-axis a (w ignored). Needs finite inputs.
void FormSpheroidFrame(const Vec4& F1, const Vec4& F2, double a, SpheroidFrame& frame);

// Half the focal distance |F1 − F2|/2, each difference and the sum of their squares in Extended:
// within a few 2^-64 of itself, for the decisions that need no more.
Extended HalfFocalDistance(const Vec4& F1, const Vec4& F2);

}  // namespace prunik::geometry
