#include "tests/geometry/ContractCases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

#include "tests/geometry/CaseConstruction.h"

namespace prunik::geometry {

using namespace construction;

long double ByteDraws::Uniform() {
    if (size_ < 4)
        return 0.5L;
    const std::uint32_t bits = std::uint32_t(data_[0]) | std::uint32_t(data_[1]) << 8 |
                               std::uint32_t(data_[2]) << 16 | std::uint32_t(data_[3]) << 24;
    data_ += 4;
    size_ -= 4;
    return bits * 0x1p-32L;
}

bool ConstructCase(double shape, double foci, double scale, Draws& draws, ConstructedCase& c) {
    // The geoid, its larger semi-axis the row's size.
    const double ag = shape <= 1 ? scale : scale / shape;
    const double bg = shape <= 1 ? scale * shape : scale;

    // P at parametric latitude b and longitude l: on the geoid to its rounding.
    const Ld b = (draws.Uniform() - 0.5L) * kPi;
    const Ld l = 2 * kPi * draws.Uniform();
    const V3 P =
        Rounded({ag * std::cos(b) * std::cos(l), ag * std::cos(b) * std::sin(l), bg * std::sin(b)});

    // F1 at a distance from P comparable with the size. Foci closer than F1's own rounding
    // (c/a below 1e-15) can only differ where F1's coordinate is far smaller than the size: they
    // differ in one coordinate, where F1's is 0, as for a station on an axis.
    const bool oneCoordinate = foci > 0 && foci < 1e-15;
    const int axis = std::min(2, static_cast<int>(3 * draws.Uniform()));
    V3 F1 = Rounded(Add(P, Mul(scale * (0.3L + 1.2L * draws.Uniform()), UnitVector(draws))));
    if (oneCoordinate)
        (axis == 0 ? F1.x : axis == 1 ? F1.y : F1.z) = 0;
    const V3 v = Sub(P, F1);
    const Ld r1 = Norm(v);
    if (r1 < 0.1L * scale)
        return false;

    // F2 = F1 + 2c·w with c/a = foci, a = (PF1 + PF2)/2: with p = v·w, PF2² = r1² − 4cp + 4c²
    // and 2c/foci − r1 = PF2 give c = foci·(r1 − foci·p)/(1 − foci²).
    V3 F2 = F1;
    if (foci > 0) {
        V3 w = UnitVector(draws);
        if (oneCoordinate)
            w = {0, 0, 0}, (axis == 0   ? w.x
                            : axis == 1 ? w.y
                                        : w.z) = draws.Uniform() < 0.5L ? -1 : 1;
        const Ld f = foci;
        Ld halfFocal = f * (r1 - f * Dot(v, w)) / (1 - f * f);
        if (foci == kTinyFoci)
            halfFocal = std::max(halfFocal, Ld(std::numeric_limits<double>::min()) / 2);
        F2 = Rounded(Add(F1, Mul(2 * halfFocal, w)));
    }
    const V3 w2 = Sub(P, F2);
    const Ld r2 = Norm(w2);
    const double a = static_cast<double>((r1 + r2) / 2);

    // The axis at a random direction and length; fi the angle of P − F1 from it.
    const Ld length = std::pow(10.0L, 6 * draws.Uniform() - 3);
    const V3 u = Rounded(Mul(length, UnitVector(draws)));
    const Ld angle = std::atan2(Norm(Cross(v, u)), Dot(v, u));
    const double fi = static_cast<double>(angle * 180 / kPi);
    if (fi < 1e-3 || fi > 180 - 1e-3)
        return false;
    const V3 focal = Sub(F2, F1);
    if (Norm(focal) > 0 && Norm(Cross(Unit(focal), Unit(u))) < 1e-6L)
        return false;

    Store(F1, F2, a, u, fi, ag, bg, P, c.values, c.P);
    const Ld L = std::max({Norm(F1), Norm(F2), Ld(a), Ld(ag), Ld(bg)});
    c.scale = double(L);

    // The normals at P: the spheroid's v/|v| + w/|w|, the cone's the part of u across v, the
    // geoid's (x/ag², y/ag², z/bg²), scaled by the size first so that nothing leaves the range.
    const V3 spheroidNormal = Unit(Add(Unit(v), Unit(w2)));
    const V3 uHat = Unit(u), vHat = Unit(v);
    const V3 coneNormal = Unit(Sub(uHat, Mul(Dot(uHat, vHat), vHat)));
    const V3 Ps = Mul(1 / L, P);
    const Ld ags = ag / L, bgs = bg / L;
    const V3 geoidNormal = Unit({Ps.x / (ags * ags), Ps.y / (ags * ags), Ps.z / (bgs * bgs)});
    const V3 tangent = Cross(spheroidNormal, coneNormal);
    c.sineNormals = Norm(tangent);
    c.sineCrossing = std::fabs(Dot(Unit(tangent), geoidNormal));

    // Radii of curvature at P: the geoid's meridian q^(3/2)/(ag·bg) and prime vertical
    // ag·√q/bg, q = ag²·sin²b + bg²·cos²b; the cone's across its generatrix, PF1·|tan fi|;
    // the spheroid's smallest anywhere, b²/a = (a² − c²)/a.
    const Ld q = ags * ags * std::sin(b) * std::sin(b) + bgs * bgs * std::cos(b) * std::cos(b);
    const Ld meridian = q * std::sqrt(q) / (ags * bgs);
    const Ld primeVertical = ags * std::sqrt(q) / bgs;
    const Ld cone = r1 / L * std::fabs(std::tan(angle));
    const Ld as = a / L, cs = Norm(focal) / 2 / L;
    const Ld spheroid = (as - cs) * (as + cs) / as;
    c.radius = std::min({meridian, primeVertical, cone, spheroid});
    // A thin geoid lies within its smaller semi-axis of its core: the axis z of a needle, the
    // plane z = 0 of a disc.
    const V3 t = Unit(tangent);
    const Ld sineCore = ag < bg ? std::sqrt(t.x * t.x + t.y * t.y) : std::fabs(t.z);
    const bool crosses = c.sineNormals >= kGoodSine && c.sineCrossing >= kGoodSine;
    c.thin = std::min(ags, bgs) <= kThinGeoid && sineCore >= kThinCrossingSine;
    c.good = crosses && (c.radius >= kGoodRadius || c.thin);
    return true;
}

namespace {

// A spheroid of minor ratio b/a = ratio first, P on it at a fraction along its major axis drawn
// uniformly, then the geoid through P and the cone. Down to 1e-4 the foci lie along any
// direction; thinner, where rounding the foci would change b² by more than itself, the focal
// vector is (w1, w2, 0) with w1 = 2a·cos γ rounded and w2 = √(4a² − w1² − 4a²·ratio²) rounded,
// which leaves 4a² − |w|² within a relative 2γ²·2^-53/ratio² of 4a²·ratio² (γ ≤ 1e5·ratio keeps
// that below 1e-5), and its coordinates are then permuted and mirrored at random.
bool ConstructThin(Ld ratio, Draws& draws, FamilyCase& c) {
    const double scale = DrawScale(draws);
    const double a = double(scale * (0.3L + 1.2L * draws.Uniform()));
    V3 F1, F2;
    Ld b;
    if (ratio >= 1e-4L) {
        const V3 S = Mul(scale * (0.2L + draws.Uniform()), UnitVector(draws));
        const V3 w = UnitVector(draws);
        const Ld c0 = a * std::sqrt((1 - ratio) * (1 + ratio));
        F1 = Rounded(Add(S, Mul(c0, w)));
        F2 = Rounded(Sub(S, Mul(c0, w)));
        b = a * ratio;
    } else {
        const Ld gamma = std::min(0.3L, 2 * ratio * std::pow(10.0L, 4.7L * draws.Uniform()));
        const double w1 = double(2 * Ld(a) * std::cos(gamma));
        const double x1 = double(scale * (2 * draws.Uniform() - 1));
        const double z1 = double(scale * (2 * draws.Uniform() - 1));
        const double x2 = double(Ld(x1) + w1);
        // The focal x-distance as rounded, exactly: x1 and x2 lie within 2^11 of each other.
        const Ld realized = Ld(x2) - x1;
        const Ld delta = 2 * Ld(a) - realized;  // exact: realized is within a factor 2 of 2a
        const Ld w2squared = 4 * Ld(a) * delta - delta * delta - 4 * Ld(a) * a * ratio * ratio;
        if (!(w2squared > 0))
            return false;
        const double w2 = double(std::sqrt(w2squared));
        const double f1[3] = {x1, 0, z1}, f2[3] = {x2, w2, z1};  // f2 − f1 exact
        // A signed permutation of the coordinates.
        const int shift = std::min(2, int(3 * draws.Uniform()));
        const bool swap = draws.Uniform() < 0.5L;
        Ld g1[3], g2[3];
        for (int i = 0; i < 3; ++i) {
            int j = (i + shift) % 3;
            if (swap && j != 2)
                j = 1 - j;
            const Ld sign = draws.Uniform() < 0.5L ? -1 : 1;
            g1[j] = sign * f1[i];
            g2[j] = sign * f2[i];
        }
        F1 = {g1[0], g1[1], g1[2]};
        F2 = {g2[0], g2[1], g2[2]};
        b = a * ratio;
    }
    const V3 axis = Sub(F1, F2);
    const Ld focal = Norm(axis);
    if (!(focal < 2 * Ld(a)))
        return false;
    const V3 S = Mul(0.5L, Add(F1, F2));
    const V3 e = focal > 0 ? Mul(1 / focal, axis) : UnitVector(draws);
    const Ld along = 2 * draws.Uniform() - 1;
    const V3 P = Add(
        S, Add(Mul(a * along, e), Mul(b * std::sqrt((1 - along) * (1 + along)), Across(draws, e))));
    if (Norm(P) < 0.05L * scale)
        return false;
    double ag, bg;
    GeoidThrough(draws, P, ag, bg);
    V3 u;
    double fi;
    FitCone(draws, P, F1, F2, ag, bg, NAN, u, fi);
    Store(F1, F2, a, u, fi, ag, bg, P, c.values, c.P);
    return true;
}

// Foci some units in the last place apart (each coordinate of F2 moved by that many of F1's, up
// or down or not, at least one moved), or at c/a = ratio, or coincident; P on the geoid and F1
// beside it, a through P, the cone through P.
bool ConstructFoci(const FociRow& row, Draws& draws, FamilyCase& c) {
    const double scale = DrawScale(draws);
    double ag, bg;
    DrawGeoid(draws, scale, ag, bg);
    V3 P, F1;
    if (draws.Uniform() < 0.5L) {
        P = Rounded(PointOnGeoid(draws, ag, bg));
        F1 = Rounded(Add(P, Mul(scale * (0.05L + 1.2L * draws.Uniform()), UnitVector(draws))));
    } else {
        // A satellite: F1 at a height of 0.003 to 0.3 of the size over a point Q of the geoid, P on
        // the geoid within a few heights of Q.
        V3 normal;
        const V3 Q = PointOnGeoid(draws, ag, bg, &normal);
        const Ld height = scale * std::pow(10.0L, 2 * draws.Uniform() - 2.5L);
        F1 = Rounded(Add(Q, Mul(height, normal)));
        const V3 near = Add(Q, Mul(height * 4 * draws.Uniform(), Across(draws, normal)));
        // Back onto the geoid along the radius.
        const Ld r = std::sqrt(near.x * near.x / (Ld(ag) * ag) + near.y * near.y / (Ld(ag) * ag) +
                               near.z * near.z / (Ld(bg) * bg));
        P = Rounded(Mul(1 / r, near));
    }
    V3 F2 = F1;
    if (row.ulps > 0) {
        Ld f1[3] = {F1.x, F1.y, F1.z}, f2[3];
        bool moved = false;
        for (int i = 0; i < 3; ++i) {
            const int step = std::min(2, int(3 * draws.Uniform())) - 1;
            moved = moved || step != 0;
            const double x = double(f1[i]);
            const double ulp = std::nextafter(std::fabs(x), INFINITY) - std::fabs(x);
            f2[i] = double(f1[i] + step * row.ulps * ulp);
        }
        if (!moved)
            f2[0] = std::nextafter(double(f1[0]), INFINITY);
        F2 = {f2[0], f2[1], f2[2]};
    } else if (row.ratio > 0) {
        F2 = Rounded(SecondFocus(P, F1, UnitVector(draws), row.ratio));
    }
    const double a = SemiAxisThrough(P, F1, F2);
    V3 u;
    double fi;
    FitCone(draws, P, F1, F2, ag, bg, NAN, u, fi);
    Store(F1, F2, a, u, fi, ag, bg, P, c.values, c.P);
    return true;
}

// c/a of the spheroids of the far geoids and the cones: coincident foci to far apart.
constexpr Ld kFarRatios[] = {0, 1e-9L, 1e-6L, 1e-3L, 0.5L, 0.9L};

// A focus at the height distance·size above a point Q of the geoid (on it at 0), the other at a
// drawn c/a, which of the two is F1 (the apex) drawn; P another point of the geoid.
bool ConstructFarGeoid(double distance, Draws& draws, FamilyCase& c) {
    const double scale = DrawScale(draws);
    double ag, bg;
    DrawGeoid(draws, scale, ag, bg);
    V3 normal;
    const V3 Q = PointOnGeoid(draws, ag, bg, &normal);
    const V3 P = Rounded(PointOnGeoid(draws, ag, bg));
    V3 F1 = Rounded(Add(Q, Mul(distance * scale, normal)));
    if (Norm(Sub(P, F1)) < 0.05L * scale)
        return false;
    const Ld ratio = kFarRatios[std::min(5, int(6 * draws.Uniform()))];
    V3 F2 = Rounded(SecondFocus(P, F1, UnitVector(draws), ratio));
    if (draws.Uniform() < 0.5L)
        std::swap(F1, F2);
    if (Norm(Sub(P, F1)) < 0.05L * scale)
        return false;
    const double a = SemiAxisThrough(P, F1, F2);
    V3 u;
    double fi;
    FitCone(draws, P, F1, F2, ag, bg, NAN, u, fi);
    Store(F1, F2, a, u, fi, ag, bg, P, c.values, c.P);
    return true;
}

// The cone of angle phi about an axis made to pass it through P, F1 beside P, the other focus at
// a drawn c/a; fi one of the angle's names, drawn.
bool ConstructCone(double phi, Draws& draws, FamilyCase& c) {
    const double scale = DrawScale(draws);
    double ag, bg;
    DrawGeoid(draws, scale, ag, bg);
    const V3 P = Rounded(PointOnGeoid(draws, ag, bg));
    const V3 F1 = Rounded(Add(P, Mul(scale * (0.05L + 1.2L * draws.Uniform()), UnitVector(draws))));
    const Ld ratio = kFarRatios[std::min(5, int(6 * draws.Uniform()))];
    const V3 F2 = Rounded(SecondFocus(P, F1, UnitVector(draws), ratio));
    const double a = SemiAxisThrough(P, F1, F2);
    V3 u;
    double unnamed;
    FitCone(draws, P, F1, F2, ag, bg, phi, u, unnamed);
    const int name = std::min(kConeNames - 1, int(kConeNames * draws.Uniform()));
    Store(F1, F2, a, u, ConeName(phi, name), ag, bg, P, c.values, c.P);
    return true;
}

// The cone's axis along the focal line: F1 beside P, the axis drawn, F2 on it at a drawn c/a, both
// foci on a grid of 2^-30 of the size so that F2 − F1 is exact; u = ±(F2 − F1), or that turned by
// the tilt about a direction across it, and fi the angle of P − F1 from u.
bool ConstructCoaxial(const CoaxialRow& row, Draws& draws, FamilyCase& c) {
    const double scale = DrawScale(draws);
    double ag, bg;
    DrawGeoid(draws, scale, ag, bg);
    const V3 P = Rounded(PointOnGeoid(draws, ag, bg));
    const V3 w = UnitVector(draws);
    constexpr Ld kCoaxialRatios[] = {0.01L, 0.3L, 0.6L, 0.9L, 0.99L};
    const Ld ratio = kCoaxialRatios[std::min(4, int(5 * draws.Uniform()))];
    const V3 F1raw = Add(P, Mul(scale * (0.05L + 1.2L * draws.Uniform()), UnitVector(draws)));
    const V3 F2raw = SecondFocus(P, F1raw, w, ratio);
    V3 F1, F2, u;
    if (!CoaxialFociAndAxis(draws, F1raw, F2raw, scale, row.direction, row.tilt, F1, F2, u))
        return false;
    const double a = SemiAxisThrough(P, F1, F2);
    Store(F1, F2, a, u, double(AngleDegrees(P, F1, u)), ag, bg, P, c.values, c.P);
    return true;
}

// The cone's edge at the horizon: P on the geoid of the row's shape, F1 on a line tangent to the
// geoid at P, and the cone's axis u = cos φ·d + sin φ·(±n), d the direction from F1 to P and n the
// geoid's normal there, so that the cone's normal at P is the geoid's: the cone is tangent to the
// geoid at P, and so is the curve on it, which touches the geoid at P or crosses it twice beside
// it, as the inputs round. The other focus at a drawn c/a, φ from 10 to 170 degrees.
bool ConstructHorizon(double shape, Draws& draws, FamilyCase& c) {
    const double scale = DrawScale(draws);
    const double ag = shape <= 1 ? scale : scale / shape;
    const double bg = shape <= 1 ? scale * shape : scale;
    V3 n;
    const V3 P = PointOnGeoid(draws, ag, bg, &n);
    const V3 d = Across(draws, n);
    const V3 F1 = Rounded(Sub(P, Mul(scale * (0.05L + 1.2L * draws.Uniform()), d)));
    const Ld ratio = kFarRatios[std::min(5, int(6 * draws.Uniform()))];
    const V3 F2 = Rounded(SecondFocus(P, F1, UnitVector(draws), ratio));
    const double a = SemiAxisThrough(P, F1, F2);
    const Ld phi = (10 + 160 * draws.Uniform()) * kPi / 180;
    const Ld side = draws.Uniform() < 0.5L ? -1 : 1;
    const Ld length = std::pow(10.0L, 6 * draws.Uniform() - 3);
    const V3 u = Rounded(Mul(length, Add(Mul(std::cos(phi), d), Mul(side * std::sin(phi), n))));
    Store(F1, F2, a, u, double(AngleDegrees(P, F1, u)), ag, bg, P, c.values, c.P);
    return true;
}

// A station, a low or a high satellite over the point Q of WGS84 (normal n), its height drawn.
V3 EarthPlace(Draws& draws, const V3& Q, const V3& n, Ld& height) {
    const int kind = std::min(2, int(3 * draws.Uniform()));
    height = kind == 0   ? 3e3L * draws.Uniform()
             : kind == 1 ? 3e5L + 1.7e6L * draws.Uniform()
                         : 2e7L + 1.6e7L * draws.Uniform();
    return Add(Q, Mul(height, n));
}

}  // namespace

bool ConstructEarthCase(Draws& draws, FamilyCase& c) {
    constexpr double ag = 6378137.0, bg = 6356752.314245;
    V3 n1, n2;
    const V3 Q1 = PointOnGeoid(draws, ag, bg, &n1);
    Ld h1, h2;
    const V3 F1 = Rounded(EarthPlace(draws, Q1, n1, h1));
    // P within a few of F1's heights (or 3000 km) of Q1, back on the geoid along its radius.
    const Ld reach = std::fmin(4 * std::fmax(h1, Ld(3e6)), Ld(6e6)) * draws.Uniform();
    const V3 near = Add(Q1, Mul(reach, Across(draws, n1)));
    const Ld r = std::sqrt((near.x * near.x + near.y * near.y) / (Ld(ag) * ag) +
                           near.z * near.z / (Ld(bg) * bg));
    const V3 P = Rounded(Mul(1 / r, near));
    const V3 Q2 = PointOnGeoid(draws, ag, bg, &n2);
    const V3 F2 = Rounded(EarthPlace(draws, Q2, n2, h2));
    const double a = SemiAxisThrough(P, F1, F2);
    const V3 u = Rounded(Mul(std::pow(10.0L, 6 * draws.Uniform() - 3), UnitVector(draws)));
    const double fi = double(AngleDegrees(P, F1, u));
    if (!(fi >= 0.1 && fi <= 179.9))
        return false;
    Store(F1, F2, a, u, fi, ag, bg, P, c.values, c.P);
    return true;
}

int FamilyRows(CaseFamily family) {
    switch (family) {
        case CaseFamily::Thin:
            return int(std::size(kThinRatios));
        case CaseFamily::Foci:
            return int(std::size(kFociRows));
        case CaseFamily::FarGeoid:
            return int(std::size(kFarDistances));
        case CaseFamily::Cone:
            return int(std::size(kConeAngles));
        case CaseFamily::Coaxial:
            return int(std::size(kCoaxialRows));
        case CaseFamily::Horizon:
            return int(std::size(kHorizonShapes));
    }
    return 0;
}

const char* FamilyName(CaseFamily family) {
    switch (family) {
        case CaseFamily::Thin:
            return "thin spheroids, by b/a";
        case CaseFamily::Foci:
            return "foci coming together, F2 - F1 in ulps of F1 or c/a";
        case CaseFamily::FarGeoid:
            return "far geoids, a focus's height over the geoid's size";
        case CaseFamily::Cone:
            return "narrow and wide cones, by the angle (fi any of its names)";
        case CaseFamily::Coaxial:
            return "the cone's axis along the focal line, or tilted off it (radians)";
        case CaseFamily::Horizon:
            return "the cone tangent to the geoid, by the geoid's shape bg/ag";
    }
    return "";
}

std::string FamilyRowLabel(CaseFamily family, int row) {
    char text[48];
    switch (family) {
        case CaseFamily::Thin:
            std::snprintf(text, sizeof text, "b/a %g", kThinRatios[row]);
            break;
        case CaseFamily::Foci:
            if (kFociRows[row].ulps > 0)
                std::snprintf(text, sizeof text, "%g ulps", kFociRows[row].ulps);
            else if (kFociRows[row].ratio > 0)
                std::snprintf(text, sizeof text, "c/a %g", kFociRows[row].ratio);
            else
                std::snprintf(text, sizeof text, "F1 = F2");
            break;
        case CaseFamily::FarGeoid:
            std::snprintf(text, sizeof text, "height %g", kFarDistances[row]);
            break;
        case CaseFamily::Cone:
            std::snprintf(text, sizeof text, "angle %.9g", kConeAngles[row]);
            break;
        case CaseFamily::Coaxial:
            if (kCoaxialRows[row].tilt > 0)
                std::snprintf(text, sizeof text, "tilt %g", kCoaxialRows[row].tilt);
            else
                std::snprintf(text, sizeof text, "u = %s(F2 - F1)",
                              kCoaxialRows[row].direction > 0 ? "" : "-");
            break;
        case CaseFamily::Horizon:
            std::snprintf(text, sizeof text, "bg/ag %g", kHorizonShapes[row]);
            break;
    }
    return text;
}

bool ConstructFamilyCase(CaseFamily family, int row, Draws& draws, FamilyCase& c) {
    bool made = false;
    switch (family) {
        case CaseFamily::Thin:
            made = ConstructThin(kThinRatios[row], draws, c);
            break;
        case CaseFamily::Foci:
            made = ConstructFoci(kFociRows[row], draws, c);
            break;
        case CaseFamily::FarGeoid:
            made = ConstructFarGeoid(kFarDistances[row], draws, c);
            break;
        case CaseFamily::Cone:
            made = ConstructCone(kConeAngles[row], draws, c);
            break;
        case CaseFamily::Coaxial:
            made = ConstructCoaxial(kCoaxialRows[row], draws, c);
            break;
        case CaseFamily::Horizon:
            made = ConstructHorizon(kHorizonShapes[row], draws, c);
            break;
    }
    return made && std::all_of(std::begin(c.values), std::end(c.values),
                               [](double v) { return std::isfinite(v); });
}

void ApplySymmetryToPoint(int symmetry, const double* in, double* out) {
    // Bit 0: swap x and y; bits 1 to 3: mirror x, y, z (after the swap).
    double x = in[0], y = in[1], z = in[2];
    if (symmetry & 1)
        std::swap(x, y);
    out[0] = symmetry & 2 ? -x : x;
    out[1] = symmetry & 4 ? -y : y;
    out[2] = symmetry & 8 ? -z : z;
}

void ApplySymmetry(int symmetry, const double* in, double* out) {
    std::copy(in, in + 13, out);
    for (int vector : {0, 3, 7})
        ApplySymmetryToPoint(symmetry, in + vector, out + vector);
}

void TurnPoint(const double* in, long double angle, const long double* axis, double* out) {
    // Rodrigues: v·cos + (k × v)·sin + k·(k·v)·(1 − cos).
    const V3 k = axis ? V3{axis[0], axis[1], axis[2]} : V3{0, 0, 1};
    const V3 v{in[0], in[1], in[2]};
    const V3 turned = Add(Add(Mul(std::cos(angle), v), Mul(std::sin(angle), Cross(k, v))),
                          Mul(Dot(k, v) * (1 - std::cos(angle)), k));
    out[0] = double(turned.x), out[1] = double(turned.y), out[2] = double(turned.z);
}

void TurnCase(const double* in, long double angle, const long double* axis, double* out) {
    std::copy(in, in + 13, out);
    for (int vector : {0, 3, 7})
        TurnPoint(in + vector, angle, axis, out + vector);
}

}  // namespace prunik::geometry
