#include "tests/geometry/HardCases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "tests/geometry/CaseConstruction.h"

namespace prunik::geometry {

using namespace construction;

namespace {

constexpr int kShapes = int(std::size(kHardShapes));
constexpr int kPlaces = int(std::size(kThinPlaces));
constexpr int kFociUlps = int(std::size(kHardFociUlps));
constexpr int kCoaxialShapes = int(std::size(kHardCoaxialShapes));
constexpr int kHorizonScales = int(std::size(kHardHorizonScales));

// The spheroids' c/a where a row does not set it: coincident foci to far apart.
constexpr Ld kFociRatios[] = {0, 1e-9L, 1e-6L, 1e-3L, 0.5L, 0.9L};
// A thin geoid's edge: within this many radians of a disc's rim or a needle's tip.
constexpr Ld kEdgeLatitude = 1e-6L;
// Its face: this many radians or more from the edge.
constexpr Ld kFaceMargin = 0.1L;

// The case's size, log-uniform from 1e-150 to 1e150.
Ld DrawSize(Draws& draws) {
    return std::pow(10.0L, 300 * draws.Uniform() - 150);
}

Ld DrawRatio(Draws& draws) {
    return kFociRatios[std::min(int(std::size(kFociRatios)) - 1,
                                int(std::size(kFociRatios) * draws.Uniform()))];
}

// A point at a drawn distance from P, 0.05 to 1.25 times size, in a drawn direction (the draws in
// this order, whatever the compiler's order of arguments).
V3 Beside(Draws& draws, const V3& P, Ld size) {
    const Ld distance = size * (0.05L + 1.2L * draws.Uniform());
    return Add(P, Mul(distance, UnitVector(draws)));
}

// The second focus of a spheroid through P at a drawn c/a, along a drawn direction.
V3 OtherFocus(Draws& draws, const V3& P, const V3& F1) {
    const V3 w = UnitVector(draws);
    return Rounded(SecondFocus(P, F1, w, DrawRatio(draws)));
}

// The geoid of the shape bg/ag whose larger semi-axis is size.
void GeoidOfShape(double shape, Ld size, double& ag, double& bg) {
    ag = double(shape <= 1 ? size : size / shape);
    bg = double(shape <= 1 ? size * shape : size);
}

// The point of the geoid at parametric latitude b and longitude l, and its outward unit normal.
V3 GeoidPoint(double ag, double bg, Ld b, Ld l, V3& normal) {
    const V3 P{ag * std::cos(b) * std::cos(l), ag * std::cos(b) * std::sin(l), bg * std::sin(b)};
    normal = Unit({P.x / (Ld(ag) * ag), P.y / (Ld(ag) * ag), P.z / (Ld(bg) * bg)});
    return P;
}

// The cone's axis of random length at φ from d, the direction from F1 to P, towards ±m (a unit
// vector across d): the cone through P whose normal there is m.
V3 ConeAxis(Draws& draws, const V3& d, const V3& m) {
    const Ld phi = (10 + 160 * draws.Uniform()) * kPi / 180;
    const Ld side = draws.Uniform() < 0.5L ? -1 : 1;
    const Ld length = std::pow(10.0L, 6 * draws.Uniform() - 3);
    return Rounded(Mul(length, Add(Mul(std::cos(phi), d), Mul(side * std::sin(phi), m))));
}

// A focus at distance·size over a point of the geoid (size its larger semi-axis, so that the
// case's size is the drawn one), or on a line tangent to the geoid at P, as far; the other at a
// drawn c/a; the cone through P, at random or grazing from above, along the tangent at the
// horizon.
bool ConstructFar(double distance, double shape, Draws& draws, FamilyCase& c) {
    const Ld size = DrawSize(draws) / distance;
    double ag, bg;
    GeoidOfShape(shape, size, ag, bg);
    const Ld height = distance * std::max(ag, bg);
    V3 n;
    V3 F1, P, u;
    double fi;
    const bool horizon = draws.Uniform() < 0.5L;
    if (horizon) {
        const V3 exact = PointOnGeoid(draws, ag, bg, &n);
        F1 = Rounded(Sub(exact, Mul(height, Across(draws, n))));
        P = Rounded(exact);
    } else {
        const V3 Q = PointOnGeoid(draws, ag, bg, &n);
        F1 = Rounded(Add(Q, Mul(height, n)));
        P = Rounded(PointOnGeoid(draws, ag, bg));
    }
    V3 F2 = OtherFocus(draws, P, F1);
    if (horizon) {
        const V3 d = Unit(Sub(P, F1));
        u = ConeAxis(draws, d, Unit(Sub(n, Mul(Dot(n, d), d))));
        fi = double(AngleDegrees(P, F1, u));
    } else {
        if (draws.Uniform() < 0.5L)
            std::swap(F1, F2);
        FitCone(draws, P, F1, F2, ag, bg, NAN, u, fi);
    }
    Store(F1, F2, SemiAxisThrough(P, F1, F2), u, fi, ag, bg, P, c.values, c.P);
    return true;
}

// A thin geoid met at the place, the foci beside it.
bool ConstructThinGeoid(double shape, ThinPlace place, Draws& draws, FamilyCase& c) {
    const Ld size = DrawSize(draws);
    double ag, bg;
    GeoidOfShape(shape, size, ag, bg);
    const bool disc = shape < 1;
    const Ld l = 2 * kPi * draws.Uniform();
    const Ld side = draws.Uniform() < 0.5L ? -1 : 1;
    if (place == ThinPlace::CorePlane) {
        // The plane z = 0 of a disc, or y = 0 through a needle's axis: F1, F2 and P in it (their
        // other coordinate exactly 0), and the cone the plane square to u through F1, exactly:
        // fi a whole number of quarter turns.
        const Ld b = (draws.Uniform() - 0.5L) * kPi;
        const V3 P = disc ? Rounded({ag * std::cos(l), ag * std::sin(l), 0})
                          : Rounded({ag * std::cos(b), 0, bg * std::sin(b)});
        const Ld reach = size * (0.05L + 1.2L * draws.Uniform());
        const V3 along =
            disc ? V3{std::cos(l + 1), std::sin(l + 1), 0} : V3{std::cos(l), 0, std::sin(l)};
        const V3 F1 = Rounded(Add(P, Mul(reach, along)));
        const V3 w = disc ? V3{std::cos(2 * l), std::sin(2 * l), 0}
                          : V3{std::cos(2 * l), 0, std::sin(2 * l)};
        const V3 F2 = Rounded(SecondFocus(P, F1, w, DrawRatio(draws)));
        const Ld length = std::pow(10.0L, 6 * draws.Uniform() - 3);
        const V3 u = disc ? V3{0, 0, side * length} : V3{0, side * length, 0};
        const int name = std::min(kConeNames - 1, int(kConeNames * draws.Uniform()));
        Store(F1, F2, SemiAxisThrough(P, F1, F2), Rounded(u), ConeName(90, name), ag, bg, P,
              c.values, c.P);
        return true;
    }
    // A disc's edge is its rim, latitude 0; a needle's its tips, latitude ±π/2.
    Ld b = 0;
    switch (place) {
        case ThinPlace::Anywhere:
            b = (draws.Uniform() - 0.5L) * kPi;
            break;
        case ThinPlace::Edge:
            b = disc ? (2 * draws.Uniform() - 1) * kEdgeLatitude
                     : side * (kPi / 2 - kEdgeLatitude * draws.Uniform());
            break;
        default:
            b = disc ? side * (kFaceMargin + (kPi / 2 - kFaceMargin) * draws.Uniform())
                     : (2 * draws.Uniform() - 1) * (kPi / 2 - kFaceMargin);
            break;
    }
    V3 n;
    const V3 P = Rounded(GeoidPoint(ag, bg, b, l, n));
    const V3 F1 = Rounded(Beside(draws, P, size));
    const V3 F2 = OtherFocus(draws, P, F1);
    V3 u;
    double fi;
    FitCone(draws, P, F1, F2, ag, bg, NAN, u, fi);
    Store(F1, F2, SemiAxisThrough(P, F1, F2), u, fi, ag, bg, P, c.values, c.P);
    return true;
}

// F2 some units in the last place of F1's coordinates from it (each moved up, down or not, at
// least one moved), or F1 itself, at the scale: the geoid a disc, the Earth's shape, a sphere, the
// needle-like 7.5 or a needle.
bool ConstructNearFoci(double scale, double ulps, Draws& draws, FamilyCase& c) {
    constexpr double kShapesHere[] = {1e-12, 0.99664718933525, 1, 7.5, 1e12};
    const double shape = kShapesHere[std::min(int(std::size(kShapesHere)) - 1,
                                              int(std::size(kShapesHere) * draws.Uniform()))];
    double ag, bg;
    GeoidOfShape(shape, scale * (0.5L + draws.Uniform()), ag, bg);
    const V3 P = Rounded(PointOnGeoid(draws, ag, bg));
    const V3 F1 = Rounded(Beside(draws, P, std::max(ag, bg)));
    V3 F2 = F1;
    if (ulps > 0) {
        const double f1[3] = {double(F1.x), double(F1.y), double(F1.z)};
        int steps[3];
        for (int& step : steps)
            step = std::min(2, int(3 * draws.Uniform())) - 1;
        if (steps[0] == 0 && steps[1] == 0 && steps[2] == 0)
            steps[0] = 1;
        double f2[3];
        for (int i = 0; i < 3; ++i) {
            const double ulp = std::nextafter(std::fabs(f1[i]), INFINITY) - std::fabs(f1[i]);
            f2[i] = double(Ld(f1[i]) + steps[i] * Ld(ulps) * ulp);
        }
        F2 = {f2[0], f2[1], f2[2]};
    }
    V3 u;
    double fi;
    FitCone(draws, P, F1, F2, ag, bg, NAN, u, fi);
    Store(F1, F2, SemiAxisThrough(P, F1, F2), u, fi, ag, bg, P, c.values, c.P);
    return true;
}

// A needle spheroid of b/a = ratio, its foci so placed that 4a² − |F1 − F2|² is b² to a few
// roundings of b² (as ContractCases.cpp's thin family places them): the focal vector (w1, w2, 0)
// with w1 = 2a·cos γ rounded and w2 = √(4a² − w1² − 4a²·ratio²) rounded. P on it at a drawn
// fraction along its axis, and the geoid of the shape through P. For a disc, half the time the
// spheroid lies in a plane z = z1 and P at a drawn latitude of the disc through it, so that the
// disc is the spheroid's size; otherwise its coordinates are permuted and mirrored at random and
// the geoid is as large as P makes it.
bool ConstructThinSpheroid(Ld ratio, double shape, Draws& draws, FamilyCase& c) {
    const Ld size = DrawSize(draws);
    const double a = double(size * (0.3L + 1.2L * draws.Uniform()));
    const Ld gamma = std::min(0.3L, 2 * ratio * std::pow(10.0L, 4.7L * draws.Uniform()));
    const double w1 = double(2 * Ld(a) * std::cos(gamma));
    const double x1 = double(size * (2 * draws.Uniform() - 1));
    const double x2 = double(Ld(x1) + w1);
    // The focal x-distance as rounded, exactly: x1 and x2 lie within 2^11 of each other.
    const Ld realized = Ld(x2) - x1;
    const Ld delta = 2 * Ld(a) - realized;  // exact: realized is within a factor 2 of 2a
    const Ld w2squared = 4 * Ld(a) * delta - delta * delta - 4 * Ld(a) * a * ratio * ratio;
    if (!(w2squared > 0))
        return false;
    const double w2 = double(std::sqrt(w2squared));
    const bool inDiscPlane = shape < 1 && draws.Uniform() < 0.5L;
    double f1[3] = {x1, 0, 0}, f2[3] = {x2, w2, 0};
    if (!inDiscPlane) {
        const double z1 = double(size * (2 * draws.Uniform() - 1));
        f1[2] = f2[2] = z1;
        // A signed permutation of the coordinates.
        const int shift = std::min(2, int(3 * draws.Uniform()));
        const bool swap = draws.Uniform() < 0.5L;
        double g1[3], g2[3];
        for (int i = 0; i < 3; ++i) {
            int j = (i + shift) % 3;
            if (swap && j != 2)
                j = 1 - j;
            const double sign = draws.Uniform() < 0.5L ? -1 : 1;
            g1[j] = sign * f1[i];
            g2[j] = sign * f2[i];
        }
        std::copy(g1, g1 + 3, f1);
        std::copy(g2, g2 + 3, f2);
    }
    V3 F1{f1[0], f1[1], f1[2]}, F2{f2[0], f2[1], f2[2]};
    const V3 e = Unit(Sub(F1, F2));
    const V3 S = Mul(0.5L, Add(F1, F2));
    const Ld along = 2 * draws.Uniform() - 1;
    const Ld b = a * ratio;
    const V3 m = inDiscPlane ? V3{-e.y, e.x, 0} : Across(draws, e);
    V3 P = Add(S, Add(Mul(a * along, e), Mul(b * std::sqrt((1 - along) * (1 + along)), m)));
    if (Norm(P) < 0.05L * size)
        return false;
    double ag, bg;
    if (inDiscPlane) {
        // The plane z = z1 through P at parametric latitude β of the disc: tan β =
        // (z1/bg)/(|Pxy|/ag), so z1 = shape·|Pxy|·tan β, and both foci move to it exactly.
        const Ld beta = (draws.Uniform() - 0.5L) * 3;
        const double z1 = double(shape * std::hypot(P.x, P.y) * std::tan(beta));
        F1.z = F2.z = P.z = z1;
        const Ld r = std::sqrt(P.x * P.x + P.y * P.y + (P.z / shape) * (P.z / shape));
        ag = double(r);
        bg = double(r * shape);
    } else {
        const Ld r = std::sqrt(P.x * P.x + P.y * P.y + (P.z / shape) * (P.z / shape));
        ag = double(r);
        bg = double(r * shape);
    }
    V3 u;
    double fi;
    FitCone(draws, P, F1, F2, ag, bg, NAN, u, fi);
    Store(F1, F2, a, u, fi, ag, bg, P, c.values, c.P);
    return true;
}

// The cone's axis along the focal line (as ContractCases.cpp's coaxial family): F1 beside P, F2
// on a drawn axis at a drawn c/a, both on a grid of 2^-30 of the size so that F2 − F1 is exact;
// u = ±(F2 − F1), or that turned by the tilt about a direction across it.
bool ConstructCoaxialHard(const CoaxialRow& row, double shape, Draws& draws, FamilyCase& c) {
    const Ld size = DrawSize(draws);
    double ag, bg;
    GeoidOfShape(shape, size, ag, bg);
    const V3 P = Rounded(PointOnGeoid(draws, ag, bg));
    const V3 w = UnitVector(draws);
    constexpr Ld kCoaxialRatios[] = {0.01L, 0.3L, 0.6L, 0.9L, 0.99L};
    const Ld ratio = kCoaxialRatios[std::min(4, int(5 * draws.Uniform()))];
    const V3 F1raw = Beside(draws, P, size);
    const V3 F2raw = SecondFocus(P, F1raw, w, ratio);
    V3 F1, F2, u;
    if (!CoaxialFociAndAxis(draws, F1raw, F2raw, double(size), row.direction, row.tilt, F1, F2, u))
        return false;
    Store(F1, F2, SemiAxisThrough(P, F1, F2), u, double(AngleDegrees(P, F1, u)), ag, bg, P,
          c.values, c.P);
    return true;
}

// The cone's edge at the horizon (as ContractCases.cpp's horizon family), at the scale: F1 on a
// line tangent to the geoid at P, and the cone's normal at P the geoid's.
bool ConstructHorizonHard(double shape, double scale, Draws& draws, FamilyCase& c) {
    double ag, bg;
    GeoidOfShape(shape, scale * (0.5L + draws.Uniform()), ag, bg);
    V3 n;
    const V3 exact = PointOnGeoid(draws, ag, bg, &n);
    const V3 d = Across(draws, n);
    const Ld reach = std::max(ag, bg) * (0.05L + 1.2L * draws.Uniform());
    const V3 F1 = Rounded(Sub(exact, Mul(reach, d)));
    const V3 P = Rounded(exact);
    const V3 F2 = OtherFocus(draws, P, F1);
    const V3 u = ConeAxis(draws, Unit(Sub(P, F1)), n);
    Store(F1, F2, SemiAxisThrough(P, F1, F2), u, double(AngleDegrees(P, F1, u)), ag, bg, P,
          c.values, c.P);
    return true;
}

}  // namespace

int HardFamilyRows(HardFamily family) {
    switch (family) {
        case HardFamily::FarGeoid:
            return int(std::size(kHardFarDistances)) * kShapes;
        case HardFamily::ThinGeoid:
            return int(std::size(kHardThinShapes)) * kPlaces;
        case HardFamily::NearFoci:
            return int(std::size(kHardFociScales)) * kFociUlps;
        case HardFamily::ThinSpheroid:
            return int(std::size(kHardSpheroidRatios)) * kShapes;
        case HardFamily::Coaxial:
            return int(std::size(kCoaxialRows)) * kCoaxialShapes;
        case HardFamily::Horizon:
            return int(std::size(kHardHorizonShapes)) * kHorizonScales;
    }
    return 0;
}

const char* HardFamilyName(HardFamily family) {
    switch (family) {
        case HardFamily::FarGeoid:
            return "far geoids";
        case HardFamily::ThinGeoid:
            return "discs and needles";
        case HardFamily::NearFoci:
            return "foci ulps apart at 1e+-100 and 1e+-150";
        case HardFamily::ThinSpheroid:
            return "thin spheroids";
        case HardFamily::Coaxial:
            return "coaxial cones";
        case HardFamily::Horizon:
            return "horizons";
    }
    return "";
}

std::string HardFamilyRowLabel(HardFamily family, int row) {
    static const char* const kPlaceNames[] = {"anywhere", "edge", "face", "core plane"};
    char text[64];
    switch (family) {
        case HardFamily::FarGeoid:
            std::snprintf(text, sizeof text, "height %g, bg/ag %g",
                          kHardFarDistances[row / kShapes], kHardShapes[row % kShapes]);
            break;
        case HardFamily::ThinGeoid:
            std::snprintf(text, sizeof text, "bg/ag %g, %s", kHardThinShapes[row / kPlaces],
                          kPlaceNames[row % kPlaces]);
            break;
        case HardFamily::NearFoci:
            std::snprintf(text, sizeof text, "scale %g, %g ulps", kHardFociScales[row / kFociUlps],
                          kHardFociUlps[row % kFociUlps]);
            break;
        case HardFamily::ThinSpheroid:
            std::snprintf(text, sizeof text, "b/a %g, bg/ag %g", kHardSpheroidRatios[row / kShapes],
                          kHardShapes[row % kShapes]);
            break;
        case HardFamily::Coaxial: {
            const CoaxialRow& r = kCoaxialRows[row / kCoaxialShapes];
            if (r.tilt > 0)
                std::snprintf(text, sizeof text, "tilt %g, bg/ag %g", r.tilt,
                              kHardCoaxialShapes[row % kCoaxialShapes]);
            else
                std::snprintf(text, sizeof text, "u = %s(F2 - F1), bg/ag %g",
                              r.direction > 0 ? "" : "-", kHardCoaxialShapes[row % kCoaxialShapes]);
            break;
        }
        case HardFamily::Horizon:
            std::snprintf(text, sizeof text, "bg/ag %g, scale %g",
                          kHardHorizonShapes[row / kHorizonScales],
                          kHardHorizonScales[row % kHorizonScales]);
            break;
    }
    return text;
}

bool ConstructHardCase(HardFamily family, int row, Draws& draws, FamilyCase& c) {
    switch (family) {
        case HardFamily::FarGeoid:
            return ConstructFar(kHardFarDistances[row / kShapes], kHardShapes[row % kShapes], draws,
                                c);
        case HardFamily::ThinGeoid:
            return ConstructThinGeoid(kHardThinShapes[row / kPlaces], kThinPlaces[row % kPlaces],
                                      draws, c);
        case HardFamily::NearFoci:
            return ConstructNearFoci(kHardFociScales[row / kFociUlps],
                                     kHardFociUlps[row % kFociUlps], draws, c);
        case HardFamily::ThinSpheroid:
            return ConstructThinSpheroid(kHardSpheroidRatios[row / kShapes],
                                         kHardShapes[row % kShapes], draws, c);
        case HardFamily::Coaxial:
            return ConstructCoaxialHard(kCoaxialRows[row / kCoaxialShapes],
                                        kHardCoaxialShapes[row % kCoaxialShapes], draws, c);
        case HardFamily::Horizon:
            return ConstructHorizonHard(kHardHorizonShapes[row / kHorizonScales],
                                        kHardHorizonScales[row % kHorizonScales], draws, c);
    }
    return false;
}

}  // namespace prunik::geometry
