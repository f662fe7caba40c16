// The fallback: the section from the spheroid's own frame, and its crossings with the geoid.
#include "geometry/Fallback.h"

#include <algorithm>
#include <cmath>

#include "elementary/Extended.h"
#include "geometry/Contract.h"
#include "geometry/GeoidRoots.h"
#include "geometry/Spheroid.h"

namespace prunik::geometry {

namespace {

// s·A + t·B, the geometry's Combine as a value.
Vec4 Sum(double s, const Vec4& A, double t, const Vec4& B) {
    Vec4 R;
    Combine(A, B, s, t, R);
    return R;
}

// A quarter turn, in the degrees of fi.
constexpr double kQuarterTurn = 90;
// A section within this of its centre, in the scaled frame (a size in [1/2, 1)), lies within 2^-44
// of the case's size of its centre all round: the cone is the ray it is to within the contract
// (1e-12, about 2^-40), and its crossings, if any, can't be told apart from one point.
constexpr Extended kPointSection = 0x1p-44L;
// A point is moved onto a thin geoid's surface (OntoThinGeoid) only where its first-order distance
// lies beyond this part of the contract's check, which it would fail, and by at most kOntoSurface
// of the case's size, a ninth of that check: at a disc's rim the faces lie bg·√(−g) from its
// mid-plane, 1e-15 of the case for the dips of g to −4e-6 found there.
constexpr Extended kOntoSurfaceFrom = 0.999L;
constexpr Extended kOntoSurface = 0x1p-44L;
// Two unit directions whose dot product is below this are square to each other to within a few
// roundings.
constexpr Extended kSquareDirections = 0x1p-50L;
// Taking the part along e1 out of a unit vector leaves it square to e1 to a rounding unless the
// vector ran along e1 to within a rounding; each pass makes that so for the next.
constexpr int kSquaringPasses = 3;

// A unit vector square to the unit vector v: v crossed with the coordinate axis least along it.
Vec4 SquareTo(const Vec4& v) {
    const double ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    const Vec4 other = ax <= ay && ax <= az ? Vec4{.w = 0, .x = 1, .y = 0, .z = 0}
                       : ay <= az           ? Vec4{.w = 0, .x = 0, .y = 1, .z = 0}
                                            : Vec4{.w = 0, .x = 0, .y = 0, .z = 1};
    Vec4 across;
    Cross3(v, other, across);
    Vec4 unit;
    UnitVector(across, unit);
    return unit;
}

// The distance from F1 to the spheroid along the direction g (any length near 1), by the focal
// polar equation r = b²/(a + c·cos θ), θ the angle from the axis towards F1. It is written
// a + c·cos θ = (a − c) + c·(1 + cos θ), with a − c = b²/(a + c), and 1 + cos θ as sin²θ/(1 − cos
// θ) where θ is obtuse, the sine from the cross product: so nothing cancels however thin the
// spheroid and however nearly g points at F2, and r belongs to g as it is stored, not to the angle
// it was formed from.
Extended FocalRadius(const SpheroidFrame& s, const Vec4& g) {
    const Extended gx = g.x, gy = g.y, gz = g.z;
    const Extended length = std::sqrt((gx * gx + gy * gy) + gz * gz);
    const Extended cosTheta = ((gx * s.axis[0] + gy * s.axis[1]) + gz * s.axis[2]) / length;
    Extended onePlusCos = 1 + cosTheta;
    if (cosTheta < 0) {
        const Extended cx = gy * s.axis[2] - gz * s.axis[1];
        const Extended cy = gz * s.axis[0] - gx * s.axis[2];
        const Extended cz = gx * s.axis[1] - gy * s.axis[0];
        const Extended sin2 = ((cx * cx + cy * cy) + cz * cz) / (length * length);
        onePlusCos = sin2 / (1 - cosTheta);
    }
    const Extended aMinusC = s.b2 / (s.a + s.c);
    return s.b2 / (aMinusC + s.c * onePlusCos) / length;
}

// The cone angle's cosine and sine as the section takes them (ConeAngleCosSin), but exact where fi
// is a whole number of quarter turns: the cone of 90 degrees is the plane square to u, with no
// tilt of a rounded π/2 (6e-17) that would lift it off the mid-plane of a disc it lies in, and one
// of 0 or 180 the ray along ±u.
void FallbackConeAngle(double fi, double& cosPhi, double& sinPhi) {
    if (std::fmod(fi, kQuarterTurn) != 0) {
        ConeAngleCosSin(fi, cosPhi, sinPhi);
        return;
    }
    // fmod is exact: the quarter turns of fi within one turn, −3 to 3.
    const int quarters = static_cast<int>(std::fmod(fi, 4 * kQuarterTurn) / kQuarterTurn);
    constexpr double kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
    cosPhi = kCos[(quarters + 4) % 4];
    sinPhi = kSin[(quarters + 4) % 4];
}

// The section in the scaled frame. The meridian plane holds the spheroid's axis e1 and the cone's
// axis; e2 is its direction across e1 on the side of u, and α the angle from e1 to u. Where no
// such plane is defined (coincident foci, whose sphere has every plane through the cone's axis as
// a meridian, or u along the foci line, where the section is a circle about it), any plane through
// both axes serves.
void FocalSection(const Vec4& F1, const Vec4& F2, double a, const Vec4& u, double fi,
                  SectionEllipse& E) {
    double cosPhiStored, sinPhiStored;
    FallbackConeAngle(fi, cosPhiStored, sinPhiStored);
    const Extended cosPhi = cosPhiStored, sinPhi = sinPhiStored;

    SpheroidFrame s;
    FormSpheroidFrame(F1, F2, a, s);
    Vec4 axis;
    UnitVector(u, axis);
    Vec4 e1 = s.c > 0 ? Vec4{.w = 0,
                             .x = static_cast<double>(s.axis[0]),
                             .y = static_cast<double>(s.axis[1]),
                             .z = static_cast<double>(s.axis[2])}
                      : SquareTo(axis);
    const double along = static_cast<double>(ExtendedDot3(axis, e1));
    const Vec4 across = Sum(1, axis, -along, e1);
    // |across| is sin α without the cancellation of √(1 − cos²α) near 0 and π.
    Extended cosAlpha = along;
    Extended sinAlpha = static_cast<double>(ExtendedNorm3(across));
    Vec4 e2{.w = 0, .x = 0, .y = 0, .z = 0};
    if (sinAlpha > 0) {
        // A small across keeps a part along e1 of a rounding of the axis; taken out once more,
        // from the unit vector, it leaves e2 square to e1 to a rounding of its own, unless across
        // was mostly rounding itself: then once more.
        UnitVector(across, e2);
        for (int pass = 0;
             pass < kSquaringPasses && !(std::fabs(ExtendedDot3(e1, e2)) < kSquareDirections);
             ++pass)
            UnitVector(Sum(1, e2, static_cast<double>(-ExtendedDot3(e2, e1)), e1), e2);
    }
    // An across that is all rounding, or none at all, leaves no e2 square to e1: u runs along the
    // foci line (to within its rounding), and every plane through it is a meridian.
    if (!(ExtendedNorm3(e2) > 0.5L && std::fabs(ExtendedDot3(e1, e2)) < kSquareDirections)) {
        e2 = SquareTo(e1);
        cosAlpha = along < 0 ? -1 : 1;
        sinAlpha = 0;
    }
    Vec4 e3;
    Cross3(e1, e2, e3);

    // The generatrices in the meridian plane at α + φ and α − φ from e1.
    const double cosTheta1 = cosPhi * cosAlpha - sinPhi * sinAlpha;
    const double sinTheta1 = sinPhi * cosAlpha + cosPhi * sinAlpha;
    const double cosTheta2 = cosPhi * cosAlpha + sinPhi * sinAlpha;
    const double sinTheta2 = -sinPhi * cosAlpha + cosPhi * sinAlpha;
    const Vec4 g1 = Sum(cosTheta1, e1, sinTheta1, e2);
    const Vec4 g2 = Sum(cosTheta2, e1, sinTheta2, e2);
    // Each radius is per unit of its g as stored, so that P = F1 + r·g lies on the spheroid.
    const double r1 = static_cast<double>(FocalRadius(s, g1));
    const double r2 = static_cast<double>(FocalRadius(s, g2));

    // P1 = F1 + r1·g1 and P2 = F1 + r2·g2 end the axis in the meridian plane; V1 is half their
    // difference, formed from the generatrices so that a small section loses nothing to F1.
    E.M = Vec4{.w = 1,
               .x = static_cast<double>(F1.x + (Extended(r1) * g1.x + Extended(r2) * g2.x) / 2),
               .y = static_cast<double>(F1.y + (Extended(r1) * g1.y + Extended(r2) * g2.y) / 2),
               .z = static_cast<double>(F1.z + (Extended(r1) * g1.z + Extended(r2) * g2.z) / 2)};
    E.V1 = Sum(r1 / 2, g1, -r2 / 2, g2);
    // The minor semi-axis of a cone's section through generatrices cut at r1 and r2 from the apex
    // is |sin φ|·√(r1·r2): both radii are positive, so nothing cancels at small φ.
    const double t = static_cast<double>(std::fabs(sinPhi) * std::sqrt(Extended(r1) * r2));
    E.V2 = Sum(t, e3, 0, e3);
}

Vec4 Unscaled(const Vec4& v, double w, int exponent) {
    return Vec4{.w = w,
                .x = std::ldexp(v.x, exponent),
                .y = std::ldexp(v.y, exponent),
                .z = std::ldexp(v.z, exponent)};
}

// Each valid line's coefficients, the line through its two crossings ξ = (1, cos θ, sin θ):
// ℓ = ξ1 × ξ2.
void JoinCrossings(ResultPoints& R) {
    for (ResultLine& line : R.line) {
        if (!line.valid)
            continue;
        const Extended c1 = line.param[0][0], s1 = line.param[0][1];
        const Extended c2 = line.param[1][0], s2 = line.param[1][1];
        line.coeffs[0] = static_cast<double>(c1 * s2 - s1 * c2);
        line.coeffs[1] = static_cast<double>(s1 - s2);
        line.coeffs[2] = static_cast<double>(c2 - c1);
    }
}

// The distance of P from the geoid of semi-axes ag, bg to first order, as the contract measures
// it: |g|/|∇g|; infinite at the centre, where ∇g vanishes.
Extended GeoidDistance(const Vec4& P, Extended ag, Extended bg) {
    const Extended x = P.x / ag, y = P.y / ag, z = P.z / bg;
    const Extended g = (x * x + y * y) + z * z - 1;
    const Extended gradient =
        2 * std::sqrt((x / ag) * (x / ag) + (y / ag) * (y / ag) + (z / bg) * (z / bg));
    return gradient > 0 ? std::fabs(g) / gradient : INFINITY;
}

// The scaled case's geoid and size, for the points' last step.
struct ScaledGeoid {
    Extended ag, bg, size;
};

// P inside a geoid thinner than the contract, by its core (a disc's mid-plane by its rim, a
// needle's axis by its tip), lies within the contract of its surface, yet the first order's |∇g|
// vanishes there with the core's coordinate and |g|/|∇g| reads as the gap to the rim or the tip.
// Where that keeps P from the contract's check, it goes along the thin axes to the surface, where
// g is a rounding, if that moves it by at most kOntoSurface of the case's size: far below the
// contract of the spheroid and the cone, whose distances it can change by no more.
Vec4 OntoThinGeoid(const Vec4& P, const ScaledGeoid& geoid) {
    const Extended ag = geoid.ag, bg = geoid.bg;
    if (!(GeoidDistance(P, ag, bg) > kOntoSurfaceFrom * kContractCheckTolerance * geoid.size))
        return P;
    const Extended x = P.x / ag, y = P.y / ag, z = P.z / bg;
    Vec4 Q = P;
    if (bg < ag) {
        const Extended across = x * x + y * y;
        if (!(across < 1))
            return P;
        Q.z = static_cast<double>(std::copysign(bg * std::sqrt(1 - across), Extended(P.z)));
    } else if (ag < bg) {
        const Extended rho = std::sqrt(x * x + y * y);
        if (!(z * z < 1) || !(rho > 0))
            return P;
        const Extended stretch = std::sqrt(1 - z * z) / rho;
        Q.x = static_cast<double>(P.x * stretch);
        Q.y = static_cast<double>(P.y * stretch);
    } else {
        return P;
    }
    const Extended dx = Extended(Q.x) - P.x, dy = Extended(Q.y) - P.y, dz = Extended(Q.z) - P.z;
    const Extended moved = std::sqrt((dx * dx + dy * dy) + dz * dz);
    return moved <= kOntoSurface * geoid.size && GeoidDistance(Q, ag, bg) < GeoidDistance(P, ag, bg)
               ? Q
               : P;
}

// Crossing j of the line at (cos θ, sin θ) = (c, s) of the scaled ellipse E, its point unscaled.
void SetCrossing(const SectionEllipse& E, Extended c, Extended s, const ScaledGeoid& geoid,
                 int exponent, ResultLine& line, int j) {
    line.valid = true;
    line.param[j][0] = static_cast<double>(c);
    line.param[j][1] = static_cast<double>(s);
    const Vec4 P{.w = 1,
                 .x = static_cast<double>((E.M.x + c * E.V1.x) + s * E.V2.x),
                 .y = static_cast<double>((E.M.y + c * E.V1.y) + s * E.V2.y),
                 .z = static_cast<double>((E.M.z + c * E.V1.z) + s * E.V2.z)};
    line.point[j] = Unscaled(OntoThinGeoid(P, geoid), 1, exponent);
}

}  // namespace

FallbackStatus ComputeFallback(const Vec4& F1in, const Vec4& F2in, double a, const Vec4& u,
                               double fi, double ag, double bg, SectionEllipse& Eout,
                               ResultPoints& R) {
    R = ResultPoints{};
    // One power of two brings the case's size into [1/2, 1): no rounding changes, and no square
    // or quotient below can leave the double range unless the inputs span more than it.
    int exponent;
    std::frexp(CaseSize(F1in, F2in, a, ag, bg), &exponent);
    const auto scaled = [exponent](const Vec4& v) {
        return Vec4{v.w, std::ldexp(v.x, -exponent), std::ldexp(v.y, -exponent),
                    std::ldexp(v.z, -exponent)};
    };
    const Vec4 F1 = scaled(F1in), F2 = scaled(F2in);

    SectionEllipse E;
    FocalSection(F1, F2, std::ldexp(a, -exponent), u, fi, E);
    Eout.M = Unscaled(E.M, 1, exponent);
    Eout.V1 = Unscaled(E.V1, 0, exponent);
    Eout.V2 = Unscaled(E.V2, 0, exponent);
    const Extended agScaled = std::fabs(std::ldexp(ag, -exponent));
    const Extended bgScaled = std::fabs(std::ldexp(bg, -exponent));

    // A section below a rounding of the contract is one point: its end at θ = 0 (the ray's
    // point on the spheroid, where the cone is a ray), reported as a touch where it lies on the
    // geoid within the contract less what the section and its rounding may add, and none
    // elsewhere, for then no point of the section can meet the contract. Its centre would not do:
    // on a needle's axis the spheroid's equation measures the distance to its tip.
    const Extended size = std::ldexp(CaseSize(F1in, F2in, a, ag, bg), -exponent);
    const ScaledGeoid geoid{agScaled, bgScaled, size};
    if (ExtendedNorm3(E.V1) + ExtendedNorm3(E.V2) <= kPointSection) {
        const Vec4 end{.w = 1,
                       .x = static_cast<double>(Extended(E.M.x) + E.V1.x),
                       .y = static_cast<double>(Extended(E.M.y) + E.V1.y),
                       .z = static_cast<double>(Extended(E.M.z) + E.V1.z)};
        if (GeoidDistance(end, agScaled, bgScaled) <=
            kContractCheckTolerance * size - kPointSection) {
            for (int j = 0; j < 2; ++j)
                SetCrossing(E, 1, 0, geoid, exponent, R.line[0], j);
            R.linesFound = true;
        }
        return FallbackStatus::Computed;
    }

    GeoidRoots roots;
    const GeoidRootsStatus found = FindGeoidRoots(E, agScaled, bgScaled, size, roots);
    if (found == GeoidRootsStatus::Unresolved)
        return FallbackStatus::Unresolved;
    // The crossings two to a line in the order of θ, a root that stands twice on a line of its
    // own, and the lines in the order of their first crossings.
    int lines = 0;
    int single = -1;  // a crossing waiting for the next to share its line
    for (int k = 0; k < roots.count; ++k) {
        if (roots.twice[k]) {
            const int line = single < 0 ? lines : lines + 1;
            SetCrossing(E, roots.c[k], roots.s[k], geoid, exponent, R.line[line], 0);
            SetCrossing(E, roots.c[k], roots.s[k], geoid, exponent, R.line[line], 1);
            ++lines;
        } else if (single < 0) {
            single = lines;
            SetCrossing(E, roots.c[k], roots.s[k], geoid, exponent, R.line[single], 0);
        } else {
            SetCrossing(E, roots.c[k], roots.s[k], geoid, exponent, R.line[single], 1);
            single = -1;
            ++lines;
        }
    }
    JoinCrossings(R);
    R.linesFound = lines > 0;
    // A crossing through a layer thinner than the search resolves stands only where its point
    // meets the contract all the same; elsewhere the crossings on its two faces can't be told
    // apart.
    if (found == GeoidRootsStatus::ThroughALayer) {
        double cosFi, sinFi;
        ConeAngleCosSin(fi, cosFi, sinFi);
        if (!PointsMeetContract(R, F1in, F2in, a, u, cosFi, std::fabs(sinFi), ag, bg,
                                CaseSize(F1in, F2in, a, ag, bg))) {
            R = ResultPoints{};
            return FallbackStatus::Unresolved;
        }
    }
    return FallbackStatus::Computed;
}

void LabelLikePencil(const ResultPoints& pencil, ResultPoints& R) {
    if (!pencil.linesFound || !R.linesFound)
        return;
    // The pencil's slots and R's points, each as line·2 + crossing, in their own order.
    int slots[4];
    int slotCount = 0;
    int points[4];
    int pointCount = 0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            if (pencil.line[i].valid)
                slots[slotCount++] = 2 * i + j;
            if (R.line[i].valid)
                points[pointCount++] = 2 * i + j;
        }
    }
    if (slotCount != pointCount)
        return;
    int match[4];
    for (int k = 0; k < pointCount; ++k) {
        const Vec4& P = R.line[points[k] / 2].point[points[k] % 2];
        Extended nearest = 0;
        match[k] = -1;
        for (int n = 0; n < slotCount; ++n) {
            const Vec4& D = pencil.line[slots[n] / 2].point[slots[n] % 2];
            const Extended dx = Extended(D.x) - P.x;
            const Extended dy = Extended(D.y) - P.y;
            const Extended dz = Extended(D.z) - P.z;
            const Extended distance = (dx * dx + dy * dy) + dz * dz;
            if (match[k] < 0 || distance < nearest) {
                nearest = distance;
                match[k] = n;
            }
        }
        for (int n = 0; n < k; ++n)
            if (match[n] == match[k])
                return;  // two points nearest to one: no labels to take
    }
    ResultPoints labelled{};
    labelled.linesFound = true;
    for (int k = 0; k < pointCount; ++k) {
        const int slot = slots[match[k]];
        const ResultLine& from = R.line[points[k] / 2];
        const int crossing = points[k] % 2;
        ResultLine& to = labelled.line[slot / 2];
        to.valid = true;
        to.point[slot % 2] = from.point[crossing];
        to.param[slot % 2][0] = from.param[crossing][0];
        to.param[slot % 2][1] = from.param[crossing][1];
    }
    JoinCrossings(labelled);
    R = labelled;
}

}  // namespace prunik::geometry
