// The fallback: the section from the focal chord, and the geoid's roots along the ellipse.
#include "geometry/Fallback.h"

#include <algorithm>
#include <cmath>

#include "geometry/Extended.h"
#include "geometry/Needs.h"

namespace {

struct Vec3 {
    double x, y, z;
};

Extended Norm(Extended x, Extended y, Extended z) {
    return std::sqrt((x * x + y * y) + z * z);
}

Extended Norm(const Vec3& v) {
    return Norm(v.x, v.y, v.z);
}

// v scaled by 2^-n, n the exponent of its largest component, then divided by its length: a unit
// vector from any nonzero v, however small or large.
Vec3 UnitOf(const Vec3& v) {
    int exponent;
    std::frexp(std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z))), &exponent);
    const Extended x = std::ldexp(v.x, -exponent);
    const Extended y = std::ldexp(v.y, -exponent);
    const Extended z = std::ldexp(v.z, -exponent);
    const Extended length = Norm(x, y, z);
    return Vec3{static_cast<double>(x / length), static_cast<double>(y / length),
                static_cast<double>(z / length)};
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return Vec3{static_cast<double>(Extended(a.y) * b.z - Extended(a.z) * b.y),
                static_cast<double>(Extended(a.z) * b.x - Extended(a.x) * b.z),
                static_cast<double>(Extended(a.x) * b.y - Extended(a.y) * b.x)};
}

Extended Dot(const Vec3& a, const Vec3& b) {
    return (Extended(a.x) * b.x + Extended(a.y) * b.y) + Extended(a.z) * b.z;
}

// s·a + t·b, each component one formula.
Vec3 Sum(Extended s, const Vec3& a, Extended t, const Vec3& b) {
    return Vec3{static_cast<double>(s * a.x + t * b.x), static_cast<double>(s * a.y + t * b.y),
                static_cast<double>(s * a.z + t * b.z)};
}

Vec3 Part(const Vec4& v) {
    return Vec3{v.x, v.y, v.z};
}

// The section ellipse in the scaled frame, with its points M + cos θ·V1 + sin θ·V2.
struct Ellipse3 {
    Vec3 M, V1, V2;
};

// The section from the half focal chord. AxisAlongFoci when the foci are distinct and u runs
// along their line, so that no meridian plane is defined; DegenerateAngle when the rounded angle
// φ has no sine, so that the cone is a ray and the section a point.
FallbackStatus FocalSection(const Vec3& F1, const Vec3& F2, Extended a, const Vec3& u, double fi,
                            Ellipse3& E) {
    const Vec3 chord{static_cast<double>((Extended(F1.x) - F2.x) / 2),
                     static_cast<double>((Extended(F1.y) - F2.y) / 2),
                     static_cast<double>((Extended(F1.z) - F2.z) / 2)};
    Extended c = Norm(chord);
    const Vec3 axis = UnitOf(u);

    // The meridian plane holds the foci line e1 and the axis; e2 is its direction across e1 on
    // the side of u, and α the angle from e1 to u. For a sphere any plane through the axis is a
    // meridian: e1 is taken across u, so that e2 is u itself and α is a right angle.
    Vec3 e1, e2;
    Extended cosAlpha, sinAlpha;
    if (c <= kSphereFociRatio * a) {
        c = 0;
        const Extended ax = std::fabs(axis.x), ay = std::fabs(axis.y), az = std::fabs(axis.z);
        const Vec3 other = ax <= ay && ax <= az ? Vec3{1, 0, 0}
                           : ay <= az           ? Vec3{0, 1, 0}
                                                : Vec3{0, 0, 1};
        e1 = UnitOf(Cross(axis, other));
        e2 = axis;
        cosAlpha = 0;
        sinAlpha = 1;
    } else {
        e1 = UnitOf(chord);
        const Extended along = Dot(axis, e1);
        cosAlpha = static_cast<double>(along);
        const Vec3 across = Sum(1, axis, -along, e1);
        // |across| is sin α without the cancellation of √(1 − cos²α) near 0 and π.
        sinAlpha = static_cast<double>(Norm(across));
        if (!(sinAlpha > kParallelAxisTolerance))
            return FallbackStatus::AxisAlongFoci;
        // A small across keeps a part along e1 of a rounding of the axis; taken out once more,
        // it leaves e2 square to e1 to a rounding of its own.
        const Vec3 first = UnitOf(across);
        e2 = UnitOf(Sum(1, first, -Dot(first, e1), e1));
    }
    const Vec3 e3 = Cross(e1, e2);

    double cosPhiStored, sinPhiStored;
    ConeAngleCosSin(fi, cosPhiStored, sinPhiStored);
    if (sinPhiStored == 0)
        return FallbackStatus::DegenerateAngle;
    const Extended cosPhi = cosPhiStored, sinPhi = sinPhiStored;
    // The generatrices in the meridian plane at α + φ and α − φ from e1.
    const double cosTheta1 = cosPhi * cosAlpha - sinPhi * sinAlpha;
    const double sinTheta1 = sinPhi * cosAlpha + cosPhi * sinAlpha;
    const double cosTheta2 = cosPhi * cosAlpha + sinPhi * sinAlpha;
    const double sinTheta2 = -sinPhi * cosAlpha + cosPhi * sinAlpha;
    // b² as a product, exact to a rounding however close a comes to c.
    const Extended b2 = (a - c) * (a + c);
    const double r1 = static_cast<double>(b2 / (a + c * cosTheta1));
    const double r2 = static_cast<double>(b2 / (a + c * cosTheta2));
    const Vec3 g1 = Sum(cosTheta1, e1, sinTheta1, e2);
    const Vec3 g2 = Sum(cosTheta2, e1, sinTheta2, e2);

    // P1 = F1 + r1·g1 and P2 = F1 + r2·g2 end the axis in the meridian plane; V1 is half their
    // difference, formed from the generatrices so that a small section loses nothing to F1.
    E.M = Vec3{static_cast<double>(F1.x + (Extended(r1) * g1.x + Extended(r2) * g2.x) / 2),
               static_cast<double>(F1.y + (Extended(r1) * g1.y + Extended(r2) * g2.y) / 2),
               static_cast<double>(F1.z + (Extended(r1) * g1.z + Extended(r2) * g2.z) / 2)};
    E.V1 = Vec3{static_cast<double>((Extended(r1) * g1.x - Extended(r2) * g2.x) / 2),
                static_cast<double>((Extended(r1) * g1.y - Extended(r2) * g2.y) / 2),
                static_cast<double>((Extended(r1) * g1.z - Extended(r2) * g2.z) / 2)};
    // The minor semi-axis of a cone's section through generatrices cut at r1 and r2 from the apex
    // is |sin φ|·√(r1·r2): both radii are positive, so nothing cancels at small φ.
    const double t = static_cast<double>(std::fabs(sinPhi) * std::sqrt(Extended(r1) * r2));
    E.V2 = Vec3{static_cast<double>(Extended(t) * e3.x), static_cast<double>(Extended(t) * e3.y),
                static_cast<double>(Extended(t) * e3.z)};
    return FallbackStatus::Computed;
}

// One half of the ellipse in the geoid's unit-sphere frame (x and y divided by ag, z by bg), in
// the rational parameter t ∈ [−1, 1]: cos θ = σ·(1 − t²)/(1 + t²) and sin θ = σ·2t/(1 + t²), the
// half σ = 1 for θ ∈ [−π/2, π/2] and σ = −1 for the other. No transcendental function is needed,
// and a point is an exact function of t.
struct Half {
    Vec3 m, v1, v2;  // M, V1, V2 in the sphere's frame
    Extended sigma;
};

void CosSinOf(const Half& h, Extended t, Extended& c, Extended& s) {
    const Extended den = 1 + t * t;
    c = h.sigma * (1 - t * t) / den;
    s = h.sigma * 2 * t / den;
}

// The point of parameter t in the sphere's frame, and g = |X|² − 1 there.
void SpherePoint(const Half& h, Extended t, Extended X[3]) {
    Extended c, s;
    CosSinOf(h, t, c, s);
    X[0] = (h.m.x + c * h.v1.x) + s * h.v2.x;
    X[1] = (h.m.y + c * h.v1.y) + s * h.v2.y;
    X[2] = (h.m.z + c * h.v1.z) + s * h.v2.z;
}

Extended GeoidValue(const Half& h, Extended t) {
    Extended X[3];
    SpherePoint(h, t, X);
    return (X[0] * X[0] + X[1] * X[1]) + X[2] * X[2] - 1;
}

// The subdivision's budget of intervals. A crossing keeps about two intervals a level down to the
// resolution of the point, some 64 levels, so four crossings take about 500; the rest is room
// for the slow approach of a near-tangency.
constexpr int kIntervalBudget = 1 << 15;
// The roots a trigonometric polynomial of degree 2 can have, with room for a doubled one.
constexpr int kMaxRoots = 8;

struct Root {
    Extended key;  // orders the roots by θ from −π/2: the half, then t
    Extended c, s;
    Extended slope;  // |dg/dt| at the root: the smallest is the touching point of an odd count
};

struct RootSearch {
    Root roots[kMaxRoots];
    int count = 0;
    int intervals = 0;
    bool overflow = false;
};

void AddRoot(const Half& h, int half, Extended t, RootSearch& search) {
    if (search.count == kMaxRoots) {
        search.overflow = true;
        return;
    }
    Root& root = search.roots[search.count++];
    root.key = 3 * half + t;
    CosSinOf(h, t, root.c, root.s);
    // The slope by a symmetric difference is only for choosing the doubled root.
    const Extended step = 0x1p-20L;
    root.slope = std::fabs(GeoidValue(h, t + step) - GeoidValue(h, t - step));
}

// Bisects [lo, hi], where g has opposite signs at the ends, down to neighbouring Extended values.
Extended Bisect(const Half& h, Extended lo, Extended hi, Extended valueLo) {
    for (int step = 0; step < 128; ++step) {
        const Extended mid = lo + (hi - lo) / 2;
        if (mid == lo || mid == hi)
            break;
        const Extended value = GeoidValue(h, mid);
        if (value == 0)
            return mid;
        if ((value < 0) == (valueLo < 0)) {
            lo = mid;
            valueLo = value;
        } else {
            hi = mid;
        }
    }
    return lo + (hi - lo) / 2;
}

// Records the root of [lo, hi] when g changes sign between its ends (the lower end included).
void RootBetween(const Half& h, int half, Extended lo, Extended hi, RootSearch& search) {
    const Extended valueLo = GeoidValue(h, lo);
    const Extended valueHi = GeoidValue(h, hi);
    if (valueLo == 0) {
        AddRoot(h, half, lo, search);
    } else if (valueHi != 0 && (valueLo < 0) != (valueHi < 0)) {
        AddRoot(h, half, Bisect(h, lo, hi, valueLo), search);
    }
}

// The roots of g along one half. Over an interval [m − w, m + w], X(t) lies within
// |X'(m)|·w + C·w²/2 of X(m), C the bound on |X''|, and |X'(t)| within C·w of |X'(m)|. The interval
// is dropped when that ball lies inside or outside the unit sphere; it is done when g' = 2·X·X'
// keeps its sign over it, by |g'(m)| > w·max|g''|, and then holds a root exactly when g changes
// sign between its ends. The rest is halved, down to the width at which the point no longer moves
// by a rounding of the case's size. The bounds are local, so that where the ellipse runs along
// the geoid's surface (X' small) the pieces stay wide.
void SearchHalf(const Half& h, int half, Extended minimumWidth, RootSearch& search) {
    const Extended v1 = Norm(h.v1), v2 = Norm(h.v2);
    // |X''| ≤ 4·(|V1| + |V2|) on [−1, 1], from the bound 4 on the second derivatives of
    // (1 − t²)/(1 + t²) and 2t/(1 + t²) there.
    const Extended curvatureBound = 4 * (v1 + v2);
    // What the evaluation of X in Extended may err by: a few 2^-64 of the terms it adds.
    const Extended evaluationError = 0x1p-58L * ((Norm(h.m) + v1) + v2);

    struct Interval {
        Extended lo, hi;
    };
    Interval stack[2 * 80];
    int top = 0;
    stack[top++] = Interval{-1, 1};
    while (top > 0) {
        if (++search.intervals > kIntervalBudget) {
            search.overflow = true;
            return;
        }
        const Interval piece = stack[--top];
        const Extended mid = piece.lo + (piece.hi - piece.lo) / 2;
        const Extended width = (piece.hi - piece.lo) / 2;
        Extended X[3];
        SpherePoint(h, mid, X);
        const Extended den = 1 + mid * mid;
        const Extended dc = h.sigma * (-4 * mid) / (den * den);
        const Extended ds = h.sigma * 2 * (1 - mid * mid) / (den * den);
        const Extended dX[3] = {dc * h.v1.x + ds * h.v2.x, dc * h.v1.y + ds * h.v2.y,
                                dc * h.v1.z + ds * h.v2.z};
        const Extended radius = std::sqrt((X[0] * X[0] + X[1] * X[1]) + X[2] * X[2]);
        const Extended speed = std::sqrt((dX[0] * dX[0] + dX[1] * dX[1]) + dX[2] * dX[2]);
        const Extended reach = (speed + curvatureBound * width / 2) * width + evaluationError;
        if (radius - reach > 1 || radius + reach < 1)
            continue;

        // g' = 2·X·X' at the middle, against the bound on |g''| = 2·|X'|² + 2·X·X''.
        const Extended slope = 2 * ((X[0] * dX[0] + X[1] * dX[1]) + X[2] * dX[2]);
        const Extended speedBound = speed + curvatureBound * width;
        const Extended bend = 2 * (speedBound * speedBound + (radius + reach) * curvatureBound);
        const Extended slopeError = 2 * evaluationError * (speed + radius);
        if (std::fabs(slope) > width * bend + slopeError || width <= minimumWidth ||
            top + 2 > static_cast<int>(sizeof stack / sizeof stack[0])) {
            RootBetween(h, half, piece.lo, piece.hi, search);
            continue;
        }
        stack[top++] = Interval{mid, piece.hi};
        stack[top++] = Interval{piece.lo, mid};
    }
}

Vec3 SphereFrame(const Vec3& v, Extended ag, Extended bg) {
    return Vec3{static_cast<double>(v.x / ag), static_cast<double>(v.y / ag),
                static_cast<double>(v.z / bg)};
}

Vec4 Unscaled(const Vec3& v, double w, int exponent) {
    return Vec4{w, std::ldexp(v.x, exponent), std::ldexp(v.y, exponent), std::ldexp(v.z, exponent)};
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

}  // namespace

FallbackStatus ComputeFallback(const Vec4& F1in, const Vec4& F2in, double a, const Vec4& u,
                               double fi, double ag, double bg, SectionEllipse& Eout,
                               ResultPoints& R) {
    R = ResultPoints{};
    // One power of two brings the case's size into [1/2, 1): no rounding changes, and no square
    // or quotient below can leave the double range unless the inputs span more than it.
    const Extended size =
        std::fmax(std::fmax(Norm(F1in.x, F1in.y, F1in.z), Norm(F2in.x, F2in.y, F2in.z)),
                  std::fmax(std::fabs(Extended(a)),
                            std::fmax(std::fabs(Extended(ag)), std::fabs(Extended(bg)))));
    int exponent;
    std::frexp(size, &exponent);
    const auto scaled = [exponent](double v) { return std::ldexp(v, -exponent); };
    const Vec3 F1{scaled(F1in.x), scaled(F1in.y), scaled(F1in.z)};
    const Vec3 F2{scaled(F2in.x), scaled(F2in.y), scaled(F2in.z)};

    Ellipse3 E;
    if (const FallbackStatus status = FocalSection(F1, F2, scaled(a), Part(u), fi, E);
        status != FallbackStatus::Computed)
        return status;
    Eout.M = Unscaled(E.M, 1, exponent);
    Eout.V1 = Unscaled(E.V1, 0, exponent);
    Eout.V2 = Unscaled(E.V2, 0, exponent);

    const Extended agScaled = std::fabs(scaled(ag));
    const Extended bgScaled = std::fabs(scaled(bg));
    Half halves[2];
    for (int half = 0; half < 2; ++half) {
        halves[half].m = SphereFrame(E.M, agScaled, bgScaled);
        halves[half].v1 = SphereFrame(E.V1, agScaled, bgScaled);
        halves[half].v2 = SphereFrame(E.V2, agScaled, bgScaled);
        halves[half].sigma = half == 0 ? 1 : -1;
    }
    // Below this width in t the point moves by less than 2^-60 of the case's size (1/2 to 1 here),
    // at most 2·(|V1| + |V2|) per unit of t; 2^-64 is as fine as an Extended t near 1 resolves.
    const Extended speed = 2 * (Norm(E.V1) + Norm(E.V2));
    const Extended minimumWidth = std::fmax(0x1p-60L / speed, 0x1p-64L);
    RootSearch search;
    for (int half = 0; half < 2; ++half)
        SearchHalf(halves[half], half, minimumWidth, search);
    if (search.overflow)
        return FallbackStatus::Unresolved;

    // θ = ±π/2 ends both halves: a root there can be found twice.
    std::sort(search.roots, search.roots + search.count,
              [](const Root& p, const Root& q) { return p.key < q.key; });
    int count = 0;
    for (int k = 0; k < search.count; ++k) {
        const Root& root = search.roots[k];
        bool repeated = false;
        for (int n = 0; n < count; ++n)
            repeated = repeated || (std::fabs(root.c - search.roots[n].c) <= 0x1p-50L &&
                                    std::fabs(root.s - search.roots[n].s) <= 0x1p-50L);
        if (!repeated)
            search.roots[count++] = root;
    }
    if (count > 4)
        return FallbackStatus::Unresolved;
    // A root where g does not change sign is counted once but is two crossings that meet: the
    // one of least slope stands twice.
    if (count % 2 == 1) {
        int flattest = 0;
        for (int k = 1; k < count; ++k)
            if (search.roots[k].slope < search.roots[flattest].slope)
                flattest = k;
        for (int k = count; k > flattest; --k)
            search.roots[k] = search.roots[k - 1];
        ++count;
    }

    for (int k = 0; k < count; ++k) {
        ResultLine& line = R.line[k / 2];
        const Root& root = search.roots[k];
        line.valid = true;
        line.param[k % 2][0] = static_cast<double>(root.c);
        line.param[k % 2][1] = static_cast<double>(root.s);
        const Vec3 P{static_cast<double>((E.M.x + root.c * E.V1.x) + root.s * E.V2.x),
                     static_cast<double>((E.M.y + root.c * E.V1.y) + root.s * E.V2.y),
                     static_cast<double>((E.M.z + root.c * E.V1.z) + root.s * E.V2.z)};
        line.point[k % 2] = Unscaled(P, 1, exponent);
    }
    JoinCrossings(R);
    R.linesFound = count > 0;
    return FallbackStatus::Computed;
}

void LabelLikeDesign(const ResultPoints& design, ResultPoints& R) {
    if (!design.linesFound || !R.linesFound)
        return;
    // The design's slots, and R's points in its own order.
    int slots[4];
    int slotCount = 0;
    const Vec4* points[4];
    int pointCount = 0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            if (design.line[i].valid)
                slots[slotCount++] = 2 * i + j;
            if (R.line[i].valid)
                points[pointCount++] = &R.line[i].point[j];
        }
    }
    if (slotCount != pointCount)
        return;
    int match[4];
    for (int k = 0; k < pointCount; ++k) {
        Extended nearest = 0;
        match[k] = -1;
        for (int n = 0; n < slotCount; ++n) {
            const Vec4& D = design.line[slots[n] / 2].point[slots[n] % 2];
            const Extended dx = Extended(D.x) - points[k]->x;
            const Extended dy = Extended(D.y) - points[k]->y;
            const Extended dz = Extended(D.z) - points[k]->z;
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
        const ResultLine& from = R.line[k / 2];
        ResultLine& to = labelled.line[slot / 2];
        to.valid = true;
        to.point[slot % 2] = from.point[k % 2];
        to.param[slot % 2][0] = from.param[k % 2][0];
        to.param[slot % 2][1] = from.param[k % 2][1];
    }
    JoinCrossings(labelled);
    R = labelled;
}
