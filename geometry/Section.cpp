// The cone–spheroid section, step by step, each named quantity rounded to double when stored.
#include "geometry/Section.h"

#include <cmath>

#include "elementary/Extended.h"
#include "elementary/ExtendedMath.h"

namespace prunik::geometry {

using namespace elementary;

void FormFocalFrame(const Vec4& F1, const Vec4& F2, FocalFrame& frame) {
    Combine(F1, F2, 0.5, 0.5, frame.S);
    Vec4 D;
    Combine(F1, frame.S, 1.0, -1.0, D);
    Norm3(D, frame.c);
    const double invC = 1 / Extended(frame.c);
    const double minusInvC = -invC;  // −1/c rounded is 1/c rounded, negated: one division
    Combine(F1, frame.S, invC, minusInvC, frame.e1);
}

void StartSection(const Vec4& F1, const Vec4& F2, const Vec4& u, SectionStart& start) {
    FormFocalFrame(F1, F2, start.frame);
    start.unitAxis = u;
    Normalize3(start.unitAxis);
    Dot3(start.unitAxis, start.frame.e1, start.cosAlpha);
    Combine(start.unitAxis, start.frame.e1, 1.0, -start.cosAlpha, start.across);
}

void ComputeSectionFromStart(const SectionStart& start, const Vec4& F1in, double a, double cosPhi,
                             double sinPhi, SectionEllipse& E, double& sinAlpha2, double& t2) {
    const Vec4 F1 = F1in;
    const Vec4& S = start.frame.S;                        // centre of the spheroid
    const double c = start.frame.c;                       // half the focal distance
    const Vec4& e1 = start.frame.e1;                      // unit vector from S towards F1
    const double b2 = Extended(a) * a - Extended(c) * c;  // square of the minor semi-axis

    const double cosAlpha = start.cosAlpha;  // û·e1
    // One formula: the radicand stays in Extended up to the root. α is in [0, π], so its sine is
    // the non-negative root.
    const Extended sinAlphaRadicand = 1 - Extended(cosAlpha) * cosAlpha;
    const double sinAlpha = std::sqrt(sinAlphaRadicand);
    sinAlpha2 = sinAlphaRadicand;

    // e2: the part of u perpendicular to the foci line, on the side of u.
    Vec4 e2 = start.across;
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

namespace {

constexpr double kFullTurnDegrees = 360;

// The whole stage. u is replaced by its unit vector; the two radicands are reported as stored.
void SectionSteps(const Vec4& F1in, const Vec4& F2, double a, Vec4& u, double cosPhi, double sinPhi,
                  SectionEllipse& E, double& sinAlpha2, double& t2) {
    const Vec4 F1 = F1in;
    SectionStart start;
    StartSection(F1, F2, u, start);
    u = start.unitAxis;
    ComputeSectionFromStart(start, F1, a, cosPhi, sinPhi, E, sinAlpha2, t2);
}

}  // namespace

void ConeAngleCosSin(double fi, double& cosPhi, double& sinPhi) {
    // Whole turns of the cone's angle change nothing but the rounding. fmod is exact and leaves
    // |fi| < 360 as it is; it keeps φ within ±2π, inside the domain of the extended sine and
    // cosine. Beyond about 1e16 degrees the rounded φ would hold no angle at all.
    // Inside one turn it is fi itself, without the call.
    const double fiInTurn = std::fabs(fi) < kFullTurnDegrees ? fi : std::fmod(fi, kFullTurnDegrees);
    const double phi = kPi * fiInTurn / 180;  // the product first, then the quotient
    // The extended sine and cosine of φ, each rounded on to double.
    ExtendedSinCosToDouble(phi, sinPhi, cosPhi);
}

void ComputeSection(const Vec4& F1in, const Vec4& F2, double a, Vec4& u, double fi,
                    SectionEllipse& E) {
    // The first steps before the cone's angle, which they do not need: its sine and cosine are
    // formed while the focal frame's roots and quotients are still on their way.
    const Vec4 F1 = F1in;
    SectionStart start;
    StartSection(F1, F2, u, start);
    double cosPhi;
    double sinPhi;
    ConeAngleCosSin(fi, cosPhi, sinPhi);
    u = start.unitAxis;
    double sinAlpha2;
    double t2;
    ComputeSectionFromStart(start, F1, a, cosPhi, sinPhi, E, sinAlpha2, t2);
}

void ComputeSectionAndRadicands(const Vec4& F1, const Vec4& F2, double a, Vec4& u, double cosPhi,
                                double sinPhi, SectionEllipse& E, double& sinAlpha2, double& t2) {
    SectionSteps(F1, F2, a, u, cosPhi, sinPhi, E, sinAlpha2, t2);
}

void SectionRadicands(const Vec4& F1, const Vec4& F2, double a, const Vec4& u, double fi,
                      double& sinAlpha2, double& t2) {
    Vec4 unit = u;
    SectionEllipse E;
    double s;
    double t;
    double cosPhi;
    double sinPhi;
    ConeAngleCosSin(fi, cosPhi, sinPhi);
    SectionSteps(F1, F2, a, unit, cosPhi, sinPhi, E, s, t);
    sinAlpha2 = s;
    t2 = t;
}

}  // namespace prunik::geometry
