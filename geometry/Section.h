// The ellipse in which the cone (apex F1, axis u, half-angle fi degrees) meets the prolate spheroid
// |PF1| + |PF2| = 2a; the apex is a focus, so the section is planar: X(θ) = M + cos θ·V1 + sin
// θ·V2. Accuracy contract: each step is evaluated in Extended and rounded to double once, when
// stored; points of the result satisfy |XF1| + |XF2| = 2a and make the angle fi with u to rounding.
#pragma once

#include "geometry/VectorMath.h"

namespace prunik::geometry {

// M is the centre (w = 1); V1 (w = 0) is the semi-axis in the plane of the foci line and u,
// V2 (w = 0) the perpendicular semi-axis.
struct SectionEllipse {
    Vec4 M, V1, V2;
};

// The frame of the foci, formed once for the section and for the checks of its needs, so that the
// checks see the section's own c and e1: the spheroid's centre S = (F1 + F2)/2 (w = 1), half the
// focal distance c = |F1 − S|, and the unit vector e1 from S towards F1 (w = 0), formed from F1
// and S with the rounded coefficients ±1/c, not as F1 − S divided by c. Coincident foci make
// c = 0 and e1 no number; nothing uses it then.
struct FocalFrame {
    Vec4 S;
    double c;
    Vec4 e1;
};
void FormFocalFrame(const Vec4& F1, const Vec4& F2, FocalFrame& frame);

// The cosine and sine of the cone's angle fi (degrees) as the section takes them: φ = π·fi/180
// of fi reduced by whole turns, each rounded once. sinPhi is negative for fi in (180, 360) modulo
// a turn, where the same cone has the angle 360 − fi.
void ConeAngleCosSin(double fi, double& cosPhi, double& sinPhi);

// Computes the section and replaces u by its unit vector (w = 0). fi counts modulo 360 degrees,
// so that a huge fi gives the cone of its angle within one turn. Needs F1 ≠ F2, a greater than
// half the focal distance, u ≠ 0 and not parallel to the foci line, fi not a multiple of 180:
// CheckSectionNeeds tells whether they hold. Otherwise a step divides by 0 or takes √ of a
// negative.
void ComputeSection(const Vec4& F1, const Vec4& F2, double a, Vec4& u, double fi,
                    SectionEllipse& E);

// The two square-root arguments of ComputeSection, formed exactly as it forms them and then
// rounded to double (which keeps their sign): sinAlpha2 = 1 − cos²α, α the angle between u and
// the foci line, and t2, the square of the length of V2. u is not changed. Needs F1 ≠ F2, a greater
// than half the focal distance, u ≠ 0 and u not parallel to the foci line, so that nothing divides
// by 0; a negative sinAlpha2 makes t2 a NaN.
void SectionRadicands(const Vec4& F1, const Vec4& F2, double a, const Vec4& u, double fi,
                      double& sinAlpha2, double& t2);

// The section's first steps, which the check of its needs takes too (CheckSectionInputNeeds), so
// that a caller that checks and then forms the section forms them once: the focal frame, the unit
// axis û (u normalized, w = 0), cos α = û·e1, and û − cos α·e1, the part of û across the foci line
// (the section's e2 before it is normalized).
struct SectionStart {
    FocalFrame frame;
    Vec4 unitAxis;
    double cosAlpha;
    Vec4 across;
};
void StartSection(const Vec4& F1, const Vec4& F2, const Vec4& u, SectionStart& start);

// ComputeSectionAndRadicands from the first steps of the same F1, F2 and u: the same section and
// radicands, bit for bit; the unit axis is start.unitAxis.
void ComputeSectionFromStart(const SectionStart& start, const Vec4& F1, double a, double cosPhi,
                             double sinPhi, SectionEllipse& E, double& sinAlpha2, double& t2);

// ComputeSection and SectionRadicands in one run: the section, u replaced, and both radicands,
// from the cone angle's cosine and sine as ConeAngleCosSin gives them, for a caller that needs
// them too.
void ComputeSectionAndRadicands(const Vec4& F1, const Vec4& F2, double a, Vec4& u, double cosPhi,
                                double sinPhi, SectionEllipse& E, double& sinAlpha2, double& t2);

}  // namespace prunik::geometry
