// The geometry's restructured steps against the steps they replaced (tests/geometry/previous), bit
// for bit, over many seeded cases: the synthetic cases with a known point, random cases of every
// scale and shape (refusals and degenerate ones among them), and, where the constructed cases are
// built, the contract grid and the hard families. What is compared: the section's needs and the
// section, the case's size, the restricted conic, its cubic, the chosen member and the whole
// intersection, the split of random members, and the contract's verdict, on the points found and
// on sizes at the very edge where the verdict turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/Contract.h"
#include "geometry/Intersection.h"
#include "geometry/Needs.h"
#include "geometry/PencilSplit.h"
#include "geometry/Scalar.h"
#include "geometry/Section.h"
#include "tests/geometry/AccuracyCases.h"
#include "tests/geometry/previous/Previous.h"
#if PRUNIK_PREVIOUS_CONSTRUCTED_CASES
#include "tests/geometry/ContractCases.h"
#endif

namespace prunik::geometry {

namespace {

using Values = std::array<double, 13>;  // F1, F2, a, u, fi, ag, bg in the program's order

bool Same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool Same(const Vec4& a, const Vec4& b) {
    return Same(a.w, b.w) && Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z);
}
bool Same(const SectionEllipse& a, const SectionEllipse& b) {
    return Same(a.M, b.M) && Same(a.V1, b.V1) && Same(a.V2, b.V2);
}
bool Same(const Mat3& a, const Mat3& b) {
    for (int n = 0; n < 9; ++n)
        if (!Same(a.e[n], b.e[n]))
            return false;
    return true;
}
// Every field that a caller may read: the lines' coefficients whenever the lines were found, their
// crossings wherever a line is valid.
bool Same(const ResultPoints& a, const ResultPoints& b) {
    if (a.linesFound != b.linesFound)
        return false;
    if (!a.linesFound)
        return true;
    for (int i = 0; i < 2; ++i) {
        const ResultLine& p = a.line[i];
        const ResultLine& q = b.line[i];
        if (p.valid != q.valid)
            return false;
        for (int n = 0; n < 3; ++n)
            if (!Same(p.coeffs[n], q.coeffs[n]))
                return false;
        if (!p.valid)
            continue;
        for (int j = 0; j < 2; ++j)
            if (!Same(p.param[j][0], q.param[j][0]) || !Same(p.param[j][1], q.param[j][1]) ||
                !Same(p.point[j], q.point[j]))
                return false;
    }
    return true;
}

std::string Describe(const Values& v) {
    std::ostringstream text;
    text.precision(17);
    for (double x : v)
        text << x << ' ';
    return text.str();
}

// The mismatches of one comparison over a source's cases: how many, and the first case.
struct Tally {
    long cases = 0;
    long compared = 0;  // cases that reached the comparison
    long mismatches = 0;
    std::string first;
    void Count(bool same, const Values& v) {
        ++compared;
        if (!same && mismatches++ == 0)
            first = Describe(v);
    }
};

struct Case {
    Vec4 F1, F2;
    double a;
    Vec4 u;
    double fi, ag, bg;
};
Case CaseOf(const Values& v) {
    return Case{Vec4{.w = 1, .x = v[0], .y = v[1], .z = v[2]},
                Vec4{.w = 1, .x = v[3], .y = v[4], .z = v[5]},
                v[6],
                Vec4{.w = 0, .x = v[7], .y = v[8], .z = v[9]},
                v[10],
                v[11],
                v[12]};
}

// The section's needs and the section, by each entry point, against the previous ones.
bool SameSection(const Case& c) {
    if (CheckSectionNeeds(c.F1, c.F2, c.a, c.u, c.fi) !=
        previous::PreviousCheckSectionNeeds(c.F1, c.F2, c.a, c.u, c.fi))
        return false;
    SectionStart start;
    const SectionNeed need = CheckSectionInputNeeds(c.F1, c.F2, c.a, c.u, c.fi, start);
    if (need != previous::PreviousCheckSectionInputNeeds(c.F1, c.F2, c.a, c.u, c.fi) ||
        need != CheckSectionInputNeeds(c.F1, c.F2, c.a, c.u, c.fi))
        return false;
    if (need != SectionNeed::Met)
        return true;
    double cosPhi, sinPhi;
    ConeAngleCosSin(c.fi, cosPhi, sinPhi);
    SectionEllipse E, previousE;
    double s2, t2, previousS2, previousT2;
    ComputeSectionFromStart(start, c.F1, c.a, cosPhi, sinPhi, E, s2, t2);
    Vec4 u = c.u;
    previous::PreviousComputeSectionAndRadicands(c.F1, c.F2, c.a, u, cosPhi, sinPhi, previousE,
                                                 previousS2, previousT2);
    if (!Same(E, previousE) || !Same(s2, previousS2) || !Same(t2, previousT2) ||
        !Same(start.unitAxis, u))
        return false;
    // The other entry points: the section alone, the section with its radicands, the radicands
    // alone.
    Vec4 u1 = c.u, u2 = c.u, u3 = c.u;
    SectionEllipse E1, E2, E3;
    ComputeSection(c.F1, c.F2, c.a, u1, c.fi, E1);
    previous::PreviousComputeSection(c.F1, c.F2, c.a, u2, c.fi, E2);
    double s3, t3, s4, t4;
    ComputeSectionAndRadicands(c.F1, c.F2, c.a, u3, cosPhi, sinPhi, E3, s3, t3);
    SectionRadicands(c.F1, c.F2, c.a, c.u, c.fi, s4, t4);
    return Same(E1, E2) && Same(u1, u2) && Same(E3, previousE) && Same(u3, u) &&
           Same(s3, previousS2) && Same(t3, previousT2) && Same(s4, previousS2) &&
           Same(t4, previousT2);
}

// The section of a case whose needs are met, or false.
bool SectionOf(const Case& c, SectionEllipse& E, Vec4& unitAxis) {
    if (previous::PreviousCheckSectionNeeds(c.F1, c.F2, c.a, c.u, c.fi) != SectionNeed::Met ||
        previous::PreviousCheckGeoidNeeds(c.ag, c.bg) != GeoidNeed::Met)
        return false;
    unitAxis = c.u;
    previous::PreviousComputeSection(c.F1, c.F2, c.a, unitAxis, c.fi, E);
    return true;
}

// The conic, its cubic, the member chosen and the intersection.
bool SameIntersection(const Case& c, const SectionEllipse& E) {
    Mat3 G, previousG;
    RestrictedConic(E, c.ag, c.bg, G);
    previous::PreviousRestrictedConic(E, c.ag, c.bg, previousG);
    PencilCubic cubic, previousCubic;
    PencilCubicOf(G, cubic);
    previous::PreviousPencilCubicOf(previousG, previousCubic);
    PencilMember member, previousMember;
    ChoosePencilMember(G, member);
    previous::PreviousChoosePencilMember(previousG, previousMember);
    ResultPoints R, previousR;
    IntersectWithGeoid(E, c.ag, c.bg, R);
    previous::PreviousIntersectWithGeoid(E, c.ag, c.bg, previousR);
    return Same(G, previousG) && Same(cubic.c2, previousCubic.c2) &&
           Same(cubic.c1, previousCubic.c1) && Same(cubic.c0, previousCubic.c0) &&
           SolverRootIsCertainlyCrude(cubic) ==
               previous::PreviousSolverRootIsCertainlyCrude(previousCubic) &&
           Same(member.G, previousMember.G) && Same(member.lambda, previousMember.lambda) &&
           Same(R, previousR);
}

bool Verdicts(const ResultPoints& R, const Case& c, const Vec4& u, double size, bool& verdict) {
    double cosFi, sinFi;
    ConeAngleCosSin(c.fi, cosFi, sinFi);
    sinFi = std::fabs(sinFi);
    verdict = PointsMeetContract(R, c.F1, c.F2, c.a, u, cosFi, sinFi, c.ag, c.bg, size);
    return verdict == previous::PreviousPointsMeetContract(R, c.F1, c.F2, c.a, u, cosFi, sinFi,
                                                           c.ag, c.bg, size);
}

// One point P, both ends of its line, as the contract's check reads a result.
ResultPoints OnePoint(const Vec4& P) {
    ResultPoints R{};
    R.linesFound = true;
    R.line[0].valid = true;
    R.line[0].point[0] = P;
    R.line[0].point[1] = P;
    return R;
}

// The verdict on the points found, at the case's size; then, for each point moved off the
// surfaces by a random step of up to 1e-12 of the size, the verdicts at sizes about the one where
// the verdict turns, found by bisection on the sizes' bits (the verdict passes at large sizes and
// fails at small ones), and at its neighbouring doubles: there a distance lies within a rounding
// of the tolerance, and only the distances formed in full decide.
bool SameVerdicts(const Case& c, const Vec4& unitAxis, const ResultPoints& R,
                  std::mt19937_64& engine) {
    const double size = CaseSize(c.F1, c.F2, c.a, c.ag, c.bg);
    if (!Same(size, previous::PreviousCaseSize(c.F1, c.F2, c.a, c.ag, c.bg)))
        return false;
    bool verdict;
    if (!Verdicts(R, c, unitAxis, size, verdict) || !Verdicts(R, c, c.u, size, verdict))
        return false;
    if (!R.linesFound)
        return true;
    auto uniform = [&engine] { return static_cast<double>(engine() >> 11) * 0x1p-53; };
    for (const ResultLine& line : R.line) {
        if (!line.valid)
            continue;
        const Vec4& found = line.point[0];
        const double step = 1e-12 * size * uniform();
        const Vec4 P{.w = 1,
                     .x = found.x + step * (2 * uniform() - 1),
                     .y = found.y + step * (2 * uniform() - 1),
                     .z = found.z + step * (2 * uniform() - 1)};
        const ResultPoints moved = OnePoint(P);
        std::uint64_t low = 0;                       // the bits of +0: fails
        std::uint64_t high = 0x7FEFFFFFFFFFFFFFull;  // the largest double
        auto sizeOf = [](std::uint64_t bits) {
            double s;
            std::memcpy(&s, &bits, sizeof s);
            return s;
        };
        if (!Verdicts(moved, c, unitAxis, sizeOf(high), verdict))
            return false;
        if (!verdict)
            continue;  // a point that fails at every size (a NaN, the origin) was compared
        while (high - low > 1) {
            const std::uint64_t middle = low + (high - low) / 2;
            if (!Verdicts(moved, c, unitAxis, sizeOf(middle), verdict))
                return false;
            (verdict ? high : low) = middle;
        }
        for (std::uint64_t bits = low > 2 ? low - 2 : 0; bits <= high + 2; ++bits)
            if (!Verdicts(moved, c, unitAxis, sizeOf(bits), verdict))
                return false;
    }
    return true;
}

// The split of a member G + λ·C for a random symmetric G and a λ near one of its cubic's roots
// (so that the member is nearly singular) or anywhere.
bool SameRandomSplit(std::mt19937_64& engine, const SectionEllipse& E) {
    auto uniform = [&engine] { return static_cast<double>(engine() >> 11) * 0x1p-53; };
    Mat3 G;
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j)
            G.e[3 * i + j] = G.e[3 * j + i] = (2 * uniform() - 1) * std::ldexp(1.0, -(i + j) * 3);
    PencilCubic cubic;
    previous::PreviousPencilCubicOf(G, cubic);
    double lambda = 4 * uniform() - 2;
    if (engine() & 1)
        SolveCubic(cubic.c2, cubic.c1, cubic.c0, lambda);
    ResultPoints R{}, previousR{};
    const bool split = SplitPencilMember(G, lambda, E, R);
    const bool previousSplit = previous::PreviousSplitPencilMember(G, lambda, E, previousR);
    // The vertex of the member with one element off the diagonal changed, or only its zero's sign
    // flipped, so that it is not symmetric to the bit: the split never meets one, but the vertex
    // is formed for any matrix.
    Mat3 H;
    MemberMatrix(G, lambda, H);
    const int pair = static_cast<int>(engine() % 3);
    const int n = std::array<int, 3>{1, 2, 5}[pair], mirror = std::array<int, 3>{3, 6, 7}[pair];
    if (engine() % 4 == 0) {
        H.e[n] = 0.0;
        H.e[mirror] = -0.0;
    } else {
        H.e[engine() & 1 ? n : mirror] *= 1 + uniform();
    }
    double p[3] = {0, 0, 0}, previousP[3] = {0, 0, 0};
    const bool vertex = LinePairVertex(H, p);
    const bool previousVertex = previous::PreviousLinePairVertex(H, previousP);
    return split == previousSplit && Same(R, previousR) && vertex == previousVertex &&
           Same(p[0], previousP[0]) && Same(p[1], previousP[1]) && Same(p[2], previousP[2]);
}

// A random symmetric G, its elements of random signs and magnitudes: about a random binade, spread
// over up to 400 binades on either side, or anywhere from the subnormals to the largest doubles;
// now and then an element 0. So the scale that brings G's largest element to [1, 2) goes up and
// down by any amount, and G's cofactors and coefficients, and their scaled values, fall below the
// normal doubles or near the largest.
void RandomConic(std::mt19937_64& engine, Mat3& G) {
    auto uniform = [&engine] { return static_cast<double>(engine() >> 11) * 0x1p-53; };
    const int centre = static_cast<int>(engine() % 2000) - 1000;
    const int spread = engine() & 1 ? static_cast<int>(engine() % 400) : 2100;
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) {
            const int exponent =
                spread > 2000 ? static_cast<int>(engine() % 2098) - 1074
                              : centre + static_cast<int>(engine() % (2 * spread + 1)) - spread;
            double e = (engine() & 1 ? -1 : 1) * (1 + uniform()) * std::ldexp(1.0, exponent);
            if (engine() % 16 == 0)
                e = 0;
            G.e[3 * i + j] = G.e[3 * j + i] = e;
        }
}

// The member chosen for a random G.
bool SameRandomMember(std::mt19937_64& engine) {
    Mat3 G;
    RandomConic(engine, G);
    PencilCubic cubic, previousCubic;
    PencilCubicOf(G, cubic);
    previous::PreviousPencilCubicOf(G, previousCubic);
    PencilMember member, previousMember;
    ChoosePencilMember(G, member);
    previous::PreviousChoosePencilMember(G, previousMember);
    return Same(cubic.c2, previousCubic.c2) && Same(cubic.c1, previousCubic.c1) &&
           Same(cubic.c0, previousCubic.c0) && Same(member.G, previousMember.G) &&
           Same(member.lambda, previousMember.lambda);
}

// Where the scaled cubic is the cubic scaled (exact), its reduced form as ScaledReducedCubic forms
// it from the cubic's, where it says it can, against ReduceCubic of the scaled cubic.
bool SameScaledReducedCubic(const PencilCubic& cubic, bool exact, int k,
                            const PencilCubic& scaled) {
    if (!exact)
        return true;
    bool scales = false;
    const ReducedCubic reduced =
        ScaledReducedCubic(ReduceCubic(cubic.c2, cubic.c1, cubic.c0), k, scales);
    const ReducedCubic expected = ReduceCubic(scaled.c2, scaled.c1, scaled.c0);
    return !scales || (Same(reduced.h, expected.h) && Same(reduced.p, expected.p) &&
                       Same(reduced.q, expected.q));
}

// G·2^k and its cubic as ScalePencil forms them (from G's cubic and cofactors, scaled, where that
// is exact) against ldexp of each element and PencilCubicOf of the result.
bool SameScaledPencil(std::mt19937_64& engine) {
    Mat3 G;
    RandomConic(engine, G);
    const int k = engine() & 1 ? static_cast<int>(engine() % 1201) - 600
                               : static_cast<int>(engine() % 2098) - 1074;
    PencilCubic cubic;
    double cofactors[5];
    PencilCubicAndCofactors(G, cubic, cofactors);
    Mat3 scaledG;
    PencilCubic scaled;
    const bool exact = ScalePencil(G, cubic, cofactors, k, scaledG, scaled);
    Mat3 expectedG;
    for (int n = 0; n < 9; ++n)
        expectedG.e[n] = std::ldexp(G.e[n], k);
    PencilCubic expected;
    previous::PreviousPencilCubicOf(expectedG, expected);
    return Same(scaledG, expectedG) && Same(scaled.c2, expected.c2) &&
           Same(scaled.c1, expected.c1) && Same(scaled.c0, expected.c0) &&
           SameScaledReducedCubic(cubic, exact, k, expected);
}

TEST(PreviousComparison, TheMemberOfRandomConicsOfEveryScaleIsThePreviousOne) {
    std::mt19937_64 engine(5);
    constexpr long kMatrices = 200000;
    long mismatches = 0;
    for (long k = 0; k < kMatrices; ++k)
        mismatches += SameRandomMember(engine) ? 0 : 1;
    EXPECT_EQ(mismatches, 0) << "of " << kMatrices << " random conics";
}

TEST(PreviousComparison, ARandomConicScaledHasTheCubicOfTheScaledConic) {
    std::mt19937_64 engine(6);
    constexpr long kMatrices = 1000000;
    long mismatches = 0;
    for (long k = 0; k < kMatrices; ++k)
        mismatches += SameScaledPencil(engine) ? 0 : 1;
    EXPECT_EQ(mismatches, 0) << "of " << kMatrices << " random conics";
}

// Conics whose pencil cubic has about the roots 3s, 2s(1 + d) and s (G about diag(3s, −2s(1 + d),
// −s)): its reduced constant term q is about d·s³, a cancellation to far below c0 ≈ 6s³. At the
// smaller s the cubic's coefficients are normal doubles and q falls into the subnormals, so the
// scaled pencil's reduced form cannot be the unscaled one's scaled and is formed again; at the
// larger s it can. Each member against the previous one, the scaled path taken, and the scaled
// reduced form against the one formed again at every scale.
TEST(PreviousComparison, AReducedCubicNearTheSubnormalsGivesThePreviousMember) {
    struct Row {
        int exponent;  // s = 2^exponent
        double d;
    };
    const Row rows[] = {{-330, 0x1p-40}, {-335, 0x1p-30}, {-337, 0x1p-20}, {-320, 0x1p-40},
                        {-300, 0x1p-20}, {-10, 0x1p-40},  {-60, 0x1p-10}};
    int belowNormals = 0;
    for (const Row& row : rows) {
        const double scale = std::ldexp(1.0, row.exponent);
        Mat3 G{};
        G.e[0] = 3 * scale;
        G.e[4] = -2 * scale * (1 + row.d);
        G.e[8] = -scale;
        // Off the diagonal, small enough to move the roots by far less than d: the cofactors off
        // the diagonal are then not 0, which the scaling of the cubic needs.
        G.e[1] = G.e[3] = scale * 0x1p-40;
        G.e[2] = G.e[6] = scale * 0x1p-41;
        PencilCubic cubic;
        PencilCubicOf(G, cubic);
        const ReducedCubic reduced = ReduceCubic(cubic.c2, cubic.c1, cubic.c0);
        belowNormals += std::fabs(reduced.q) < 0x1p-1021 ? 1 : 0;
        PencilMember member, previousMember;
        ChoosePencilMember(G, member);
        previous::PreviousChoosePencilMember(G, previousMember);
        EXPECT_TRUE(Same(member.G, previousMember.G) && Same(member.lambda, previousMember.lambda))
            << "s = 2^" << row.exponent << ", d = " << row.d;
        EXPECT_FALSE(Same(member.G, G)) << "the pencil scaled, s = 2^" << row.exponent;
        // The scaled reduced form, by every scale that brings the cubic's coefficients to the
        // normal doubles, against the one formed again: the polished root would hide a crude one.
        for (int k = -600; k <= 1000; k += 7) {
            double cofactors[5];
            PencilCubic unscaled, scaled;
            PencilCubicAndCofactors(G, unscaled, cofactors);
            Mat3 scaledG;
            const bool exact = ScalePencil(G, unscaled, cofactors, k, scaledG, scaled);
            EXPECT_TRUE(SameScaledReducedCubic(unscaled, exact, k, scaled))
                << "s = 2^" << row.exponent << ", k = " << k;
        }
    }
    EXPECT_GE(belowNormals, 3) << "rows whose reduced q lies below the normal doubles";
}

// The cone's angle about the ends of a half and a whole turn and beyond, as the section's needs
// and its cosine and sine take it (inside one turn without the remainder's call), against the
// previous steps, on one case whose other needs are met.
TEST(PreviousComparison, TheConeAngleAtTheTurnsGivesThePreviousNeedsAndCosines) {
    const Vec4 F1{.w = 1, .x = 1, .y = 0, .z = 0}, F2{.w = 1, .x = -1, .y = 0, .z = 0};
    const Vec4 u{.w = 0, .x = 0.25, .y = 1, .z = 0.5};
    std::vector<double> angles = {0.0,    -0.0,  180.0,  -180.0,   360.0,     -360.0, 540.0, -540.0,
                                  720.0,  1e300, -1e300, 1e16,     0x1p-1074, 30.0,   -30.0, 200.0,
                                  -200.0, 359.0, -359.0, INFINITY, -INFINITY, NAN};
    for (double turn : {180.0, 360.0, 540.0}) {
        for (double at : {turn, -turn}) {
            angles.push_back(std::nextafter(at, 0.0));
            angles.push_back(std::nextafter(at, 2 * at));
        }
    }
    for (double fi : angles) {
        EXPECT_EQ(CheckSectionInputNeeds(F1, F2, 2.0, u, fi),
                  previous::PreviousCheckSectionInputNeeds(F1, F2, 2.0, u, fi))
            << "fi = " << fi;
        double cosPhi, sinPhi, previousCos, previousSin;
        ConeAngleCosSin(fi, cosPhi, sinPhi);
        previous::PreviousConeAngleCosSin(fi, previousCos, previousSin);
        EXPECT_TRUE(Same(cosPhi, previousCos) && Same(sinPhi, previousSin)) << "fi = " << fi;
    }
    EXPECT_EQ(CheckSectionInputNeeds(F1, F2, 2.0, u, 180.0), SectionNeed::DegenerateAngle);
    EXPECT_EQ(CheckSectionInputNeeds(F1, F2, 2.0, u, std::nextafter(180.0, 0.0)), SectionNeed::Met);
}

struct Comparison {
    Tally section, intersection, verdicts, splits;
};

void Compare(const Values& v, std::mt19937_64& engine, Comparison& tally) {
    const Case c = CaseOf(v);
    tally.section.Count(SameSection(c), v);
    SectionEllipse E;
    Vec4 unitAxis;
    if (!SectionOf(c, E, unitAxis)) {
        ResultPoints none{};
        tally.verdicts.Count(SameVerdicts(c, c.u, none, engine), v);
        return;
    }
    tally.intersection.Count(SameIntersection(c, E), v);
    ResultPoints R;
    previous::PreviousIntersectWithGeoid(E, c.ag, c.bg, R);
    tally.verdicts.Count(SameVerdicts(c, unitAxis, R, engine), v);
    tally.splits.Count(SameRandomSplit(engine, E), v);
}

void Expect(const char* source, const Comparison& tally, long cases) {
    const std::pair<const char*, const Tally*> rows[] = {{"section", &tally.section},
                                                         {"intersection", &tally.intersection},
                                                         {"contract verdicts", &tally.verdicts},
                                                         {"random splits", &tally.splits}};
    for (const auto& [what, t] : rows) {
        std::printf("%s, %s: %ld of %ld cases compared, %ld differ\n", source, what, t->compared,
                    cases, t->mismatches);
        EXPECT_EQ(t->mismatches, 0) << source << ", " << what << ", first at " << t->first;
    }
    // Each source reaches every comparison in most of its cases.
    EXPECT_GT(tally.intersection.compared, cases / 4) << source;
}

// Random cases of every scale and shape: foci, a, u and the geoid drawn over sixteen decades about
// a random size, and one case in twelve of each kind that the checks refuse or that lie at a limit
// (a below the focal distance, fi a multiple of 180 or tiny or huge, a geoid far or thin, u along
// the foci, an Earth-scale case).
Values RandomCase(std::mt19937_64& engine, long k) {
    auto uniform = [&engine] { return static_cast<double>(engine() >> 11) * 0x1p-53; };
    Values v;
    const double size = std::pow(10.0, -8 + 16 * uniform());
    for (double& x : v)
        x = (2 * uniform() - 1) * size;
    const int kind = static_cast<int>(k % 12);
    v[6] = std::fabs(v[6]) * (kind == 1 ? 0.5 : 3);
    v[10] = kind == 2   ? 180 * std::floor(4 * uniform() - 2)
            : kind == 3 ? 1e-7 * uniform()
                        : 360 * (2 * uniform() - 1) * (kind == 4 ? 1e6 : 1);
    v[11] = std::fabs(v[11]) * (kind == 5 ? 1e-9 : kind == 6 ? 1e9 : 1);
    v[12] = kind == 7 ? v[11] * (1 + 1e-3 * uniform()) : std::fabs(v[12]);
    if (kind == 8)
        for (int n = 0; n < 3; ++n)
            v[7 + n] = v[3 + n] - v[n];
    if (kind == 9) {
        v[11] = 6378137;
        v[12] = 6356752.314245;
        for (int n = 0; n < 6; ++n)
            v[n] = (2 * uniform() - 1) * 2e7;
        const double dx = v[0] - v[3], dy = v[1] - v[4], dz = v[2] - v[5];
        v[6] = std::sqrt(dx * dx + dy * dy + dz * dz) * (0.5 + uniform());
        for (int n = 7; n < 10; ++n)
            v[n] = 2 * uniform() - 1;
        v[10] = 180 * uniform();
    }
    if (kind == 10)  // u of any length, to where its square leaves the doubles
        for (int n = 7; n < 10; ++n)
            v[n] *= std::pow(10.0, 400 * uniform() - 200);
    if (kind == 11) {  // the whole case at the ends of the double range
        const double scale = std::pow(10.0, 600 * uniform() - 300);
        for (int n = 0; n < 13; ++n)
            if (n != 10)
                v[n] *= scale;
    }
    return v;
}

struct Source {
    const char* name;
    long cases;
    std::function<bool(long, Values&)> next;  // false: no case this time
};

TEST(PreviousComparison, TheRestructuredStepsGiveThePreviousBitsOnEveryCase) {
    AccuracyCaseGenerator accuracy(4051);
    std::mt19937_64 random(20240611);
    const Source sources[] = {
        {"known-point cases", 20000,
         [&](long, Values& v) {
             const AccuracyCase c = accuracy.Next();
             v = {c.F1.x, c.F1.y, c.F1.z, c.F2.x, c.F2.y, c.F2.z, c.a,
                  c.u.x,  c.u.y,  c.u.z,  c.fi,   c.ag,   c.bg};
             return true;
         }},
        {"random cases", 120000,
         [&](long k, Values& v) {
             v = RandomCase(random, k);
             return true;
         }},
    };
    for (const Source& source : sources) {
        std::mt19937_64 engine(7);
        Comparison tally;
        Values v;
        for (long k = 0; k < source.cases; ++k)
            if (source.next(k, v))
                Compare(v, engine, tally);
        Expect(source.name, tally, source.cases);
    }
}

TEST(PreviousComparison, TheRestructuredStepsGiveThePreviousBitsOnTheConstructedCases) {
#if PRUNIK_PREVIOUS_CONSTRUCTED_CASES
    std::mt19937_64 engine(11);
    {
        EngineDraws draws(77);
        Comparison tally;
        long cases = 0;
        for (double shape : kGridShapes)
            for (double foci : kGridFoci)
                for (double scale : kGridScales)
                    for (int k = 0; k < 8; ++k) {
                        ConstructedCase c;
                        if (!ConstructCase(shape, foci, scale, draws, c))
                            continue;
                        Values v;
                        std::copy(std::begin(c.values), std::end(c.values), v.begin());
                        Compare(v, engine, tally);
                        ++cases;
                    }
        Expect("contract grid", tally, cases);
    }
    {
        EngineDraws draws(78);
        Comparison tally;
        long cases = 0;
        for (CaseFamily family : kFamilies)
            for (int row = 0; row < FamilyRows(family); ++row)
                for (int k = 0; k < 60; ++k) {
                    FamilyCase c;
                    if (!ConstructFamilyCase(family, row, draws, c))
                        continue;
                    Values v;
                    std::copy(std::begin(c.values), std::end(c.values), v.begin());
                    Compare(v, engine, tally);
                    ++cases;
                }
        Expect("hard families", tally, cases);
    }
#else
    GTEST_SKIP() << "SKIPPED: previous_comparison constructed cases: the constructed cases are "
                    "built with GNU MPFR's test libraries, not in this build";
#endif
}

}  // namespace

}  // namespace prunik::geometry
