// The contract of the case computation on the grid of constructed cases (ContractCases.h): every
// reported point of a computed case lies on all three surfaces by the MPFR oracle; every good
// crossing is computed and its known point reported; no refusal names a cause that the case does
// not have. A failure names its row (shape, foci, scale, seed) and its worst distance; each test
// also prints its counts per shape and foci.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "case/Case.h"
#include "tests/geometry/ContractCases.h"
#include "tests/geometry/ContractOracle.h"

namespace prunik::geometry {

using namespace prunik::cases;

namespace {

constexpr int kShapes = sizeof kGridShapes / sizeof kGridShapes[0];
constexpr int kFoci = sizeof kGridFoci / sizeof kGridFoci[0];
constexpr int kScales = sizeof kGridScales / sizeof kGridScales[0];
// Cases in each (shape, foci, scale) row: 12·9·6·6 = 3888 in all.
constexpr int kCasesPerRow = 6;

// The known point of a good crossing must be reported within this times L. A reported point X
// within ε of each surface, near P, lies at d = X − P with n_i·d = ε_i for the unit normals n_i
// at P, so d = (ε1·n2×n3 + ε2·n3×n1 + ε3·n1×n2)/det(n1, n2, n3) and |d| ≤ 3ε/(s1·s2), where
// det = s1·s2: s1 the sine between the spheroid's and the cone's normals and s2 that of their
// curve with the geoid's tangent plane, both at least kGoodSine = 1/4. ε is the contract's 1e-12·L
// plus the inputs' rounding (P lies within about 1e-16·L of each surface) plus the surfaces'
// bending within |d| ≤ 1e-10·L of P, |d|²/(2ρ) ≤ 5e-13·L for a radius of curvature ρ of at least
// kGoodRadius = 1e-8·L. So |d| ≤ 3·1.6e-12·16·L < 8e-11·L, within the tolerance.
// A thin geoid (a needle of bg/ag = 1e12, a disc of 1e-12, kThinGeoid) curves more sharply than
// that, but lies within m ≤ 1e-12·L of its core (the needle's axis, the disc's plane). There a
// point within ε of the geoid by |g|/|∇g| lies within m + 2ε of the core, and one within ε of the
// spheroid and the cone within 2ε/s1 = 8e-12·L of a point C of their curve; C is then within
// R = 1.1e-11·L of the core, and so is P. The curve crosses the core at a sine of at least
// kThinCrossingSine = 1/2, so its points within R of the core lie within 2R/(1/2) = 4.4e-11·L of
// each other: |X − P| ≤ 5.2e-11·L, within the tolerance too. Between the two, as for a needle of
// bg/ag = 1e8 everywhere or a flat geoid at its rim, neither bound holds and the crossing is not
// counted good; its points are still held to the contract.
constexpr double kKnownPointTolerance = 1e-10;

// The refusals that name variables to change. A constructed case has none of their faults: its foci
// coincide only where the sphere is meant, a exceeds c by the triangle inequality, u is not 0 nor
// within 1e-6 of the foci line, fi is at least 1e-3 degrees from 0 and 180, and ag, bg are at least
// 1e-162, so 1/ag² and 1/bg² are finite in an extended precision.
const std::string_view kNamedCauses[] = {kSemiAxisTooShortMessage, kZeroAxisMessage,
                                         kDegenerateAngleMessage, kZeroSemiAxisMessage};

struct CaseOutcome {
    int shape, foci, scale;  // indexes into the grid
    std::uint64_t seed;
    ConstructedCase input;
    CaseStatus status;
    std::string refusal;
    int points;     // reported points
    int badPoints;  // of them, those off the contract
    double worst;   // the worst distance of a reported point, / L
    const char* worstSurface;
    double nearestToKnown;  // the reported point nearest P, distance / L (∞ if none)
};

std::uint64_t SeedOf(int shape, int foci, int scale, int k) {
    return ((std::uint64_t(shape) * 100 + foci) * 100 + scale) * 100 + k;
}

CaseOutcome Run(int shape, int foci, int scale, int k) {
    CaseOutcome out{};
    out.shape = shape, out.foci = foci, out.scale = scale;
    out.seed = SeedOf(shape, foci, scale, k);
    EngineDraws draws(out.seed);
    while (
        !ConstructCase(kGridShapes[shape], kGridFoci[foci], kGridScales[scale], draws, out.input)) {
    }
    RunInputsRecord inputs;
    BindValues(out.input.values, inputs);
    CaseResult r;
    ComputeCase(inputs, r);
    out.status = r.status;
    out.refusal = std::string(CauseMessage(r.refusal));
    out.worstSurface = "";
    out.nearestToKnown = INFINITY;
    if (r.status != CaseStatus::Computed || !r.points.linesFound)
        return out;
    ContractOracle oracle(out.input.values);
    for (const ResultLine& line : r.points.line) {
        if (!line.valid)
            continue;
        for (const Vec4& X : line.point) {
            ++out.points;
            const ContractDistances d = oracle.Measure(X.x, X.y, X.z);
            if (!d.Met())
                ++out.badPoints;
            if (!(d.Worst() <= out.worst)) {
                out.worst = d.Worst();
                out.worstSurface = d.WorstSurface();
            }
            const double dx = X.x - out.input.P[0], dy = X.y - out.input.P[1],
                         dz = X.z - out.input.P[2];
            out.nearestToKnown =
                std::fmin(out.nearestToKnown, std::hypot(dx, dy, dz) / out.input.scale);
        }
    }
    return out;
}

const std::vector<CaseOutcome>& Grid() {
    static const std::vector<CaseOutcome> outcomes = [] {
        std::vector<CaseOutcome> all;
        for (int shape = 0; shape < kShapes; ++shape)
            for (int foci = 0; foci < kFoci; ++foci)
                for (int scale = 0; scale < kScales; ++scale)
                    for (int k = 0; k < kCasesPerRow; ++k)
                        all.push_back(Run(shape, foci, scale, k));
        return all;
    }();
    return outcomes;
}

std::string RowName(const CaseOutcome& c) {
    char text[160];
    std::snprintf(text, sizeof text, "shape bg/ag %g, foci c/a %g, scale %g, seed %llu",
                  kGridShapes[c.shape], kGridFoci[c.foci], kGridScales[c.scale],
                  static_cast<unsigned long long>(c.seed));
    return text + std::string(": ") + DescribeInputs(c.input.values);
}

// Prints "failures/total" per shape (rows) and foci (columns).
void PrintTable(const char* title, const std::vector<int>& failures,
                const std::vector<int>& total) {
    std::printf("%s\n%-8s", title, "bg/ag");
    for (double f : kGridFoci)
        std::printf(" %9g", f);
    std::printf("   (columns: c/a)\n");
    for (int shape = 0; shape < kShapes; ++shape) {
        std::printf("%-8g", kGridShapes[shape]);
        for (int foci = 0; foci < kFoci; ++foci) {
            char cell[32];
            std::snprintf(cell, sizeof cell, "%d/%d", failures[shape * kFoci + foci],
                          total[shape * kFoci + foci]);
            std::printf(" %9s", cell);
        }
        std::printf("\n");
    }
}

// Failure messages for the first few faults of a test, then only the count.
constexpr int kFaultsShown = 15;

TEST(ContractGrid, EveryReportedPointLiesOnItsThreeSurfaces) {
    std::vector<int> bad(kShapes * kFoci), points(kShapes * kFoci);
    int badTotal = 0, pointsTotal = 0, shown = 0;
    for (const CaseOutcome& c : Grid()) {
        bad[c.shape * kFoci + c.foci] += c.badPoints;
        points[c.shape * kFoci + c.foci] += c.points;
        badTotal += c.badPoints;
        pointsTotal += c.points;
        if (c.badPoints > 0 && shown++ < kFaultsShown)
            ADD_FAILURE() << RowName(c) << ": " << c.badPoints << " of " << c.points
                          << " points off the contract, the worst " << c.worst << " L off the "
                          << c.worstSurface;
    }
    PrintTable("Reported points off the contract / reported points:", bad, points);
    std::printf("%d of %d reported points off the contract\n", badTotal, pointsTotal);
    EXPECT_EQ(badTotal, 0) << "of " << pointsTotal << " reported points";
    // The grid reaches the intersection: a grid that computed nothing would prove nothing.
    EXPECT_GT(pointsTotal, int(Grid().size()) / 2);
}

TEST(ContractGrid, EveryGoodCrossingIsComputedAndItsKnownPointReported) {
    std::vector<int> missing(kShapes * kFoci), good(kShapes * kFoci);
    int missingTotal = 0, goodTotal = 0, shown = 0;
    double farthestFound = 0;  // how close the tolerance comes to the points found
    for (const CaseOutcome& c : Grid()) {
        if (!c.input.good)
            continue;
        ++good[c.shape * kFoci + c.foci];
        ++goodTotal;
        const bool found =
            c.status == CaseStatus::Computed && c.nearestToKnown <= kKnownPointTolerance;
        if (found) {
            if (c.badPoints == 0)
                farthestFound = std::fmax(farthestFound, c.nearestToKnown);
            continue;
        }
        ++missing[c.shape * kFoci + c.foci];
        ++missingTotal;
        if (shown++ < kFaultsShown) {
            if (c.status != CaseStatus::Computed)
                ADD_FAILURE() << RowName(c) << ": a good crossing not computed: \"" << c.refusal
                              << "\"";
            else
                ADD_FAILURE() << RowName(c) << ": the known point is missing, the nearest of "
                              << c.points << " reported points " << c.nearestToKnown << " L off";
        }
    }
    PrintTable("Good crossings not computed or missing their known point / good crossings:",
               missing, good);
    std::printf(
        "%d of %d good crossings missing; where every point meets the contract, the known points "
        "found lie within %g L\n",
        missingTotal, goodTotal, farthestFound);
    EXPECT_EQ(missingTotal, 0) << "of " << goodTotal << " good crossings";
    // Every shape has good crossings in the grid but the needle of bg/ag = 1e8, too thin for the
    // first bound and too thick for the second (see kKnownPointTolerance).
    for (int shape = 0; shape < kShapes; ++shape) {
        int n = 0;
        for (int foci = 0; foci < kFoci; ++foci)
            n += good[shape * kFoci + foci];
        if (kGridShapes[shape] != 1e8) {
            EXPECT_GT(n, 0) << "no good crossing for bg/ag = " << kGridShapes[shape];
        }
    }
}

TEST(ContractGrid, NoRefusalNamesACauseTheCaseDoesNotHave) {
    std::vector<int> wrong(kShapes * kFoci), refused(kShapes * kFoci);
    int wrongTotal = 0, refusedTotal = 0, shown = 0;
    std::map<std::string, std::vector<int>> byScale;  // the cases refused with each message
    for (const CaseOutcome& c : Grid()) {
        if (c.status == CaseStatus::Computed)
            continue;
        std::vector<int>& counts = byScale[c.refusal];
        counts.resize(kScales);
        ++counts[c.scale];
        ++refused[c.shape * kFoci + c.foci];
        ++refusedTotal;
        if (std::find(std::begin(kNamedCauses), std::end(kNamedCauses), c.refusal) ==
            std::end(kNamedCauses))
            continue;
        ++wrong[c.shape * kFoci + c.foci];
        ++wrongTotal;
        if (shown++ < kFaultsShown)
            ADD_FAILURE() << RowName(c) << ": refused with a cause the case does not have: \""
                          << c.refusal << "\"";
    }
    PrintTable("Refused with a wrong cause / not computed:", wrong, refused);
    for (const auto& [message, counts] : byScale) {
        std::printf("\"%s\":", message.c_str());
        for (int scale = 0; scale < kScales; ++scale)
            std::printf(" %d at %g", counts[scale], kGridScales[scale]);
        std::printf("\n");
    }
    std::printf("%d of %d cases refused with a wrong cause, %d not computed, of %zu\n", wrongTotal,
                refusedTotal, refusedTotal, Grid().size());
    EXPECT_EQ(wrongTotal, 0);
}

TEST(ContractGrid, TheConstructionPutsTheKnownPointOnItsSurfaces) {
    // The tests above measure the program against the known point; here the oracle measures the
    // known point itself, which lies on all three surfaces to the inputs' rounding.
    double worst = 0;
    for (const CaseOutcome& c : Grid()) {
        ContractOracle oracle(c.input.values);
        const ContractDistances d = oracle.Measure(c.input.P[0], c.input.P[1], c.input.P[2]);
        worst = std::fmax(worst, d.Worst());
        EXPECT_LE(d.Worst(), 1e-14) << RowName(c) << ": " << d.WorstSurface();
    }
    std::printf("the known points lie within %g L of their surfaces\n", worst);
}

}  // namespace

}  // namespace prunik::geometry
