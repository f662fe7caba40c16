// The geometry's steps as they were before they were restructured for speed, kept as the reference
// that the restructured ones are compared with bit for bit (PreviousComparisonTest.cpp): the same
// formulas, the same order of evaluation and rounding, formed as often as they were then. Each
// function is its namesake without the prefix; the small helpers they called are kept here as they
// were, so that a later change to the geometry's own cannot reach the reference.
#pragma once

#include <cmath>

#include "elementary/Extended.h"
#include "geometry/Contract.h"
#include "geometry/Intersection.h"
#include "geometry/Needs.h"
#include "geometry/PencilSplit.h"
#include "geometry/Scalar.h"
#include "geometry/Section.h"
#include "geometry/Spheroid.h"
#include "geometry/VectorMath.h"

namespace prunik::geometry::previous {

// VectorMath's and Scalar's helpers.
inline void PreviousAdjugate3(const Mat3& M, Mat3& R) {
    const Mat3 m = M;
    auto at = [&m](int i, int j) { return m.e[3 * (i % 3) + (j % 3)]; };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            R.e[3 * j + i] = Extended(at(i + 1, j + 1)) * at(i + 2, j + 2) -
                             Extended(at(i + 2, j + 1)) * at(i + 1, j + 2);
        }
    }
}
inline void PreviousArgMaxAbs3(double a0, double a1, double a2, int& k) {
    int best = 0;
    double m = std::fabs(a0);
    if (std::fabs(a1) > m) {
        best = 1;
        m = std::fabs(a1);
    }
    if (std::fabs(a2) > m) {
        best = 2;
    }
    k = best;
}
inline void PreviousArgMaxAbsMat3(const Mat3& M, int& row, int& col) {
    int c[3];
    for (int i = 0; i < 3; ++i) {
        PreviousArgMaxAbs3(M.e[3 * i + 0], M.e[3 * i + 1], M.e[3 * i + 2], c[i]);
    }
    int r;
    PreviousArgMaxAbs3(M.e[0 + c[0]], M.e[3 + c[1]], M.e[6 + c[2]], r);
    row = r;
    col = c[r];
}
inline void PreviousOtherAxes(int i, int& j, int& k) {
    j = (i + 1) % 3;
    k = (i + 2) % 3;
}
inline int PreviousSign(double x) {
    if (x < 0.0) {
        return -1;
    }
    if (x > 0.0) {
        return 1;
    }
    return 0;
}

// Section.cpp.
void PreviousFormFocalFrame(const Vec4& F1, const Vec4& F2, FocalFrame& frame);
void PreviousConeAngleCosSin(double fi, double& cosPhi, double& sinPhi);
void PreviousComputeSection(const Vec4& F1, const Vec4& F2, double a, Vec4& u, double fi,
                            SectionEllipse& E);
void PreviousSectionRadicands(const Vec4& F1, const Vec4& F2, double a, const Vec4& u, double fi,
                              double& sinAlpha2, double& t2);
void PreviousComputeSectionAndRadicands(const Vec4& F1, const Vec4& F2, double a, Vec4& u,
                                        double cosPhi, double sinPhi, SectionEllipse& E,
                                        double& sinAlpha2, double& t2);

// Needs.cpp.
SectionNeed PreviousCheckSectionNeeds(const Vec4& F1, const Vec4& F2, double a, const Vec4& u,
                                      double fi);
SectionNeed PreviousCheckSectionInputNeeds(const Vec4& F1, const Vec4& F2, double a, const Vec4& u,
                                           double fi);
SectionNeed PreviousCheckSectionRadicandNeeds(double sinAlpha2, double t2);
GeoidNeed PreviousCheckGeoidNeeds(double ag, double bg);

// PencilSplit.cpp.
void PreviousRestrictedConic(const SectionEllipse& E, double ag, double bg, Mat3& G);
void PreviousPencilCubicOf(const Mat3& G, PencilCubic& c);
void PreviousMemberMatrix(const Mat3& G, double lambda, Mat3& H);
bool PreviousLinePairVertex(const Mat3& H, double p[3]);
void PreviousSplitLinePair(const Mat3& H, const double p[3], double coeffs[2][3]);
void PreviousCrossUnitCircle(const SectionEllipse& E, ResultLine& line);
bool PreviousSplitPencilMember(const Mat3& G, double lambda, const SectionEllipse& E,
                               ResultPoints& R);

// Intersection.cpp.
bool PreviousIsRootToRounding(const PencilCubic& c, double lambda);
bool PreviousSolverRootIsCertainlyCrude(const PencilCubic& c);
void PreviousChoosePencilMember(const Mat3& G, PencilMember& member);
void PreviousIntersectWithGeoid(const SectionEllipse& E, double ag, double bg, ResultPoints& R);

// Contract.cpp.
double PreviousCaseSize(const Vec4& F1, const Vec4& F2, double a, double ag, double bg);
bool PreviousPointsMeetContract(const ResultPoints& points, const Vec4& F1, const Vec4& F2,
                                double a, const Vec4& u, double cosFi, double sinFi, double ag,
                                double bg, double size);

}  // namespace prunik::geometry::previous
