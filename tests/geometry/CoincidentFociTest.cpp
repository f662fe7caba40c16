// Foci coming together: the worked example with F2 = F1 + (0, D, 0) for D from 1e-1 down to
// 1e-300, and F1 = F2, where the spheroid is the sphere of radius a about F1. The cone, its apex at
// the centre, cuts that sphere in the circle of centre F1 + a·cos(fi)·û and radius a·|sin fi|;
// its crossings with the geoid are found here by sampling and bisection, independently of the
// program. Every case is computed, every point meets the contract, and the points converge to the
// sphere's as D → 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "case/Case.h"
#include "tests/geometry/ContractOracle.h"

namespace prunik::geometry {

using namespace prunik::cases;
using namespace prunik::geometry;

namespace {

using Ld = long double;

// F1, F2, a, u, fi, ag, bg of the worked example.
constexpr double kExample[13] = {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5};

struct P3 {
    Ld x, y, z;
};

// The crossings of the sphere case's circle with the geoid: the residual along the circle sampled
// at kSamples angles, each change of sign bisected to the last bit of a long double. The circle of
// the worked example crosses the geoid at good angles, so no crossing hides between samples.
std::vector<P3> SpherePoints(const double* values) {
    constexpr int kSamples = 20000;
    constexpr Ld kPi = 3.141592653589793238462643383279502884L;
    const Ld F1[3] = {values[0], values[1], values[2]};
    const Ld a = values[6];
    Ld u[3] = {values[7], values[8], values[9]};
    const Ld n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (Ld& c : u)
        c /= n;
    const Ld fi = values[10] * kPi / 180;
    const Ld ag = values[11], bg = values[12];
    // e1 across u from the axis along u's smallest component, e2 = u × e1.
    const int k = std::fabs(u[0]) <= std::fabs(u[1]) && std::fabs(u[0]) <= std::fabs(u[2]) ? 0
                  : std::fabs(u[1]) <= std::fabs(u[2])                                     ? 1
                                                                                           : 2;
    Ld e1[3] = {-u[k] * u[0], -u[k] * u[1], -u[k] * u[2]};
    e1[k] += 1;
    const Ld n1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
    for (Ld& c : e1)
        c /= n1;
    const Ld e2[3] = {u[1] * e1[2] - u[2] * e1[1], u[2] * e1[0] - u[0] * e1[2],
                      u[0] * e1[1] - u[1] * e1[0]};
    const Ld centre[3] = {F1[0] + a * std::cos(fi) * u[0], F1[1] + a * std::cos(fi) * u[1],
                          F1[2] + a * std::cos(fi) * u[2]};
    const Ld radius = a * std::fabs(std::sin(fi));
    const auto at = [&](Ld t) {
        return P3{centre[0] + radius * (std::cos(t) * e1[0] + std::sin(t) * e2[0]),
                  centre[1] + radius * (std::cos(t) * e1[1] + std::sin(t) * e2[1]),
                  centre[2] + radius * (std::cos(t) * e1[2] + std::sin(t) * e2[2])};
    };
    const auto g = [&](Ld t) {
        const P3 X = at(t);
        return X.x * X.x / (ag * ag) + X.y * X.y / (ag * ag) + X.z * X.z / (bg * bg) - 1;
    };
    std::vector<P3> points;
    for (int i = 0; i < kSamples; ++i) {
        Ld lo = 2 * kPi * i / kSamples, hi = 2 * kPi * (i + 1) / kSamples;
        if ((g(lo) < 0) == (g(hi) < 0))
            continue;
        for (int step = 0; step < 80; ++step) {
            const Ld mid = (lo + hi) / 2;
            ((g(mid) < 0) == (g(lo) < 0) ? lo : hi) = mid;
        }
        points.push_back(at(lo));
    }
    return points;
}

struct FociOutcome {
    CaseStatus status;
    std::string refusal;
    std::vector<Vec4> points;
    double worst = 0;  // the worst contract distance of a point, / L
};

FociOutcome Compute(const double* values) {
    RunInputsRecord inputs;
    BindValues(values, inputs);
    CaseResult r;
    ComputeCase(inputs, r);
    FociOutcome out{r.status, std::string(CauseMessage(r.refusal)), {}, 0};
    if (r.status != CaseStatus::Computed || !r.points.linesFound)
        return out;
    ContractOracle oracle(values);
    for (const ResultLine& line : r.points.line)
        if (line.valid)
            for (const Vec4& X : line.point) {
                out.points.push_back(X);
                out.worst = std::fmax(out.worst, oracle.Measure(X.x, X.y, X.z).Worst());
            }
    return out;
}

// The largest distance, over L, from a point of one set to the nearest of the other, both ways
// (∞ when one set is empty and the other not).
double Deviation(const std::vector<Vec4>& reported, const std::vector<P3>& sphere, double L) {
    const auto distance = [](const Vec4& X, const P3& Q) {
        return double(std::sqrt((X.x - Q.x) * (X.x - Q.x) + (X.y - Q.y) * (X.y - Q.y) +
                                (X.z - Q.z) * (X.z - Q.z)));
    };
    double worst = reported.empty() == sphere.empty() ? 0 : INFINITY;
    for (const Vec4& X : reported) {
        double nearest = INFINITY;
        for (const P3& Q : sphere)
            nearest = std::fmin(nearest, distance(X, Q));
        worst = std::fmax(worst, nearest / L);
    }
    for (const P3& Q : sphere) {
        double nearest = INFINITY;
        for (const Vec4& X : reported)
            nearest = std::fmin(nearest, distance(X, Q));
        worst = std::fmax(worst, nearest / L);
    }
    return worst;
}

const char* StatusName(CaseStatus status) {
    switch (status) {
        case CaseStatus::Computed:
            return "computed";
        case CaseStatus::InputsRefused:
            return "refused";
        case CaseStatus::OutOfRange:
            return "out of range";
    }
    return "?";
}

// The points move with the foci by at most kFociSensitivity times D: the worked example's
// crossings are well conditioned (measured: 0.038·D from D = 1e-1 to 1e-12, where the design's
// method is still exact enough), with a margin of 25. Beside it, the contract's own 1e-12·L
// allows a point to lie off the sphere's by 3e-12/(s1·s2)·L (ContractGridTest.cpp), well within
// kSpherePointTolerance·L at the worked example's sines.
constexpr double kFociSensitivity = 1;
constexpr double kSpherePointTolerance = 1e-10;

TEST(CoincidentFoci, TheSphereCaseIsComputedWithTheCirclesPoints) {
    double values[13];
    std::copy(std::begin(kExample), std::end(kExample), values);
    values[3] = values[0], values[4] = values[1], values[5] = values[2];
    const std::vector<P3> sphere = SpherePoints(values);
    ASSERT_EQ(sphere.size(), 2u);  // the circle crosses the geoid twice
    const FociOutcome out = Compute(values);
    ASSERT_EQ(out.status, CaseStatus::Computed) << "F1 = F2 refused: \"" << out.refusal << "\"";
    EXPECT_LE(out.worst, kContractTolerance);
    EXPECT_LE(Deviation(out.points, sphere, ContractOracle(values).Scale()), kSpherePointTolerance);
}

TEST(CoincidentFoci, AsTheFociComeTogetherThePointsConvergeToTheSpheres) {
    double values[13];
    std::copy(std::begin(kExample), std::end(kExample), values);
    values[3] = values[0], values[4] = values[1], values[5] = values[2];
    const std::vector<P3> sphere = SpherePoints(values);
    ASSERT_EQ(sphere.size(), 2u);
    std::printf("%-8s %-13s %6s %12s %12s\n", "D", "status", "points", "worst/L", "off sphere/L");
    int faults = 0;
    const char* lastStatus = "";
    for (int k = 1; k <= 300; ++k) {
        const double D = std::pow(10.0, -k);
        values[4] = values[1] + D;  // F2 = F1 + (0, D, 0): F1's y is 0, so D is exact
        const double L = ContractOracle(values).Scale();
        const FociOutcome out = Compute(values);
        const double off = Deviation(out.points, sphere, L);
        const bool computed = out.status == CaseStatus::Computed;
        const bool fault = !computed || !(out.worst <= kContractTolerance) ||
                           !(off <= kSpherePointTolerance + kFociSensitivity * D / L);
        faults += fault;
        if (k <= 12 || k % 25 == 0 || std::string(StatusName(out.status)) != lastStatus ||
            (fault && faults <= 10))
            std::printf("%-8.0e %-13s %6zu %12.3g %12.3g%s\n", D, StatusName(out.status),
                        out.points.size(), out.worst, computed ? off : NAN, fault ? "  FAULT" : "");
        lastStatus = StatusName(out.status);
        if (fault && faults <= 10)
            ADD_FAILURE() << "D = " << D << ": " << StatusName(out.status) << " \"" << out.refusal
                          << "\", " << out.points.size() << " points, worst " << out.worst
                          << " L off the contract, " << off << " L off the sphere's points";
    }
    std::printf("%d of 300 separations faulty\n", faults);
    EXPECT_EQ(faults, 0);
}

}  // namespace

}  // namespace prunik::geometry
