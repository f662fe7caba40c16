// The fallback's search: the geoid's roots along the ellipse, on quadratic Taylor models of g.
#include "geometry/GeoidRoots.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "geometry/VectorMath.h"

namespace prunik::geometry {

namespace {

// One half of the ellipse in the geoid's unit-sphere frame (x and y divided by ag, z by bg), in
// the rational parameter t ∈ [−1, 1]: cos θ = σ·(1 − t²)/(1 + t²) and sin θ = σ·2t/(1 + t²), the
// half σ = 1 for θ ∈ [−π/2, π/2] and σ = −1 for the other. No transcendental function is needed,
// and a point is an exact function of t.
struct Half {
    Vec4 m, v1, v2;  // M, V1, V2 in the sphere's frame
    Extended sigma;
    Extended ag, bg;                // the geoid's semi-axes in the case's scaled frame
    const SectionEllipse* ellipse;  // the ellipse itself, in that frame
    Extended size;                  // the case's size in that frame
};

// std::fmin and std::fmax of two Extended values, written out: the C library's calls cost a tenth
// of a piece of the search. Each gives what the C library's gives: the second of two equal values,
// and the one that is not a NaN.
Extended Min(Extended x, Extended y) {
    return x < y ? x : y <= x ? y : std::isnan(y) ? x : y;
}
Extended Max(Extended x, Extended y) {
    return x > y ? x : y >= x ? y : std::isnan(y) ? x : y;
}

void CosSinOf(const Half& h, Extended t, Extended& c, Extended& s) {
    const Extended den = 1 + t * t;
    c = h.sigma * (1 - t * t) / den;
    s = h.sigma * 2 * t / den;
}

// The point X(t) in the sphere's frame and its first two derivatives in t, and g = |X|² − 1 with
// its own: g' = 2·X·X', g'' = 2·(|X'|² + X·X''). The refinement and the search for a turn ask only
// for its first order, and a root's refinement asks for g' only once g has placed t in the
// bracket: each part is formed by the same operations wherever it is asked for, so its bits are
// the same.
struct Jet {
    Extended X[3], dX[3], ddX[3];
    Extended g, dg, ddg;
};

Extended Dot(const Extended (&p)[3], const Extended (&q)[3]) {
    return (p[0] * q[0] + p[1] * q[1]) + p[2] * q[2];
}

// X and g at t. These and the jet's other parts are built into the loops that call them, the
// refinement's and the subdivision's, where they are most of the search's time: called, each
// hands its Extended values on through memory, a sixth of the search's cost.
[[gnu::always_inline]] inline void PointAt(const Half& h, Extended t, Jet& j) {
    Extended c, s;
    CosSinOf(h, t, c, s);
    const double m[3] = {h.m.x, h.m.y, h.m.z};
    const double v1[3] = {h.v1.x, h.v1.y, h.v1.z};
    const double v2[3] = {h.v2.x, h.v2.y, h.v2.z};
    for (int k = 0; k < 3; ++k)
        j.X[k] = (m[k] + c * v1[k]) + s * v2[k];
    j.g = Dot(j.X, j.X) - 1;
}

// X' and g' at t, once X is.
[[gnu::always_inline]] inline void SlopeOf(const Half& h, Extended t, Jet& j) {
    const Extended den = 1 + t * t;
    const Extended den2 = den * den;
    const Extended dc = h.sigma * (-4 * t) / den2;
    const Extended ds = h.sigma * 2 * (1 - t * t) / den2;
    const double v1[3] = {h.v1.x, h.v1.y, h.v1.z};
    const double v2[3] = {h.v2.x, h.v2.y, h.v2.z};
    for (int k = 0; k < 3; ++k)
        j.dX[k] = dc * v1[k] + ds * v2[k];
    j.dg = 2 * Dot(j.X, j.dX);
}

// X, X', g and g' at t.
void FirstOrderAt(const Half& h, Extended t, Jet& j) {
    PointAt(h, t, j);
    SlopeOf(h, t, j);
}

[[gnu::always_inline]] inline void JetAt(const Half& h, Extended t, Jet& j) {
    FirstOrderAt(h, t, j);
    const Extended den = 1 + t * t;
    const Extended den2 = den * den, den3 = den2 * den;
    const Extended ddc = h.sigma * (12 * t * t - 4) / den3;
    const Extended dds = h.sigma * ((4 * t * t - 12) * t) / den3;
    const double v1[3] = {h.v1.x, h.v1.y, h.v1.z};
    const double v2[3] = {h.v2.x, h.v2.y, h.v2.z};
    for (int k = 0; k < 3; ++k)
        j.ddX[k] = ddc * v1[k] + dds * v2[k];
    j.ddg = 2 * (Dot(j.dX, j.dX) + Dot(j.X, j.ddX));
}

Extended LengthOf(const Extended (&v)[3]) {
    return std::sqrt(Dot(v, v));
}

Extended GeoidValue(const Half& h, Extended t) {
    Extended c, s;
    CosSinOf(h, t, c, s);
    const Extended x = (h.m.x + c * h.v1.x) + s * h.v2.x;
    const Extended y = (h.m.y + c * h.v1.y) + s * h.v2.y;
    const Extended z = (h.m.z + c * h.v1.z) + s * h.v2.z;
    return (x * x + y * y) + z * z - 1;
}

// The subdivision's budget of intervals. A crossing keeps about two intervals a level down to its
// isolation, and a stretch where the ellipse skims the geoid some hundreds; the rest is room for
// the slow approach of a near-tangency.
constexpr int kIntervalBudget = 1 << 15;
// The roots a trigonometric polynomial of degree 2 can have, with room for a doubled one.
constexpr int kMaxRoots = 8;
// The subdivision's stack: a piece is halved at most once a level, down to the 2^-64 of the
// finest width, and each halving leaves one piece waiting: two levels' worth of room per bit of t.
constexpr int kSubdivisionDepth = 2 * 80;
// The steps a root's refinement takes at most. Each halves its bracket at least (a Newton step
// that would not is a halving), and an Extended t in [−1, 1] reaches neighbouring values from any
// bracket the subdivision hands on, of width at least 2^-64, in 128.
constexpr int kRefinementSteps = 128;
// A piece along which g stays within this times |∇g| of 0 is on the geoid: its points lie within
// 2^-43 of the case's scaled size of it, as the contract measures (|g|/|∇g|), below the contract
// check's 0.5e-12 of that size (at least 2^-41.9 here) with room for |∇g| to vary across the piece
// and for a point's rounding. Consecutive such pieces make a stretch, which is one place of the
// ellipse: a touching point spans one, and so do two crossings too near each other to be told
// apart. A piece is cleared only where g keeps clear of half as much as well, so that a touch
// within the contract is seen, however near the geoid the ellipse only passes.
constexpr Extended kOnGeoid = 0x1p-43L;
// The stretches a search can hold: a stretch ends at a piece that isn't on the geoid, so there are
// about as many as the places where the ellipse comes within kOnGeoid of it, at most a few.
constexpr int kMaxStretches = 16;
// A place's crossing may be a good one where it meets the geoid at a sine above kSteepCrossing
// and lies more than kCrossingsApart of the case's size from the place's other crossing: below the
// 1e-3 and 1e-9 of a good crossing, by far more than the roots' own error and the sine's. A touch
// stands for it only within kTouchReach of the case's size, or kTouchReachSine of it over its sine
// where that is more: nine tenths of the reach within which a point that meets the contract
// (within ε of each surface) stands for a crossing, 1e-10 of the case or 4·ε over the sines at
// which the surfaces meet there.
constexpr Extended kSteepCrossing = 0.99e-3L;
constexpr Extended kCrossingsApart = 0.99e-9L;
constexpr Extended kTouchReach = 0.9e-10L;
constexpr Extended kTouchReachSine = 0.9L * 4e-12L;
// A geoid thinner than this along an axis (in the scaled frame, of a size in [1/2, 1)) has a core
// whose plane holds the ellipse where its components along that axis lie within kCorePlane of 0:
// from 2 to 4 roundings of the case's size, as near as the section places a component that its
// terms cancel, and far below where the plane's (z/bg)² of the rim, 2^-44 here and more, reaches
// a crossing's tolerance at a good sine.
constexpr Extended kThinCore = 0x1p-30L;
constexpr Extended kCorePlane = 0x1p-52L;
// A few units in the last place of an Extended, relative to its value.
constexpr Extended kLastPlaces = 0x1p-61L;
// Two roots found on the two halves at their common ends θ = ±π/2 are one when their cosines and
// sines agree to this: far above the refinement's resolution, far below any two crossings apart.
constexpr Extended kSameRootTolerance = 0x1p-50L;
// The step of the symmetric difference that measures a root's slope, which only chooses the root
// an odd count doubles: wide enough for the difference to rise above g's rounding.
constexpr Extended kSlopeStep = 0x1p-20L;
// The bound on [−1, 1] of the third derivatives of cos θ and sin θ in t (12 for sin θ at t = 0,
// 9.34 for cos θ); the first two are bounded by 2 and 4.
constexpr Extended kThirdDerivativeBound = 12;
// What X may be off by, relative to the size of the terms it adds: the ellipse's M, V1 and V2 are
// doubles, each a rounding (2^-53) of itself off the section, and X is formed from them in
// Extended. A piece is cleared only where g keeps clear of this as well, so that an ellipse
// within a rounding of the geoid along a stretch (one lying on it, or a great circle of a
// sphere) is never cleared from its own rounding's sign, but is seen as on the geoid.
constexpr Extended kEvaluationError = 0x1p-50L;
// What X as evaluated in Extended from those doubles may be off by, relative to the same terms.
// Where the section's own rounding can't place X within kOnGeoid of the geoid (the ellipse near
// the geoid's centre, or a geoid far smaller than the case), a piece is cleared once g keeps
// clear of the band of kOnGeoid by more than this: its sign is that of the ellipse as stored.
constexpr Extended kExtendedError = 0x1p-60L;
// Where X may be off by more than this (in the geoid's unit-sphere frame), the geoid's parts are
// asked too (GeoidPart).
constexpr Extended kPartsHelp = 0x1p-30L;
// A refined root's g = |X|² − 1 beyond this, far above X's rounding wherever the search resolves
// the geoid and far below the values of g on either side of a jump, is no root.
constexpr Extended kUnresolvedResidual = 0x1p-20L;

struct Root {
    Extended key;  // orders the roots by θ from −π/2: the half, then t
    Extended c, s;
    Extended slope;  // |dg/dt| at the root: the smallest is the touching point of an odd count
    bool twice;      // a touch: two crossings that meet
    int half;        // the half it lies on, and the piece of it that held it
    Extended lo, hi;
};

// Consecutive pieces of one half on the geoid (within kOnGeoid), in the order of t, and the sign
// changes of g across them.
struct Stretch {
    int half;
    Extended lo, hi;
    bool certain;  // every point lies within the contract: a touch in it can be told
    int crossings;
    Extended first, last;  // t of the first and the last sign change, when there is one
};

struct RootSearch {
    Root roots[kMaxRoots];
    int count = 0;
    int intervals = 0;
    bool overflow = false;  // the budget or the room for roots or stretches ran out
    bool jumped = false;    // a root lay in a layer of the geoid the search doesn't resolve
    Stretch stretches[kMaxStretches];
    int stretchCount = 0;
    bool stretchOpen = false;  // the last piece was on the geoid: the next one may go on with it
    // The last piece held a root, in [rootLo, rootHi] of the half, at rootT: a stretch that
    // begins where it ends takes it in.
    bool rootOpen = false;
    int rootHalf = 0;
    Extended rootLo = 0, rootHi = 0, rootT = 0;
};

void AddRoot(const Half& h, int half, Extended t, bool twice, RootSearch& search) {
    if (search.count == kMaxRoots) {
        search.overflow = true;
        return;
    }
    Root& root = search.roots[search.count++];
    root.key = 3 * half + t;
    CosSinOf(h, t, root.c, root.s);
    root.slope = std::fabs(GeoidValue(h, t + kSlopeStep) - GeoidValue(h, t - kSlopeStep));
    root.twice = twice;
    root.half = half;
    root.lo = t;
    root.hi = t;
}

// The root in [lo, hi], where g changes sign and is monotone, refined on the point itself down to
// neighbouring Extended values: a Newton step where it stays inside the bracket and moves less
// than half the step before it, so that the steps shrink at least geometrically, a halving of
// the bracket otherwise. A Newton step too small to move t ends it there.
Extended Refine(const Half& h, Extended lo, Extended hi, Extended valueLo) {
    Extended t = lo + (hi - lo) / 2;
    Extended lastStep = hi - lo;
    for (int step = 0; step < kRefinementSteps; ++step) {
        Jet j;
        PointAt(h, t, j);
        if (j.g == 0)
            return t;
        if ((j.g < 0) == (valueLo < 0)) {
            lo = t;
            valueLo = j.g;
        } else {
            hi = t;
        }
        const Extended mid = lo + (hi - lo) / 2;
        if (mid == lo || mid == hi)
            return t;
        SlopeOf(h, t, j);
        const Extended newton = t - j.g / j.dg;
        const Extended move = std::fabs(newton - t);
        if (newton > lo && newton < hi && move < lastStep / 2) {
            // A step of a few units in t's last place is as far as Newton's steps get: they
            // would go on between neighbouring values.
            if (move <= kLastPlaces * std::fabs(t) + kLastPlaces * kLastPlaces)
                return newton;
            lastStep = move;
            t = newton;
        } else {
            lastStep = (hi - lo) / 2;
            t = mid;
        }
    }
    return t;
}

// Whether g changes sign between the ends of [lo, hi] (the lower end included), and where: the
// root, refined.
bool SignChange(const Half& h, Extended lo, Extended hi, Extended& t) {
    const Extended valueLo = GeoidValue(h, lo);
    const Extended valueHi = GeoidValue(h, hi);
    if (valueLo == 0) {
        t = lo;
        return true;
    }
    if (valueHi != 0 && (valueLo < 0) != (valueHi < 0)) {
        t = Refine(h, lo, hi, valueLo);
        return true;
    }
    return false;
}

// A piece that is done without a root in it: a stretch before it ends there.
void NoRootIn(RootSearch& search) {
    search.stretchOpen = false;
    search.rootOpen = false;
}

// Records the root of [lo, hi], a piece on which g is monotone, when g changes sign between its
// ends. A refined root where g is still far from 0 is a jump between neighbouring values of t, or
// between points whose X errs by as much as the geoid is thick: the ellipse passes through a layer
// of the geoid thinner than the search resolves. A root next to a stretch is one of its crossings:
// two crossings that meet about a turn of g on the geoid are one place, whichever of their pieces
// the models could bound more closely.
void RootBetween(const Half& h, int half, Extended lo, Extended hi, RootSearch& search) {
    Extended t;
    if (!SignChange(h, lo, hi, t)) {
        NoRootIn(search);
        return;
    }
    search.jumped = search.jumped || std::fabs(GeoidValue(h, t)) > kUnresolvedResidual;
    Stretch& last = search.stretches[search.stretchCount > 0 ? search.stretchCount - 1 : 0];
    if (search.stretchOpen && last.half == half && last.hi == lo) {
        last.hi = hi;
        if (last.crossings++ == 0)
            last.first = t;
        last.last = t;
        search.rootOpen = false;
        return;
    }
    AddRoot(h, half, t, false, search);
    if (search.count > 0) {
        search.roots[search.count - 1].lo = lo;
        search.roots[search.count - 1].hi = hi;
    }
    search.stretchOpen = false;
    search.rootOpen = true;
    search.rootHalf = half;
    search.rootLo = lo;
    search.rootHi = hi;
    search.rootT = t;
}

// Takes [lo, hi], a piece on the geoid (certain: its points within the contract), into the
// stretch it goes on with, or begins one, which takes in the root of the piece just before it.
void OnGeoid(const Half& h, int half, Extended lo, Extended hi, bool certain, RootSearch& search) {
    Stretch* stretch = search.stretchOpen ? &search.stretches[search.stretchCount - 1] : nullptr;
    if (stretch == nullptr || stretch->half != half || stretch->hi != lo) {
        if (search.stretchCount == kMaxStretches) {
            search.overflow = true;
            return;
        }
        stretch = &search.stretches[search.stretchCount++];
        *stretch = Stretch{half, lo, hi, true, 0, 0, 0};
        if (search.rootOpen && search.rootHalf == half && search.rootHi == lo) {
            --search.count;
            *stretch = Stretch{half, search.rootLo, hi, true, 1, search.rootT, search.rootT};
        }
    }
    search.rootOpen = false;
    stretch->hi = hi;
    stretch->certain = stretch->certain && certain;
    search.stretchOpen = true;
    Extended t;
    if (SignChange(h, lo, hi, t)) {
        search.jumped = search.jumped || std::fabs(GeoidValue(h, t)) > kUnresolvedResidual;
        if (stretch->crossings++ == 0)
            stretch->first = t;
        stretch->last = t;
    }
}

// The least and the greatest of q(d) = g0 + g1·d + g2·d²/2 over d ∈ [−w, w].
[[gnu::always_inline]] inline void QuadraticRange(Extended g0, Extended g1, Extended g2, Extended w,
                                                  Extended& least, Extended& greatest) {
    const Extended left = g0 - g1 * w + g2 * w * w / 2;
    const Extended right = g0 + g1 * w + g2 * w * w / 2;
    least = Min(left, right);
    greatest = Max(left, right);
    if (g2 != 0) {
        const Extended vertex = -g1 / g2;
        if (std::fabs(vertex) < w) {
            const Extended extreme = g0 + g1 * vertex / 2;  // q at its vertex
            least = Min(least, extreme);
            greatest = Max(greatest, extreme);
        }
    }
}

// The geoid's equation over some of its axes, Σ X_k² − 1 for k in the part, below which g never
// lies: where it keeps above 0 over a piece, so does g. A geoid thinner along its other axes than
// X can be placed (a disc, a needle) leaves g's own model no sign, yet the ellipse is seen to pass
// beside it; the part's bounds come from its own components, as g's do from all three.
struct GeoidPart {
    int axes[2];
    int count;
    Extended thirdBound;  // on the part of |X'''|
    Extended pointError;  // what the part of X may be off by
};

GeoidPart PartOf(const Half& h, std::initializer_list<int> axes) {
    GeoidPart part{{0, 0}, 0, 0, 0};
    const double m[3] = {h.m.x, h.m.y, h.m.z};
    const double v1[3] = {h.v1.x, h.v1.y, h.v1.z};
    const double v2[3] = {h.v2.x, h.v2.y, h.v2.z};
    Extended m2 = 0, v12 = 0, v22 = 0;
    for (int k : axes) {
        part.axes[part.count++] = k;
        m2 += Extended(m[k]) * m[k];
        v12 += Extended(v1[k]) * v1[k];
        v22 += Extended(v2[k]) * v2[k];
    }
    const Extended lengths = std::sqrt(v12) + std::sqrt(v22);
    part.thirdBound = kThirdDerivativeBound * lengths;
    part.pointError = kEvaluationError * (std::sqrt(m2) + lengths);
    return part;
}

// Each sum is formed only once the ones before it have not settled the answer, by the same
// operations wherever it is formed: most pieces that ask have their middles inside the part.
bool PartStaysOutside(const GeoidPart& part, const Jet& j, Extended w) {
    Extended value = -1;
    for (int n = 0; n < part.count; ++n) {
        const int k = part.axes[n];
        value += j.X[k] * j.X[k];
    }
    // The model's least over the piece, as QuadraticRange rounds it, is not above 0 where its
    // value at the middle is not: the end or the vertex it takes lies on the side where the
    // slope's term is not positive, and where the bend's term is positive and the vertex outside
    // the piece the slope's term is at least twice it, which no rounding of the sums overturns.
    if (!(value > 0))
        return false;
    Extended slope = 0, bend = 0;
    for (int n = 0; n < part.count; ++n) {
        const int k = part.axes[n];
        slope += 2 * j.X[k] * j.dX[k];
        bend += 2 * (j.dX[k] * j.dX[k] + j.X[k] * j.ddX[k]);
    }
    Extended least, greatest;
    QuadraticRange(value, slope, bend, w, least, greatest);
    // The reach below is a sum of products of values that are not negative: a model that comes
    // down to 0 stays outside by none of it.
    if (!(least > 0))
        return false;
    Extended x2 = 0, dx2 = 0, ddx2 = 0;
    for (int n = 0; n < part.count; ++n) {
        const int k = part.axes[n];
        x2 += j.X[k] * j.X[k];
        dx2 += j.dX[k] * j.dX[k];
        ddx2 += j.ddX[k] * j.ddX[k];
    }
    const Extended x = std::sqrt(x2), dx = std::sqrt(dx2), ddx = std::sqrt(ddx2);
    const Extended ddxBound = ddx + part.thirdBound * w;
    const Extended dxBound = dx + (ddx + part.thirdBound * w / 2) * w;
    const Extended xBound = x + (dx + (ddx / 2 + part.thirdBound * w / 6) * w) * w;
    const Extended third = 2 * (3 * dxBound * ddxBound + xBound * part.thirdBound);
    const Extended reach = third * w * w * w / 6 + 2 * (x + 1) * part.pointError +
                           (2 * (dx + x) + (2 * dx + ddx + x) * w) * part.pointError * w;
    return least > reach;
}

// g's band about 0 for kOnGeoid of distance from the geoid, by |∇g| at the point X of the half:
// ∇g = 2·(x/ag², y/ag², z/bg²), with X = (x/ag, y/ag, z/bg).
Extended OnGeoidBand(const Half& h, const Extended (&X)[3]) {
    const Extended x = X[0] / h.ag, y = X[1] / h.ag, z = X[2] / h.bg;
    return 2 * kOnGeoid * std::sqrt((x * x + y * y) + z * z);
}

// The point at t as the fallback reports it: formed from the ellipse's own doubles in the case's
// frame, rounded to doubles.
void ReportedPointAt(const Half& h, Extended t, Extended (&P)[3]) {
    Extended c, s;
    CosSinOf(h, t, c, s);
    const SectionEllipse& E = *h.ellipse;
    P[0] = static_cast<double>((E.M.x + c * E.V1.x) + s * E.V2.x);
    P[1] = static_cast<double>((E.M.y + c * E.V1.y) + s * E.V2.y);
    P[2] = static_cast<double>((E.M.z + c * E.V1.z) + s * E.V2.z);
}

// The distance between the reported points at t on the half h and at u on the half k.
Extended DistanceApart(const Half& h, Extended t, const Half& k, Extended u) {
    Extended P[3], Q[3];
    ReportedPointAt(h, t, P);
    ReportedPointAt(k, u, Q);
    const Extended dx = P[0] - Q[0], dy = P[1] - Q[1], dz = P[2] - Q[2];
    return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

// The sine of the angle at which the ellipse meets the geoid's tangent plane at t, in the case's
// frame: |∇g·P'|/(|∇g|·|P'|), with P = (ag·X0, ag·X1, bg·X2), so that ∇g·P' = g' = 2·X·X'.
Extended CrossingSine(const Half& h, Extended t) {
    Jet j;
    FirstOrderAt(h, t, j);
    const Extended gx = j.X[0] / h.ag, gy = j.X[1] / h.ag, gz = j.X[2] / h.bg;
    const Extended px = j.dX[0] * h.ag, py = j.dX[1] * h.ag, pz = j.dX[2] * h.bg;
    const Extended gradient = std::sqrt((gx * gx + gy * gy) + gz * gz);
    const Extended speed = std::sqrt((px * px + py * py) + pz * pz);
    return std::fabs(j.dg) / (2 * gradient * speed);
}

// Whether a touch at the turn on the half h would leave a crossing of its place without a point:
// the first (at t on p) or the last (at u on q) crossing of the place may be a good one
// (kSteepCrossing) and lies beyond the touch's reach.
bool TouchLeavesACrossing(const Half& h, Extended turn, const Half& p, Extended t, const Half& q,
                          Extended u) {
    if (!(DistanceApart(p, t, q, u) > kCrossingsApart * h.size))
        return false;
    for (const auto& [half, at] : {std::pair<const Half*, Extended>{&p, t}, {&q, u}}) {
        const Extended sine = CrossingSine(*half, at);
        if (sine > kSteepCrossing &&
            DistanceApart(h, turn, *half, at) > Max(kTouchReach, kTouchReachSine / sine) * h.size)
            return true;
    }
    return false;
}

// Whether the point at t lies on the geoid within kOnGeoid, as the contract measures.
bool OnGeoidAt(const Half& h, Extended t) {
    Jet j;
    PointAt(h, t, j);
    return std::fabs(j.g) <= OnGeoidBand(h, j.X);
}

// The roots of g along one half. Over an interval [m − w, m + w], g is its Taylor polynomial of
// degree 2 at m to within G3·w³/6, G3 a bound there on |g'''|, the lesser of 2·|3·X'·X'' +
// X·X'''| from bounds on X and its derivatives (|X'''| ≤ 12·(|V1| + |V2|)) and the bound from
// g's own trigonometric coefficients, and g' is its Taylor line to within G3·w²/2. The interval is
// dropped when the quadratic keeps clear of 0 by more than that; it is done when g' keeps its sign
// over it, and then holds a root exactly when g changes sign between its ends; one that lies on
// the geoid within kOnGeoid is done too, as a piece of a stretch (PlaceRoots says what a stretch
// gives). The rest is halved, down to the width at which the point no longer moves by a
// rounding of the case's size. The models follow the ellipse's own turning, so that a stretch
// where it skims the geoid's surface is cleared in wide pieces, as is one far from the geoid.
void SearchHalf(const Half& h, int half, Extended minimumWidth, RootSearch& search) {
    const Extended v1 = ExtendedNorm3(h.v1), v2 = ExtendedNorm3(h.v2);
    const Extended thirdBound = kThirdDerivativeBound * (v1 + v2);  // on |X'''|
    // Along the ellipse g is the trigonometric polynomial A0 + A1·cos θ + B1·sin θ + A2·cos 2θ +
    // B2·sin 2θ, with A1 = 2·m·v1, B1 = 2·m·v2, A2 = (|v1|² − |v2|²)/2, B2 = v1·v2, so its k-th
    // derivative in θ is at most |A1| + |B1| + 2^k·(|A2| + |B2|) however X's terms cancel (an
    // ellipse that runs close along the geoid); with |θ'| ≤ 2, |θ''| ≤ 1.3, |θ'''| ≤ 4 in t on
    // [−1, 1], |g'''| ≤ 8·G3 + 7.8·G2 + 4·G1. Each coefficient errs by a few roundings of its
    // terms.
    const Extended m = ExtendedNorm3(h.m);
    const Extended coefficientError = 0x1p-60L * ((m + v1 + v2) * (v1 + v2));
    const Extended once =
        2 * (std::fabs(ExtendedDot3(h.m, h.v1)) + std::fabs(ExtendedDot3(h.m, h.v2))) +
        coefficientError;
    const Extended twice =
        std::fabs(v1 * v1 - v2 * v2) / 2 + std::fabs(ExtendedDot3(h.v1, h.v2)) + coefficientError;
    const Extended trigThird =
        8 * (once + 8 * twice) + 7.8L * (once + 4 * twice) + 4 * (once + 2 * twice);
    // What X, X' and X'' may be off by: a few roundings of the terms each adds.
    const Extended pointError = kEvaluationError * ((ExtendedNorm3(h.m) + v1) + v2);
    // And each of its components: in the sphere's frame a thin geoid's terms along its thin axis
    // are far larger than the others, and X is near the geoid where that component is small.
    const double mk[3] = {h.m.x, h.m.y, h.m.z}, v1k[3] = {h.v1.x, h.v1.y, h.v1.z},
                 v2k[3] = {h.v2.x, h.v2.y, h.v2.z};
    Extended componentError[3];
    for (int k = 0; k < 3; ++k)
        componentError[k] = kEvaluationError *
                            ((std::fabs(Extended(mk[k])) + std::fabs(v1k[k])) + std::fabs(v2k[k]));
    const GeoidPart equator = PartOf(h, {0, 1}), axis = PartOf(h, {2});
    // The parts help only where X can't be placed to within a small part of the geoid's own size,
    // a geoid far thinner along one axis than along the other; elsewhere g's own model decides.
    const bool partsHelp = pointError > kPartsHelp;

    struct Interval {
        Extended lo, hi;
    };
    Interval stack[kSubdivisionDepth];
    int top = 0;
    stack[top++] = Interval{-1, 1};
    while (top > 0) {
        if (++search.intervals > kIntervalBudget) {
            search.overflow = true;
            return;
        }
        const Interval piece = stack[--top];
        const Extended mid = piece.lo + (piece.hi - piece.lo) / 2;
        const Extended w = (piece.hi - piece.lo) / 2;
        Jet j;
        JetAt(h, mid, j);
        const Extended x = LengthOf(j.X), dx = LengthOf(j.dX), ddx = LengthOf(j.ddX);
        // Bounds over the interval on |X''|, |X'| and |X|, each from the Taylor expansion of the
        // one below it with the bound on |X'''| as its remainder.
        const Extended ddxBound = ddx + thirdBound * w;
        const Extended dxBound = dx + (ddx + thirdBound * w / 2) * w;
        const Extended xBound = x + (dx + (ddx / 2 + thirdBound * w / 6) * w) * w;
        const Extended gThird = Min(2 * (3 * dxBound * ddxBound + xBound * thirdBound), trigThird);
        // What g, g' and g'' at the middle may err by, from what X, X' and X'' may err by.
        // |X + δ|² − |X|² is at most Σ (2·|X_k| + δ_k)·δ_k.
        Extended gError = 0;
        for (int k = 0; k < 3; ++k)
            gError += (2 * std::fabs(j.X[k]) + componentError[k]) * componentError[k];
        const Extended dgError = 2 * (dx + x) * pointError;
        const Extended ddgError = 2 * ((2 * dx + ddx) + x) * pointError;

        Extended least, greatest;
        QuadraticRange(j.g, j.dg, j.ddg, w, least, greatest);
        const Extended modelReach = gThird * w * w * w / 6;
        const Extended errorReach = gError + (dgError + ddgError * w / 2) * w;
        const Extended valueReach = modelReach + errorReach;
        // g's own band about 0 for kOnGeoid of distance from the geoid, by |∇g| at the middle.
        const Extended band = OnGeoidBand(h, j.X);
        // Where the section's rounding keeps within an eighth of the band, a piece is on the
        // geoid within the band and cleared beyond half of it, so that each small piece is one or
        // the other. Where it does not (the ellipse near the geoid's centre, or a geoid far
        // smaller than the case), no point near the geoid can be certain to meet the contract: a
        // piece is on the geoid within the band and four times that rounding, and cleared where g
        // keeps clear of the band by more than X's evaluation, the sign then that of the ellipse
        // as stored.
        const bool certain = 8 * errorReach <= band;
        const Extended clearReach =
            certain ? band / 2 + valueReach
                    : Min(band / 2 + valueReach,
                          band + modelReach + errorReach * (kExtendedError / kEvaluationError));
        if (least > clearReach || greatest < -clearReach ||
            (partsHelp && (PartStaysOutside(equator, j, w) || PartStaysOutside(axis, j, w)))) {
            NoRootIn(search);
            continue;
        }
        const Extended onGeoid = certain ? band : band + 4 * errorReach;
        if (greatest + valueReach <= onGeoid && least - valueReach >= -onGeoid) {
            OnGeoid(h, half, piece.lo, piece.hi, certain, search);
            continue;
        }

        const Extended slopeReach =
            std::fabs(j.ddg) * w + gThird * w * w / 2 + dgError + ddgError * w;
        if (std::fabs(j.dg) > slopeReach || w <= minimumWidth || top + 2 > kSubdivisionDepth) {
            RootBetween(h, half, piece.lo, piece.hi, search);
            continue;
        }
        stack[top++] = Interval{mid, piece.hi};
        stack[top++] = Interval{piece.lo, mid};
    }
}

// g' at t on the half.
Extended SlopeAt(const Half& h, Extended t) {
    Jet j;
    FirstOrderAt(h, t, j);
    return j.dg;
}

// Where g turns in [lo, hi], g' taking the sign opposite to slopeLo's at hi: g' bisected.
Extended TurningPoint(const Half& h, Extended lo, Extended hi, Extended slopeLo) {
    for (int step = 0; step < kRefinementSteps; ++step) {
        const Extended mid = lo + (hi - lo) / 2;
        if (mid == lo || mid == hi)
            break;
        const Extended slope = SlopeAt(h, mid);
        if (slope == 0)
            return mid;
        if ((slope < 0) == (slopeLo < 0))
            lo = mid;
        else
            hi = mid;
    }
    return lo + (hi - lo) / 2;
}

// The roots of one place where the ellipse runs within kOnGeoid of the geoid (or of its own
// rounding): the stretches first to first + pieces − 1 (modulo count), each going on into the
// next across an end of its half. Where g changes sign across the place an odd number of times,
// the ellipse passes through: one crossing, at the first change. Where it changes sign an even
// number of times, none included, and turns inside the place, g' changing sign between its ends,
// the ellipse touches the geoid where g turns: the touch stands twice, where the place's points
// lie within the contract; elsewhere its crossings are the changes of sign, found on either side
// of the turn where none was seen across the pieces. A place where g keeps on one way runs beside
// the geoid towards a crossing next to it, which its own piece holds: nothing.
void PlaceRoots(const Half (&halves)[2], const Stretch* stretches, int count, int first, int pieces,
                RootSearch& search) {
    const auto at = [&](int k) -> const Stretch& { return stretches[(first + k) % count]; };
    int crossings = 0;
    int firstCrossing = -1, lastCrossing = -1;
    bool certain = true;
    for (int k = 0; k < pieces; ++k) {
        certain = certain && at(k).certain;
        if (at(k).crossings == 0)
            continue;
        crossings += at(k).crossings;
        lastCrossing = k;
        if (firstCrossing < 0)
            firstCrossing = k;
    }
    if (crossings % 2 == 1) {
        const Stretch& s = at(firstCrossing);
        AddRoot(halves[s.half], s.half, s.first, false, search);
        return;
    }
    // A touch at the turn stands for the place's crossings where none of them is steep and far
    // from it (TouchLeavesACrossing); otherwise the crossings stand.
    const auto touchLeavesACrossing = [&](const Stretch& s, const Half& h, Extended turn) {
        // Two crossings that one piece on the geoid holds change no sign between its ends: they
        // are found on either side of the turn.
        Extended before, after;
        if (crossings == 0)
            return SignChange(h, s.lo, turn, before) && SignChange(h, turn, s.hi, after) &&
                   TouchLeavesACrossing(h, turn, h, before, h, after);
        const Stretch& p = at(firstCrossing);
        const Stretch& q = at(lastCrossing);
        return TouchLeavesACrossing(h, turn, halves[p.half], p.first, halves[q.half], q.last);
    };
    const Stretch& begin = at(0);
    const Stretch& end = at(pieces - 1);
    const Extended slopeBegin = SlopeAt(halves[begin.half], begin.lo);
    const Extended slopeEnd = SlopeAt(halves[end.half], end.hi);
    if (slopeBegin != 0 && slopeEnd != 0 && (slopeBegin < 0) != (slopeEnd < 0)) {
        for (int k = 0; k < pieces; ++k) {
            const Stretch& s = at(k);
            const Half& h = halves[s.half];
            const Extended slopeHi = k == pieces - 1 ? slopeEnd : SlopeAt(h, s.hi);
            if (slopeHi != 0 && (slopeHi < 0) == (slopeBegin < 0))
                continue;
            const Extended slopeLo = SlopeAt(h, s.lo);
            const Extended turn = (slopeLo < 0) != (slopeBegin < 0) || slopeLo == 0
                                      ? s.lo
                                      : TurningPoint(h, s.lo, s.hi, slopeLo);
            // Where the first order of g misjudges the distance (a disc thinner than the
            // contract, whose mid-plane the curve crosses), the turn itself must be on the geoid.
            if (certain && OnGeoidAt(h, turn) && !touchLeavesACrossing(s, h, turn)) {
                AddRoot(h, s.half, turn, true, search);
                return;
            }
            Extended before, after;
            if (crossings == 0 && SignChange(h, s.lo, turn, before) &&
                SignChange(h, turn, s.hi, after)) {
                AddRoot(h, s.half, before, false, search);
                AddRoot(h, s.half, after, false, search);
                return;
            }
            break;
        }
    }
    if (crossings > 0) {
        const Stretch& p = at(firstCrossing);
        const Stretch& q = at(lastCrossing);
        AddRoot(halves[p.half], p.half, p.first, false, search);
        AddRoot(halves[q.half], q.half, q.last, false, search);
    }
}

// The roots of the stretches, place by place. False where one place goes all the way round: the
// ellipse lies along the geoid.
bool StretchRoots(const Half (&halves)[2], RootSearch& search) {
    // A root found in a piece at an end of its half, next across θ = ±π/2 to a stretch at the
    // other half's end, is one of that stretch's crossings, as one within a half is: its piece
    // joins the stretches, in their order round the ellipse (half 0, then half 1, each by t).
    const auto stretchAt = [&](int half, Extended end) {
        for (int k = 0; k < search.stretchCount; ++k) {
            const Stretch& s = search.stretches[k];
            if (s.half == half && (end > 0 ? s.hi == end : s.lo == end))
                return true;
        }
        return false;
    };
    Stretch stretches[kMaxStretches + kMaxRoots];
    int count = 0;
    for (int half = 0; half < 2; ++half) {
        const int first = count;
        for (int k = 0; k < search.stretchCount; ++k)
            if (search.stretches[k].half == half)
                stretches[count++] = search.stretches[k];
        for (int k = 0; k < search.count;) {
            const Root& r = search.roots[k];
            if (r.half != half || r.twice ||
                !((r.lo == -1 && stretchAt(1 - half, 1)) ||
                  (r.hi == 1 && stretchAt(1 - half, -1)))) {
                ++k;
                continue;
            }
            const Extended t = r.key - 3 * half;
            stretches[count++] = Stretch{half, r.lo, r.hi, true, 1, t, t};
            search.roots[k] = search.roots[--search.count];
        }
        std::sort(stretches + first, stretches + count,
                  [](const Stretch& p, const Stretch& q) { return p.lo < q.lo; });
    }
    // Stretch k goes on into the next one round the ellipse (half 0, then half 1) where it ends at
    // its half's end and the next begins at the other half's start.
    const auto goesOn = [&](int k) {
        const Stretch& p = stretches[k];
        const Stretch& q = stretches[(k + 1) % count];
        return p.half != q.half && p.hi == 1 && q.lo == -1;
    };
    int start = -1;
    for (int k = 0; k < count && start < 0; ++k)
        if (!goesOn((k + count - 1) % count))
            start = k;
    // Every stretch going on into the next: the ellipse lies along the geoid all the way round,
    // unless a root's piece is among them, which is off it.
    if (count > 0 && start < 0) {
        if (count == search.stretchCount)
            return false;
        PlaceRoots(halves, stretches, count, 0, count, search);
        return true;
    }
    for (int k = 0; k < count;) {
        int pieces = 1;
        while (pieces < count && goesOn((start + k + pieces - 1) % count))
            ++pieces;
        PlaceRoots(halves, stretches, count, (start + k) % count, pieces, search);
        k += pieces;
    }
    return true;
}

// v in the geoid's unit-sphere frame: x and y divided by ag, z by bg.
Vec4 SphereFrame(const Vec4& v, Extended ag, Extended bg) {
    return Vec4{.w = 0,
                .x = static_cast<double>(v.x / ag),
                .y = static_cast<double>(v.y / ag),
                .z = static_cast<double>(v.z / bg)};
}

// Whether the ellipse lies in the plane of the thin geoid's core square to the axis k (a disc's
// mid-plane z = 0, a needle's planes x = 0 and y = 0 through its axis) to within its own rounding:
// the geoid thinner along k than kThinCore and than along its other axes, and E's components along
// k within kCorePlane of 0 all round. The rounding of those components then moves the crossings of
// the rim or the tip by as much as the geoid's equation changes with them, (z/bg)², which divided
// by a crossing's sine lies far beyond the contract however well the search resolves it; in the
// core plane itself, where the ellipse may lie as well as where its rounding puts it, the geoid's
// rim or tip is where the ellipse's other components place it. The ellipse is searched there.
bool InCorePlane(const SectionEllipse& E, Extended ag, Extended bg, int k) {
    const Extended thin = k == 2 ? bg : ag, other = k == 2 ? ag : bg;
    if (!(thin < other && thin <= kThinCore))
        return false;
    const double m[3] = {E.M.x, E.M.y, E.M.z}, v1[3] = {E.V1.x, E.V1.y, E.V1.z},
                 v2[3] = {E.V2.x, E.V2.y, E.V2.z};
    return (std::fabs(Extended(m[k])) + std::fabs(v1[k])) + std::fabs(v2[k]) <= kCorePlane;
}

}  // namespace

GeoidRootsStatus FindGeoidRoots(const SectionEllipse& E, Extended ag, Extended bg, Extended size,
                                GeoidRoots& roots) {
    roots.count = 0;
    Half halves[2];
    const bool inCore[3] = {InCorePlane(E, ag, bg, 0), InCorePlane(E, ag, bg, 1),
                            InCorePlane(E, ag, bg, 2)};
    for (int half = 0; half < 2; ++half) {
        halves[half].m = SphereFrame(E.M, ag, bg);
        halves[half].v1 = SphereFrame(E.V1, ag, bg);
        halves[half].v2 = SphereFrame(E.V2, ag, bg);
        for (Vec4* v : {&halves[half].m, &halves[half].v1, &halves[half].v2}) {
            v->x = inCore[0] ? 0 : v->x;
            v->y = inCore[1] ? 0 : v->y;
            v->z = inCore[2] ? 0 : v->z;
        }
        halves[half].sigma = half == 0 ? 1 : -1;
        halves[half].ag = ag;
        halves[half].bg = bg;
        halves[half].ellipse = &E;
        halves[half].size = size;
    }
    // Below this width in t the point moves by less than 2^-60 of the case's size (1/2 to 1 here),
    // at most 2·(|V1| + |V2|) per unit of t; 2^-64 is as fine as an Extended t near 1 resolves.
    const Extended speed = 2 * (ExtendedNorm3(E.V1) + ExtendedNorm3(E.V2));
    const Extended minimumWidth = Max(0x1p-60L / speed, 0x1p-64L);
    RootSearch search;
    for (int half = 0; half < 2; ++half) {
        SearchHalf(halves[half], half, minimumWidth, search);
        NoRootIn(search);
    }
    if (search.overflow || !StretchRoots(halves, search) || search.overflow)
        return GeoidRootsStatus::Unresolved;

    // θ = ±π/2 ends both halves: a root there can be found twice.
    std::sort(search.roots, search.roots + search.count,
              [](const Root& p, const Root& q) { return p.key < q.key; });
    int count = 0, crossings = 0;
    for (int k = 0; k < search.count; ++k) {
        const Root& root = search.roots[k];
        bool repeated = false;
        for (int n = 0; n < count; ++n)
            repeated = repeated || (std::fabs(root.c - search.roots[n].c) <= kSameRootTolerance &&
                                    std::fabs(root.s - search.roots[n].s) <= kSameRootTolerance);
        if (repeated)
            continue;
        search.roots[count++] = root;
        crossings += root.twice ? 2 : 1;
    }
    if (crossings > kMaxGeoidRoots)
        return GeoidRootsStatus::Unresolved;
    // A root where g does not change sign is counted once but is two crossings that meet: the
    // one of least slope stands twice.
    if (crossings % 2 == 1) {
        int flattest = -1;
        for (int k = 0; k < count; ++k)
            if (!search.roots[k].twice &&
                (flattest < 0 || search.roots[k].slope < search.roots[flattest].slope))
                flattest = k;
        search.roots[flattest].twice = true;
    }
    for (int k = 0; k < count; ++k) {
        roots.c[k] = search.roots[k].c;
        roots.s[k] = search.roots[k].s;
        roots.twice[k] = search.roots[k].twice;
    }
    roots.count = count;
    return search.jumped ? GeoidRootsStatus::ThroughALayer : GeoidRootsStatus::Found;
}

}  // namespace prunik::geometry
