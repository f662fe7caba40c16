// The case generator, the crossing count by certified sampling, and the deviations of a point.
#include "tests/geometry/AccuracyCases.h"

#include <algorithm>
#include <cmath>

#include "geometry/Needs.h"

namespace prunik::geometry {

using namespace prunik;
using namespace prunik::geometry;

namespace {

constexpr Extended kEarthA = 6378137;
constexpr Extended kEarthB = 6356752.314L;

// The section's own degenerate limits, kept at a distance so that the case measures the
// intersection: the minor semi-axis is formed with cancellation when it is short against the major
// one, the plane of the foci line and u is ill-defined when u nearly runs along that line, and the
// section shrinks to a point when its plane nearly touches the spheroid.
constexpr Extended kMinimumAxisRatio = 0.02L;
constexpr Extended kMinimumSinAlpha = 0.02L;
constexpr Extended kMinimumPlaneSpheroidSine = 0.05L;
// F1 must stand off the plane of the section by this fraction of |XF1|: in the plane, the cone
// would be the plane itself.
constexpr Extended kMinimumApexHeight = 0.02L;
// The ellipse's size against the geoid's, as the cases must span it.
constexpr Extended kSmallestSize = 1e-5L;
constexpr Extended kLargestSize = 1;

// Samples of the quadric along the ellipse from which a miss takes its least and largest value.
constexpr int kMissSamples = 4096;

// Base intervals of the crossing count, and the shortest interval it halves down to.
constexpr int kBaseIntervals = 64;
constexpr Extended kMinimumInterval = 2 * kPi / (1 << 18);
// Bound on the rounding of f in Extended, relative to the quadric's unit scale and to the size of
// f's coefficients: a few roundings of 2^-64 each, with a margin.
constexpr Extended kEvaluationBound = 0x1p-58L;

struct V3 {
    Extended x, y, z;
};
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(Extended s, V3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
Extended Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Extended Length(V3 a) {
    return std::sqrt(Dot(a, a));
}
V3 Unit(V3 a) {
    return (1 / Length(a)) * a;
}
V3 Rounded(V3 a) {
    return {Extended(double(a.x)), Extended(double(a.y)), Extended(double(a.z))};
}
V3 Of(const Vec4& v) {
    return {v.x, v.y, v.z};
}
Vec4 PointOf(V3 a) {
    return Vec4{.w = 1.0, .x = double(a.x), .y = double(a.y), .z = double(a.z)};
}
Vec4 DirectionOf(V3 a) {
    return Vec4{.w = 0.0, .x = double(a.x), .y = double(a.y), .z = double(a.z)};
}

// x²/ag² + y²/ag² + z²/bg², the geoid's quadric without its constant.
Extended Quadric(V3 p, Extended ag, Extended bg) {
    return (p.x * p.x + p.y * p.y) / (ag * ag) + p.z * p.z / (bg * bg);
}

// The residual along the ellipse as f(θ) = A0 + A1·cos θ + B1·sin θ + A2·cos 2θ + B2·sin 2θ.
struct TrigResidual {
    Extended A0, A1, B1, A2, B2;
    Extended Value(Extended c, Extended s) const {
        return A0 + A1 * c + B1 * s + A2 * (c * c - s * s) + B2 * (2 * s * c);
    }
    Extended Slope(Extended c, Extended s) const {
        return -A1 * s + B1 * c - 2 * A2 * (2 * s * c) + 2 * B2 * (c * c - s * s);
    }
};

TrigResidual ResidualAlong(const SectionEllipse& E, Extended ag, Extended bg) {
    const V3 X[3] = {Of(E.M), Of(E.V1), Of(E.V2)};
    const Extended qa = 1 / (ag * ag);
    const Extended qb = 1 / (bg * bg);
    Extended G[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            G[i][j] = qa * (X[i].x * X[j].x + X[i].y * X[j].y) + qb * (X[i].z * X[j].z);
        }
    }
    G[0][0] -= 1;
    // (1, c, s)·G·(1, c, s) with c² = (1 + cos 2θ)/2, s² = (1 − cos 2θ)/2, 2cs = sin 2θ.
    return {G[0][0] + (G[1][1] + G[2][2]) / 2, 2 * G[0][1], 2 * G[0][2], (G[1][1] - G[2][2]) / 2,
            G[1][2]};
}

struct Sample {
    Extended theta, f, slope;
};

struct CountContext {
    TrigResidual r;
    Extended curvatureBound;  // bound on |f''|
    Extended jerkBound;       // bound on |f'''|
    Extended valueError;      // bound on the rounding of f
    Extended slopeError;      // bound on the rounding of f'
    bool certified;

    Sample At(Extended theta) const {
        const Extended c = std::cos(theta);
        const Extended s = std::sin(theta);
        return {theta, r.Value(c, s), r.Slope(c, s)};
    }

    // Roots of f in (a.theta, b.theta].
    int Resolve(const Sample& a, const Sample& b) {
        const Extended h = b.theta - a.theta;
        const bool signsKnown = std::fabs(a.f) > valueError && std::fabs(b.f) > valueError;
        const bool change = (a.f < 0) != (b.f < 0);
        if (signsKnown && !change &&
            std::min(std::fabs(a.f), std::fabs(b.f)) > curvatureBound * h * h / 8 + valueError) {
            return 0;  // f stays within h²/8·max|f''| of its chord, which clears 0
        }
        if (signsKnown && change && (a.slope < 0) == (b.slope < 0) &&
            std::min(std::fabs(a.slope), std::fabs(b.slope)) > jerkBound * h * h / 8 + slopeError) {
            return 1;  // f is monotonic over the interval
        }
        if (h <= kMinimumInterval) {
            certified = false;
            return change ? 1 : 0;
        }
        const Sample mid = At((a.theta + b.theta) / 2);
        return Resolve(a, mid) + Resolve(mid, b);
    }
};

}  // namespace

Extended AccuracyCaseGenerator::Uniform() {
    return Extended(engine_() >> 11) * 0x1p-53L;
}

Extended AccuracyCaseGenerator::Uniform(Extended lo, Extended hi) {
    return lo + (hi - lo) * Uniform();
}

void AccuracyCaseGenerator::UnitVector(Extended v[3]) {
    Extended n2;
    do {
        for (int i = 0; i < 3; ++i) {
            v[i] = Uniform(-1, 1);
        }
        n2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    } while (n2 > 1 || n2 < 1e-4L);
    const Extended n = std::sqrt(n2);
    for (int i = 0; i < 3; ++i) {
        v[i] /= n;
    }
}

bool AccuracyCaseGenerator::TryCase(AccuracyCase& c) {
    Extended t[3];
    auto randomUnit = [&]() {
        UnitVector(t);
        return V3{t[0], t[1], t[2]};
    };

    const Extended kindDraw = Uniform();
    c.kind = kindDraw < 0.45L   ? CaseKind::Generic
             : kindDraw < 0.75L ? CaseKind::FourPoint
             : kindDraw < 0.85L ? CaseKind::Tangent
                                : CaseKind::Miss;
    const Extended scaleDraw = Uniform();
    c.scale = scaleDraw < 0.25L  ? GeoidScale::UnitSphere
              : scaleDraw < 0.5L ? GeoidScale::Random
                                 : GeoidScale::Earth;
    Extended ag = 1;
    Extended bg = 1;
    if (c.scale == GeoidScale::Random) {
        ag = double(std::pow(10.0L, Uniform(0, 6.8L)));
        bg = double(ag * Uniform(0.6L, 1.4L));
    } else if (c.scale == GeoidScale::Earth) {
        ag = kEarthA;
        bg = double(kEarthB);
    }
    const Extended size = std::max(ag, bg);

    // The known point X on the geoid, along a random direction or near a pole.
    c.polar = Uniform() < 0.15L;
    V3 d;
    if (c.polar) {
        const Extended colatitude = std::pow(10.0L, Uniform(-8, -2));
        const Extended longitude = 2 * kPi * Uniform();
        d = {std::sin(colatitude) * std::cos(longitude), std::sin(colatitude) * std::sin(longitude),
             (Uniform() < 0.5L ? -1 : 1) * std::cos(colatitude)};
    } else {
        d = randomUnit();
    }
    const V3 X = (1 / std::sqrt(Quadric(d, ag, bg))) * d;
    const V3 N = Unit(V3{X.x / (ag * ag), X.y / (ag * ag), X.z / (bg * bg)});

    // The plane of the section through X, by its normal n, and the foci, rounded to the doubles
    // the run gets; a follows from them, so that X lies on the spheroid up to the rounding of a.
    const bool fourPoint =
        c.kind == CaseKind::FourPoint || (c.kind == CaseKind::Miss && Uniform() < 0.5L);
    V3 n;
    V3 F1;
    V3 F2;
    if (fourPoint) {
        // Tilted by β from the tangent plane, the plane cuts the geoid in a closed curve through X
        // of radius about size·sin β, centred where the quadric's gradient is along n.
        const Extended beta = std::pow(10.0L, Uniform(-5, 0));
        const V3 v = randomUnit();
        const V3 along = Unit(v - Dot(v, N) * N);
        n = Unit(std::cos(beta) * N + std::sin(beta) * along);
        const V3 inverseQn = {ag * ag * n.x, ag * ag * n.y, bg * bg * n.z};
        const V3 centre = (Dot(n, X) / Dot(n, inverseQn)) * inverseQn;
        const Extended radius = Length(X - centre);
        const V3 w = randomUnit();
        const V3 e = Unit(w - Dot(w, n) * n);
        const Extended focal = radius * Uniform(0.1L, 0.95L);
        const Extended lift = radius * Uniform(0.03L, 0.3L) * (Uniform() < 0.5L ? -1 : 1);
        F1 = Rounded(centre + focal * e + lift * n);
        F2 = Rounded(centre - focal * e + (radius * Uniform(-0.3L, 0.3L)) * n);
    } else {
        const Extended r = size * std::pow(10.0L, Uniform(-5, 0));
        const Extended xf1 = r * Uniform(0.3L, 1);
        F1 = Rounded(X - xf1 * randomUnit());
        F2 = Rounded(F1 + (xf1 * Uniform(0.05L, 1.6L)) * randomUnit());
    }
    const Extended a = double((Length(X - F1) + Length(X - F2)) / 2);
    const V3 spheroidNormal = Unit(Unit(X - F1) + Unit(X - F2));
    if (c.kind == CaseKind::Tangent) {
        // n ⟂ (spheroid normal × N): the section's tangent n × (spheroid normal) is then ⟂ N.
        const V3 axis = Cross(spheroidNormal, N);
        if (Length(axis) < kMinimumPlaneSpheroidSine) {
            return false;  // the spheroid itself touches the geoid at X
        }
        const V3 m = Unit(axis);
        const V3 v = randomUnit();
        n = Unit(v - Dot(v, m) * m);
    } else if (!fourPoint) {
        n = randomUnit();
    }
    const V3 tangent = Cross(n, spheroidNormal);
    if (Length(tangent) < kMinimumPlaneSpheroidSine) {
        return false;
    }
    const Extended apexHeight = Dot(X - F1, n);
    if (std::fabs(apexHeight) < kMinimumApexHeight * Length(X - F1)) {
        return false;
    }

    // The cone from F1 through the plane section: |PF1| = b²/a − (c/a)·e1·(P − F1) on the
    // spheroid and n·(P − F1) = h0 on the plane, so |PF1| = w·(P − F1) with
    // w = (b²/(a·h0))·n − (c/a)·e1; the cone's axis is w/|w| and cos fi = 1/|w|.
    const V3 S = (Extended(0.5L)) * (F1 + F2);
    const Extended focal = Length(F1 - S);
    const V3 e1 = Unit(F1 - S);
    const Extended b2 = a * a - focal * focal;
    const V3 w = (b2 / (a * apexHeight)) * n - (focal / a) * e1;
    const Extended wLength = Length(w);
    Extended fi = std::acos(std::min(Extended(1), 1 / wLength)) * 180 / kPi;
    V3 u = (std::pow(10.0L, Uniform(-2, 2)) / wLength) * w;
    if (Uniform() < 0.5L) {
        // The same cone: the other axis and the supplementary angle.
        u = Extended(-1) * u;
        fi = 180 - fi;
    }
    if (Length(Cross(Unit(u), e1)) < kMinimumSinAlpha) {
        return false;
    }

    c.ag = double(ag);
    c.bg = double(bg);
    c.F1 = PointOf(F1);
    c.F2 = PointOf(F2);
    c.u = DirectionOf(u);
    c.a = double(a);
    c.fi = double(fi);
    if (CheckSectionNeeds(c.F1, c.F2, c.a, c.u, c.fi) != SectionNeed::Met ||
        CheckGeoidNeeds(c.ag, c.bg) != GeoidNeed::Met) {
        return false;
    }
    Vec4 unitAxis = c.u;
    SectionEllipse E;
    ComputeSection(c.F1, c.F2, c.a, unitAxis, c.fi, E);
    const Extended major = Length(Of(E.V1));
    const Extended minor = Length(Of(E.V2));
    if (minor < kMinimumAxisRatio * major || major < kSmallestSize * size ||
        major > kLargestSize * size) {
        return false;
    }

    c.X[0] = X.x;
    c.X[1] = X.y;
    c.X[2] = X.z;
    c.sinCrossing = std::fabs(Dot(Unit(tangent), N));

    if (c.kind == CaseKind::Miss) {
        // Scale the geoid by k so that the ellipse lies wholly inside it (k² above the largest
        // quadric value along the ellipse) or wholly outside (below the least), by a margin of
        // 1e-4 to 1 of that range. The count decides independently whether it really misses.
        // The samples step around the ellipse by a rotation, which drifts off the unit circle by
        // a rounding per step only.
        const Extended stepCos = std::cos(2 * kPi / kMissSamples);
        const Extended stepSin = std::sin(2 * kPi / kMissSamples);
        Extended cosTheta = 1;
        Extended sinTheta = 0;
        Extended qmin = Quadric(Of(E.M) + Of(E.V1), ag, bg);
        Extended qmax = qmin;
        for (int i = 1; i < kMissSamples; ++i) {
            const Extended nextCos = cosTheta * stepCos - sinTheta * stepSin;
            sinTheta = sinTheta * stepCos + cosTheta * stepSin;
            cosTheta = nextCos;
            const Extended q = Quadric(Of(E.M) + cosTheta * Of(E.V1) + sinTheta * Of(E.V2), ag, bg);
            qmin = std::min(qmin, q);
            qmax = std::max(qmax, q);
        }
        const Extended margin = (qmax - qmin) * std::pow(10.0L, Uniform(-4, 0));
        const bool inside = Uniform() < 0.5L || qmin < 1e-6L;
        const Extended k2 = inside ? qmax + margin : std::max(qmin - margin, qmin / 2);
        const Extended k = std::sqrt(k2);
        c.ag = double(ag * k);
        c.bg = double(bg * k);
        c.sinCrossing = 0;
    }
    return true;
}

AccuracyCase AccuracyCaseGenerator::Next() {
    AccuracyCase c{};
    while (!TryCase(c)) {
        ++rejected_;
    }
    return c;
}

CrossingCount CountCrossings(const SectionEllipse& E, double ag, double bg) {
    CountContext context;
    context.r = ResidualAlong(E, ag, bg);
    const TrigResidual& r = context.r;
    const Extended first = std::fabs(r.A1) + std::fabs(r.B1);
    const Extended second = std::fabs(r.A2) + std::fabs(r.B2);
    context.curvatureBound = first + 4 * second;
    context.jerkBound = first + 8 * second;
    context.valueError = kEvaluationBound * (1 + std::fabs(r.A0) + first + second);
    context.slopeError = kEvaluationBound * (first + 2 * second);
    context.certified = true;

    int count = 0;
    Sample previous = context.At(0);
    for (int n = 1; n <= kBaseIntervals; ++n) {
        const Sample next = context.At(2 * kPi * n / kBaseIntervals);
        count += context.Resolve(previous, next);
        previous = next;
    }
    return {context.certified, count};
}

PointDeviation DeviationOf(const Vec4& P, const AccuracyCase& c) {
    const V3 p = Of(P);
    const V3 F1 = Of(c.F1);
    const V3 F2 = Of(c.F2);
    const V3 u = Of(c.u);
    const Extended scale = std::max({Length(F1), Length(F2), Extended(c.a)});
    PointDeviation d;
    d.geoid = std::fabs(Quadric(p, c.ag, c.bg) - 1);
    const Extended d1 = Length(p - F1);
    d.sum = std::fabs(d1 + Length(p - F2) - 2 * Extended(c.a)) / scale;
    const Extended angle = std::atan2(Length(Cross(p - F1, u)), Dot(p - F1, u));
    d.angle = std::fabs(angle - kPi * c.fi / 180) * d1 / scale;
    return d;
}

Extended DistanceToKnownPoint(const Vec4& P, const AccuracyCase& c) {
    return Length(Of(P) - V3{c.X[0], c.X[1], c.X[2]});
}

}  // namespace prunik::geometry
