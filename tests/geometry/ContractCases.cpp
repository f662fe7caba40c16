#include "tests/geometry/ContractCases.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Ld = long double;

constexpr Ld kPi = 3.141592653589793238462643383279502884L;

struct V3 {
    Ld x, y, z;
};

V3 Sub(const V3& a, const V3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 Add(const V3& a, const V3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 Mul(Ld s, const V3& a) {
    return {s * a.x, s * a.y, s * a.z};
}
Ld Dot(const V3& a, const V3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(const V3& a, const V3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Lengths from the largest component, so that no square leaves the range.
Ld Norm(const V3& a) {
    const Ld m = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
    if (m == 0)
        return 0;
    const V3 s = Mul(1 / m, a);
    return m * std::sqrt(Dot(s, s));
}
V3 Unit(const V3& a) {
    return Mul(1 / Norm(a), a);
}
V3 Rounded(const V3& a) {
    return {static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(a.z)};
}

// Uniform on the unit sphere, with no rejection, so that a fuzzer's bytes always give one.
V3 UnitVector(Draws& draws) {
    const Ld z = 2 * draws.Uniform() - 1;
    const Ld longitude = 2 * kPi * draws.Uniform();
    const Ld r = std::sqrt(1 - z * z);
    return {r * std::cos(longitude), r * std::sin(longitude), z};
}

}  // namespace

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

    const double values[13] = {double(F1.x),
                               double(F1.y),
                               double(F1.z),
                               double(F2.x),
                               double(F2.y),
                               double(F2.z),
                               a,
                               double(u.x),
                               double(u.y),
                               double(u.z),
                               fi,
                               ag,
                               bg};
    std::copy(std::begin(values), std::end(values), c.values);
    c.P[0] = double(P.x), c.P[1] = double(P.y), c.P[2] = double(P.z);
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
