// The section as it was before its first steps were shared with the check of its needs.
#include <cmath>

#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"
#include "tests/geometry/previous/Previous.h"

namespace prunik::geometry::previous {

using namespace elementary;

void PreviousFormFocalFrame(const Vec4& F1, const Vec4& F2, FocalFrame& frame) {
    Combine(F1, F2, 0.5, 0.5, frame.S);
    Vec4 D;
    Combine(F1, frame.S, 1.0, -1.0, D);
    Norm3(D, frame.c);
    const double invC = 1 / Extended(frame.c);
    const double minusInvC = -invC;  // −1/c rounded is 1/c rounded, negated: one division
    Combine(F1, frame.S, invC, minusInvC, frame.e1);
}

namespace {

constexpr double kFullTurnDegrees = 360;

// The whole stage. u is replaced by its unit vector; the two radicands are reported as stored.
void SectionSteps(const Vec4& F1in, const Vec4& F2in, double a, Vec4& u, double cosPhi,
                  double sinPhi, SectionEllipse& E, double& sinAlpha2, double& t2) {
    const Vec4 F1 = F1in;
    const Vec4 F2 = F2in;

    FocalFrame frame;
    PreviousFormFocalFrame(F1, F2, frame);
    const Vec4& S = frame.S;                              // centre of the spheroid
    const double c = frame.c;                             // half the focal distance
    const Vec4& e1 = frame.e1;                            // unit vector from S towards F1
    const double b2 = Extended(a) * a - Extended(c) * c;  // square of the minor semi-axis

    Normalize3(u);
    double cosAlpha;
    Dot3(u, e1, cosAlpha);
    // One formula: the radicand stays in Extended up to the root. α is in [0, π], so its sine is
    // the non-negative root.
    const Extended sinAlphaRadicand = 1 - Extended(cosAlpha) * cosAlpha;
    const double sinAlpha = std::sqrt(sinAlphaRadicand);
    sinAlpha2 = sinAlphaRadicand;

    // e2: the part of u perpendicular to the foci line, on the side of u.
    Vec4 e2;
    Combine(u, e1, 1.0, -cosAlpha, e2);
    Normalize3(e2);
    Vec4 e3;
    Cross3(e1, e2, e3);

    // The two generatrices in the plane of e1 and u, at α + φ and α − φ from e1; the angles
    // themselves are never formed, only their cosines and sines by the addition formulas.
    const double cosTheta1 = Extended(cosPhi) * cosAlpha - Extended(sinPhi) * sinAlpha;
    const double sinTheta1 = Extended(sinPhi) * cosAlpha + Extended(cosPhi) * sinAlpha;
    Vec4 g1;
    Combine(e1, e2, cosTheta1, sinTheta1, g1);
    const double cosTheta2 = Extended(cosPhi) * cosAlpha + Extended(sinPhi) * sinAlpha;
    const double sinTheta2 = -Extended(sinPhi) * cosAlpha + Extended(cosPhi) * sinAlpha;
    Vec4 g2;
    Combine(e1, e2, cosTheta2, sinTheta2, g2);

    // Focal polar equation of the meridian ellipse: the spheroid lies at b²/(a + c·cos θ) from F1.
    const double r1 = b2 / (a + Extended(c) * cosTheta1);
    const double r2 = b2 / (a + Extended(c) * cosTheta2);
    Vec4 P1;
    Combine(F1, g1, 1.0, r1, P1);
    Vec4 P2;
    Combine(F1, g2, 1.0, r2, P2);

    // P1P2 is one axis of the ellipse, by the symmetry of both surfaces about the plane of e1, e2.
    Vec4 M;
    Combine(P1, P2, 0.5, 0.5, M);
    Vec4 V1;
    Combine(P1, M, 1.0, -1.0, V1);

    // The other semi-axis runs along e3 from M to the spheroid: m1²/a² + (m2² + t²)/b² = 1.
    Vec4 W;
    Combine(S, M, -1.0, 1.0, W);
    double m1;
    Dot3(e1, W, m1);
    double m2;
    Dot3(e2, W, m2);
    const double a2 = Extended(a) * a;
    const Extended tRadicand = (1 - Extended(m1) * m1 / a2) * b2 - Extended(m2) * m2;
    const double t = std::sqrt(tRadicand);
    t2 = tRadicand;
    Vec4 V2;
    Combine(e1, e3, 0.0, t, V2);

    E.M = M;
    E.V1 = V1;
    E.V2 = V2;
}

}  // namespace

void PreviousConeAngleCosSin(double fi, double& cosPhi, double& sinPhi) {
    // Whole turns of the cone's angle change nothing but the rounding. fmod is exact and leaves
    // |fi| < 360 as it is; it keeps φ within ±2π, inside the domain of the extended sine and
    // cosine. Beyond about 1e16 degrees the rounded φ would hold no angle at all.
    const double fiInTurn = std::fmod(fi, kFullTurnDegrees);
    const double phi = kPi * fiInTurn / 180;  // the product first, then the quotient
    // The extended sine and cosine of φ, each rounded on to double.
    ExtendedSinCosToDouble(phi, sinPhi, cosPhi);
}

void PreviousComputeSection(const Vec4& F1, const Vec4& F2, double a, Vec4& u, double fi,
                            SectionEllipse& E) {
    double cosPhi;
    double sinPhi;
    PreviousConeAngleCosSin(fi, cosPhi, sinPhi);
    double sinAlpha2;
    double t2;
    SectionSteps(F1, F2, a, u, cosPhi, sinPhi, E, sinAlpha2, t2);
}

void PreviousComputeSectionAndRadicands(const Vec4& F1, const Vec4& F2, double a, Vec4& u,
                                        double cosPhi, double sinPhi, SectionEllipse& E,
                                        double& sinAlpha2, double& t2) {
    SectionSteps(F1, F2, a, u, cosPhi, sinPhi, E, sinAlpha2, t2);
}

void PreviousSectionRadicands(const Vec4& F1, const Vec4& F2, double a, const Vec4& u, double fi,
                              double& sinAlpha2, double& t2) {
    Vec4 unit = u;
    SectionEllipse E;
    double s;
    double t;
    double cosPhi;
    double sinPhi;
    PreviousConeAngleCosSin(fi, cosPhi, sinPhi);
    SectionSteps(F1, F2, a, unit, cosPhi, sinPhi, E, s, t);
    sinAlpha2 = s;
    t2 = t;
}

}  // namespace prunik::geometry::previous
