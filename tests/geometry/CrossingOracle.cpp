#include "tests/geometry/CrossingOracle.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/geometry/InlineMpfr.h"

namespace prunik::geometry {

namespace {

// Bits that hold the difference of any two doubles exactly: their exponents span at most 2^11.
constexpr mpfr_prec_t kDifferenceBits = 2200;
// Bits that hold 4a² − |w|² exactly: a sum of four squares of such differences.
constexpr mpfr_prec_t kSquaresBits = 4400;
// The working precision: kBaseBits beyond four times the case's span in bits (the header says
// why), at most kMostBits.
constexpr mpfr_prec_t kBaseBits = 256;
constexpr mpfr_prec_t kMostBits = 16384;

// The precision of every Real made from here on.
thread_local mpfr_prec_t gBits = kDifferenceBits;

// An MPFR number of the current precision, with the arithmetic written as formulas; each
// operation rounds once to nearest. Its digits lie in the number itself (InlineMpfr.h), room for
// the largest working precision.
class Real {
public:
    Real() {
        Init(gBits);
        mpfr_set_zero(v_, 1);
    }
    Real(double d) {  // exact: gBits > 53
        Init(gBits);
        mpfr_set_d(v_, d, MPFR_RNDN);
    }
    explicit Real(mpfr_srcptr x) {
        Init(gBits);
        mpfr_set(v_, x, MPFR_RNDN);
    }
    Real(const Real& o) : Real(o.get()) {}
    // A move keeps the source's precision and value, exactly.
    Real(Real&& o) noexcept {
        Init(mpfr_get_prec(o.v_));
        mpfr_set(v_, o.v_, MPFR_RNDN);
    }
    Real& operator=(const Real& o) {
        mpfr_set(v_, o.v_, MPFR_RNDN);
        return *this;
    }
    Real& operator=(Real&& o) noexcept {
        if (this != &o) {
            Init(mpfr_get_prec(o.v_));
            mpfr_set(v_, o.v_, MPFR_RNDN);
        }
        return *this;
    }
    mpfr_ptr get() { return v_; }
    mpfr_srcptr get() const { return v_; }
    double ToDouble() const { return mpfr_get_d(v_, MPFR_RNDN); }
    int Sign() const { return mpfr_sgn(v_); }

private:
    void Init(mpfr_prec_t bits) { InitInline(v_, bits, digits_); }
    mpfr_t v_;
    InlineDigits<kMostBits> digits_;
};

Real operator+(const Real& a, const Real& b) {
    Real r;
    mpfr_add(r.get(), a.get(), b.get(), MPFR_RNDN);
    return r;
}
Real operator-(const Real& a, const Real& b) {
    Real r;
    mpfr_sub(r.get(), a.get(), b.get(), MPFR_RNDN);
    return r;
}
Real operator*(const Real& a, const Real& b) {
    Real r;
    mpfr_mul(r.get(), a.get(), b.get(), MPFR_RNDN);
    return r;
}
Real operator/(const Real& a, const Real& b) {
    Real r;
    mpfr_div(r.get(), a.get(), b.get(), MPFR_RNDN);
    return r;
}
Real operator-(const Real& a) {
    Real r;
    mpfr_neg(r.get(), a.get(), MPFR_RNDN);
    return r;
}
bool operator<(const Real& a, const Real& b) {
    return mpfr_less_p(a.get(), b.get());
}
Real Sqrt(const Real& a) {
    Real r;
    mpfr_sqrt(r.get(), a.get(), MPFR_RNDN);
    return r;
}
Real Abs(const Real& a) {
    Real r;
    mpfr_abs(r.get(), a.get(), MPFR_RNDN);
    return r;
}
Real Max(const Real& a, const Real& b) {
    return a < b ? b : a;
}

struct R3 {
    Real x, y, z;
};
R3 operator+(const R3& a, const R3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
R3 operator-(const R3& a, const R3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
R3 operator*(const Real& s, const R3& a) {
    return {s * a.x, s * a.y, s * a.z};
}
Real Dot(const R3& a, const R3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
R3 Cross(const R3& a, const R3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Real Norm(const R3& a) {
    return Sqrt(Dot(a, a));
}
R3 Copy(const R3& a) {  // at the current precision
    return {Real(a.x.get()), Real(a.y.get()), Real(a.z.get())};
}

// Sets the precision of the Reals made while it lives.
class Precision {
public:
    explicit Precision(mpfr_prec_t bits) : saved_(gBits) { gBits = bits; }
    ~Precision() { gBits = saved_; }
    Precision(const Precision&) = delete;
    Precision& operator=(const Precision&) = delete;

private:
    mpfr_prec_t saved_;
};

// The polynomial c[0] + c[1]·t + … + c[n]·t^n, c[n] ≠ 0.
using Poly = std::vector<Real>;

Real Evaluate(const Poly& p, const Real& t) {
    Real v = p.back();
    for (std::size_t i = p.size() - 1; i-- > 0;)
        v = v * t + p[i];
    return v;
}

void EvaluateWithSlope(const Poly& p, const Real& t, Real& v, Real& slope) {
    v = p.back();
    slope = Real(0.0);
    for (std::size_t i = p.size() - 1; i-- > 0;) {
        slope = slope * t + v;
        v = v * t + p[i];
    }
}

Poly Derivative(const Poly& p) {
    Poly d;
    for (std::size_t i = 1; i < p.size(); ++i)
        d.push_back(Real(double(i)) * p[i]);
    return d;
}

// The root of p in (lo, hi), where p(lo) and p(hi) have opposite signs and p is monotone: Newton's
// iteration from the middle, a step that would leave the bracket replaced by bisection, the
// bracket narrowed at every evaluation, until a step or the bracket is below 2^-(bits − 64) of the
// root's size.
Real RefineRoot(const Poly& p, Real lo, Real hi, int signLo) {
    const Real tolerance = [] {
        Real r(1.0);
        mpfr_mul_2si(r.get(), r.get(), -(gBits - 64), MPFR_RNDN);
        return r;
    }();
    Real t = (lo + hi) * Real(0.5);
    Real v, slope;
    for (mpfr_prec_t step = 0; step < gBits + 64; ++step) {
        EvaluateWithSlope(p, t, v, slope);
        if (v.Sign() == 0)
            break;
        (v.Sign() == signLo ? lo : hi) = t;
        Real next = slope.Sign() != 0 ? t - v / slope : (lo + hi) * Real(0.5);
        if (!(lo < next && next < hi))
            next = (lo + hi) * Real(0.5);
        const Real size = Max(Real(1.0), Abs(next));
        const bool converged = Abs(next - t) < tolerance * size || (hi - lo) < tolerance * size;
        t = next;
        if (converged)
            break;
    }
    return t;
}

// The roots of p in (−R, R) where it changes sign, in increasing order, from its critical points
// (Rolle): between consecutive ones p is monotone. extrema, if given, receives the critical points
// and hasRoot whether each interval between them (one more than there are extrema) holds a root.
std::vector<Real> SignChangeRoots(const Poly& p, const Real& R,
                                  std::vector<Real>* extrema = nullptr,
                                  std::vector<bool>* hasRoot = nullptr) {
    std::vector<Real> roots;
    if (p.size() == 2) {
        const Real t = -p[0] / p[1];
        if (Abs(t) < R)
            roots.push_back(t);
        return roots;
    }
    std::vector<Real> breaks{-R};
    std::vector<Real> critical = SignChangeRoots(Derivative(p), R);
    for (const Real& c : critical)
        breaks.push_back(c);
    breaks.push_back(R);
    std::vector<bool> intervals;
    Real previous = Evaluate(p, breaks[0]);
    for (std::size_t i = 1; i < breaks.size(); ++i) {
        const Real value = Evaluate(p, breaks[i]);
        const bool changes = previous.Sign() * value.Sign() < 0;
        if (changes)
            roots.push_back(RefineRoot(p, breaks[i - 1], breaks[i], previous.Sign()));
        intervals.push_back(changes);
        previous = value;
    }
    if (extrema)
        *extrema = std::move(critical);
    if (hasRoot)
        *hasRoot = std::move(intervals);
    return roots;
}

// The section curve in the parameter θ' of the rotated frame: P = N/D with
// N = n0 + n1·cos θ' + n2·sin θ', D = D0 + D1·cos θ' + D2·sin θ', the cone's direction
// d = cos φ·û + sin φ·(cos θ'·e1 + sin θ'·e2).
struct Curve {
    R3 F1, F2, uHat, e1, e2, n0, n1, n2;
    Real D0, D1, D2, cosPhi, sinPhi;
    Real invAg2, invBg2;  // the geoid's 1/ag², 1/bg²
};

// Q(a, b) = (a.x·b.x + a.y·b.y)/ag² + a.z·b.z/bg².
Real GeoidForm(const Curve& k, const R3& a, const R3& b) {
    return (a.x * b.x + a.y * b.y) * k.invAg2 + a.z * b.z * k.invBg2;
}

// The symmetric matrix of h = Q(N) − D² in (1, cos θ', sin θ').
struct HMatrix {
    Real m[3][3];
};

HMatrix FormH(const Curve& k) {
    const R3* n[3] = {&k.n0, &k.n1, &k.n2};
    const Real* d[3] = {&k.D0, &k.D1, &k.D2};
    HMatrix h;
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j)
            h.m[i][j] = h.m[j][i] = GeoidForm(k, *n[i], *n[j]) - *d[i] * *d[j];
    return h;
}

Real HAt(const HMatrix& h, const Real& c, const Real& s) {
    const auto& m = h.m;
    return m[0][0] + Real(2.0) * (m[0][1] * c + m[0][2] * s) + m[1][1] * c * c +
           Real(2.0) * m[1][2] * c * s + m[2][2] * s * s;
}

struct CurvePoint {
    R3 P;
    Real distance;  // |g|/|∇g|, the first-order distance from the geoid
};

CurvePoint PointAt(const Curve& k, const Real& c, const Real& s) {
    const R3 N = k.n0 + c * k.n1 + s * k.n2;
    const Real D = k.D0 + k.D1 * c + k.D2 * s;
    CurvePoint q;
    q.P = (Real(1.0) / D) * N;
    const R3 half{q.P.x * k.invAg2, q.P.y * k.invAg2, q.P.z * k.invBg2};  // ∇g/2
    const Real g = GeoidForm(k, q.P, q.P) - Real(1.0);
    q.distance = Abs(g) / (Real(2.0) * Norm(half));
    return q;
}

// cos θ' and sin θ' of t = tan(θ'/2).
void FromHalfAngle(const Real& t, Real& c, Real& s) {
    const Real t2 = t * t;
    const Real denominator = Real(1.0) + t2;
    c = (Real(1.0) - t2) / denominator;
    s = Real(2.0) * t / denominator;
}

struct Found {
    R3 P;
    Real sine, sineNormals;
};

// The crossing at (cos θ', sin θ'): the point, the sine of the curve's tangent T = (N'·D − N·D')
// against the geoid's plane (normal ∇g), and that of the spheroid's normal (the sum of the unit
// vectors from the foci) against the cone's (the part of û across d).
Found CrossingAt(const Curve& k, const Real& c, const Real& s) {
    Found f;
    f.P = PointAt(k, c, s).P;
    const R3 N = k.n0 + c * k.n1 + s * k.n2;
    const Real D = k.D0 + k.D1 * c + k.D2 * s;
    const R3 dN = c * k.n2 - s * k.n1;
    const Real dD = c * k.D2 - s * k.D1;
    const R3 T = D * dN - dD * N;
    const R3 grad{f.P.x * k.invAg2, f.P.y * k.invAg2, f.P.z * k.invBg2};
    f.sine = Abs(Dot(T, grad)) / (Norm(T) * Norm(grad));
    const R3 d = k.cosPhi * k.uHat + k.sinPhi * (c * k.e1 + s * k.e2);
    const R3 fromF2 = f.P - k.F2;
    const R3 spheroidNormal = d + (Real(1.0) / Norm(fromF2)) * fromF2;
    const R3 coneNormal = k.uHat - Dot(k.uHat, d) * d;
    f.sineNormals =
        Norm(Cross(spheroidNormal, coneNormal)) / (Norm(spheroidNormal) * Norm(coneNormal));
    return f;
}

R3 VectorOf(const double* v) {
    return {Real(v[0]), Real(v[1]), Real(v[2])};
}

// n1·cos β + n2·sin β and −n1·sin β + n2·cos β: the pair turned so that θ' = θ − β.
template <typename T>
void Turn(T& first, T& second, const Real& c, const Real& s) {
    const T a = c * first + s * second;
    const T b = c * second - s * first;
    first = a;
    second = b;
}

}  // namespace

int OracleSection::GoodCount() const {
    int n = 0;
    for (int i = 0; i < count; ++i)
        n += crossing[i].good;
    return n;
}

void FindCrossings(const double* values, OracleSection& out) {
    out = OracleSection{};
    Precision exact(kDifferenceBits);
    const R3 F1 = VectorOf(values), F2 = VectorOf(values + 3), u = VectorOf(values + 7);
    const Real a(values[6]), ag(values[11]), bg(values[12]);
    const double fi = values[10];
    const R3 w = F1 - F2;  // exact

    Real L = Max(Max(Norm(F1), Norm(F2)), Max(Abs(a), Max(Abs(ag), Abs(bg))));
    out.scale = L.ToDouble();

    // 4a² − |w|² = 2K, exact.
    mpfr_t twoK, square;
    InlineDigits<kSquaresBits> twoKDigits, squareDigits;
    InitInline(twoK, kSquaresBits, twoKDigits);
    InitInline(square, kSquaresBits, squareDigits);
    mpfr_sqr(twoK, a.get(), MPFR_RNDN);
    mpfr_mul_2ui(twoK, twoK, 2, MPFR_RNDN);
    for (const Real* c : {&w.x, &w.y, &w.z}) {
        mpfr_sqr(square, c->get(), MPFR_RNDN);
        mpfr_sub(twoK, twoK, square, MPFR_RNDN);
    }
    // K at the precision of the Reals made now, rounded once.
    const auto halfOfTwoK = [&twoK] {
        Real k(twoK);
        mpfr_div_2ui(k.get(), k.get(), 1, MPFR_RNDN);
        return k;
    };
    const Real K = halfOfTwoK();

    {
        Real sine;
        mpfr_sinu(sine.get(), Real(fi).get(), 360, MPFR_RNDN);
        out.coneSine = Abs(sine).ToDouble();
    }
    out.lacks[int(SectionKind::NoAxis)] = u.x.Sign() == 0 && u.y.Sign() == 0 && u.z.Sign() == 0;
    out.lacks[int(SectionKind::Ray)] = std::fmod(fi, 180.0) == 0;
    out.lacks[int(SectionKind::NoGeoid)] = ag.Sign() == 0 || bg.Sign() == 0;
    out.lacks[int(SectionKind::NoSpheroid)] = a.Sign() <= 0 || K.Sign() <= 0;
    for (SectionKind lack :
         {SectionKind::NoAxis, SectionKind::Ray, SectionKind::NoGeoid, SectionKind::NoSpheroid})
        if (out.lacks[int(lack)]) {
            out.kind = lack;
            return;
        }
    out.kind = SectionKind::Curve;
    out.minorRatio = (Sqrt(K * Real(0.5)) / a).ToDouble();

    // The span: ℓ = min(|ag|, |bg|, (a − c)·sin φ), a − c = K/(2a + |w|).
    {
        Real sinPhi;
        mpfr_sinu(sinPhi.get(), Real(fi).get(), 360, MPFR_RNDN);
        const Real nearest = K / (Real(2.0) * a + Norm(w)) * Abs(sinPhi);
        const Real smallest = std::min({Abs(ag), Abs(bg), nearest});
        const long span =
            std::max(0L, long(mpfr_get_exp(L.get())) - mpfr_get_exp(smallest.get()) + 1);
        out.bits = int(std::min<long>(kBaseBits + 4 * span, kMostBits));
    }

    Precision working(out.bits);
    Curve k;
    k.F1 = Copy(F1);
    k.F2 = Copy(F2);
    const R3 wk = Copy(w);
    const Real Kk = halfOfTwoK(), ak(a.get());
    k.invAg2 = Real(1.0) / (Real(ag.get()) * Real(ag.get()));
    k.invBg2 = Real(1.0) / (Real(bg.get()) * Real(bg.get()));
    {
        const R3 uk = Copy(u);
        k.uHat = (Real(1.0) / Norm(uk)) * uk;
    }
    mpfr_cosu(k.cosPhi.get(), Real(fi).get(), 360, MPFR_RNDN);
    mpfr_sinu(k.sinPhi.get(), Real(fi).get(), 360, MPFR_RNDN);
    k.sinPhi = Abs(k.sinPhi);

    // e1 from the coordinate axis along û's smallest component, made orthogonal to û; e2 = û × e1.
    {
        const Real ax = Abs(k.uHat.x), ay = Abs(k.uHat.y), az = Abs(k.uHat.z);
        const int axis = !(ay < ax) && !(az < ax) ? 0 : !(az < ay) ? 1 : 2;
        R3 E{Real(axis == 0 ? 1.0 : 0.0), Real(axis == 1 ? 1.0 : 0.0), Real(axis == 2 ? 1.0 : 0.0)};
        const R3 across = E - Dot(E, k.uHat) * k.uHat;
        k.e1 = (Real(1.0) / Norm(across)) * across;
        k.e2 = Cross(k.uHat, k.e1);
    }
    // D = 2a + d·w and N = F1·D + K·d, term by term.
    k.D0 = Real(2.0) * ak + k.cosPhi * Dot(k.uHat, wk);
    k.D1 = k.sinPhi * Dot(k.e1, wk);
    k.D2 = k.sinPhi * Dot(k.e2, wk);
    k.n0 = k.D0 * k.F1 + (Kk * k.cosPhi) * k.uHat;
    k.n1 = k.D1 * k.F1 + (Kk * k.sinPhi) * k.e1;
    k.n2 = k.D2 * k.F1 + (Kk * k.sinPhi) * k.e2;

    // The five nodes α_j = 2πj/5: the one of largest |h| becomes θ' = π, where t = ∞.
    HMatrix h = FormH(k);
    Real bestH, bestCos, bestSin;
    bool nodesNear = true;  // every node within kTouchDistance·L of the geoid
    const Real touchDistance = Real(kTouchDistance) * L;
    for (int j = 0; j < 5; ++j) {
        Real c, s;
        mpfr_cosu(c.get(), Real(double(j)).get(), 5, MPFR_RNDN);
        mpfr_sinu(s.get(), Real(double(j)).get(), 5, MPFR_RNDN);
        const Real value = Abs(HAt(h, c, s));
        if (j == 0 || bestH < value)
            bestH = value, bestCos = c, bestSin = s;
        nodesNear = nodesNear && !(touchDistance < PointAt(k, c, s).distance);
    }
    if (bestH.Sign() == 0) {
        // h vanishes at five nodes, so everywhere: the curve lies on the geoid.
        out.alongGeoid = out.inseparable = true;
        return;
    }
    // θ' = θ − θ0 with θ0 = α − π: cos θ0 = −cos α, sin θ0 = −sin α.
    const Real c0 = -bestCos, s0 = -bestSin;
    Turn(k.n1, k.n2, c0, s0);
    Turn(k.e1, k.e2, c0, s0);
    Turn(k.D1, k.D2, c0, s0);
    h = FormH(k);
    const auto& m = h.m;
    const Poly p{m[0][0] + Real(2.0) * m[0][1] + m[1][1], Real(4.0) * (m[0][2] + m[1][2]),
                 Real(2.0) * (m[0][0] - m[1][1]) + Real(4.0) * m[2][2],
                 Real(4.0) * (m[0][2] - m[1][2]), m[0][0] - Real(2.0) * m[0][1] + m[1][1]};
    Real largest(0.0);
    for (int i = 0; i < 4; ++i)
        largest = Max(largest, Abs(p[i]));
    const Real R = Real(1.0) + largest / Abs(p[4]);
    out.rootBound = R.ToDouble();

    std::vector<Real> extrema;
    std::vector<bool> hasRoot;
    const std::vector<Real> roots = SignChangeRoots(p, R, &extrema, &hasRoot);

    // Near misses: extrema of h that no crossing flanks, within kNearMissDistance·L/s1 of the
    // geoid (s1 the sine between the spheroid's and the cone's normals there: points within ε of
    // both lie up to about ε/s1 off the curve); touches, those within kTouchDistance·L. The curve
    // runs along the geoid when every extremum and every node is that near.
    std::vector<R3> touches, misses;
    std::vector<double> missDistances, missReaches;
    bool allNear = nodesNear;
    for (std::size_t i = 0; i < extrema.size(); ++i) {
        Real c, s;
        FromHalfAngle(extrema[i], c, s);
        CurvePoint q = PointAt(k, c, s);
        const bool near = !(touchDistance < q.distance);
        allNear = allNear && near;
        if (hasRoot[i] || hasRoot[i + 1])
            continue;
        const double distance = (q.distance / L).ToDouble();
        const double reach = kNearMissDistance / CrossingAt(k, c, s).sineNormals.ToDouble();
        if (!(distance <= reach))
            continue;
        if (near)
            touches.push_back(Copy(q.P));
        misses.push_back(std::move(q.P));
        missDistances.push_back(distance);
        missReaches.push_back(std::sqrt(8 * reach));
    }
    if (allNear) {
        out.alongGeoid = out.inseparable = true;
        return;
    }

    std::vector<Found> found;
    for (const Real& t : roots) {
        Real c, s;
        FromHalfAngle(t, c, s);
        found.push_back(CrossingAt(k, c, s));
    }
    out.count = int(std::min<std::size_t>(found.size(), kMaxOracleCrossings));
    out.nearMisses = int(std::min<std::size_t>(misses.size(), kMaxOracleCrossings));
    out.inseparable = !touches.empty();
    const Real separation = Real(kGoodCrossingSeparation) * L;
    for (int i = 0; i < out.count; ++i) {
        OracleCrossing& x = out.crossing[i];
        x.point[0] = found[i].P.x.ToDouble();
        x.point[1] = found[i].P.y.ToDouble();
        x.point[2] = found[i].P.z.ToDouble();
        x.sine = found[i].sine.ToDouble();
        x.sineNormals = found[i].sineNormals.ToDouble();
        Real nearest;
        bool any = false;
        bool dipsSettled = true;
        for (int j = 0; j < out.count; ++j) {
            if (j == i)
                continue;
            const Real d = Norm(found[i].P - found[j].P);
            // The dip between the two crossings, against what a rounding of the inputs moves the
            // curve by.
            const Real dip = d * found[i].sine * found[j].sine / (found[i].sine + found[j].sine);
            const Real lift = Real(kGoodCrossingSettled * kInputRounding) * L /
                              (found[i].sineNormals < found[j].sineNormals ? found[i].sineNormals
                                                                           : found[j].sineNormals);
            dipsSettled = dipsSettled && lift < dip;
            x.distanceTo[j] = (d / L).ToDouble();
            nearest = any ? (d < nearest ? d : nearest) : d;
            any = true;
            // The stretches of the curve within kTouchDistance·L of the geoid meet.
            if (j > i &&
                !(touchDistance * (Real(1.0) / found[i].sine + Real(1.0) / found[j].sine) < d))
                out.inseparable = true;
        }
        for (const R3& q : touches) {
            const Real d = Norm(found[i].P - q);
            nearest = any ? (d < nearest ? d : nearest) : d;
            any = true;
        }
        x.nearest = any ? (nearest / L).ToDouble() : std::numeric_limits<double>::infinity();
        const Real settled = Real(kGoodCrossingSettled * kInputRounding) * L /
                             (found[i].sine * found[i].sineNormals);
        x.good = x.sine > kGoodCrossingSine &&
                 (!any || (separation < nearest && settled < nearest && dipsSettled));
    }
    for (int i = 0; i < out.nearMisses; ++i) {
        out.nearMiss[i][0] = misses[i].x.ToDouble();
        out.nearMiss[i][1] = misses[i].y.ToDouble();
        out.nearMiss[i][2] = misses[i].z.ToDouble();
        out.nearMissDistance[i] = missDistances[i];
        out.nearMissReach[i] = missReaches[i];
    }
}

ExactControlValues ExactControlOf(const double* values, double x, double y, double z) {
    Precision exact(kDifferenceBits);
    const R3 P{Real(x), Real(y), Real(z)};
    const R3 v = P - VectorOf(values), w = P - VectorOf(values + 3), u = VectorOf(values + 7);
    ExactControlValues c;
    const Real PF1 = Norm(v), PF2 = Norm(w);
    c.PF1 = PF1.ToDouble();
    c.PF2 = PF2.ToDouble();
    c.sum = (PF1 + PF2).ToDouble();
    Real angle;
    mpfr_atan2(angle.get(), Norm(Cross(v, u)).get(), Dot(v, u).get(), MPFR_RNDN);
    Real pi;
    mpfr_const_pi(pi.get(), MPFR_RNDN);
    c.angle = (angle * Real(180.0) / pi).ToDouble();
    return c;
}

}  // namespace prunik::geometry
