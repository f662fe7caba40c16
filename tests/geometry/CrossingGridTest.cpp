// The families of cases (ContractCases.h) against every crossing of the crossing oracle: in each
// family every good crossing is reported (CrossingCheck.h says within what), every reported point
// meets the contract, and no refusal names a cause the case does not have; a rotation or mirror
// of a case gives as many points, turned; and as the foci come together the points go to the
// sphere's. Each test prints its figures per row; a failure names the row, the seed and the
// inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/geometry/ContractCases.h"
#include "tests/geometry/ContractOracle.h"
#include "tests/geometry/CrossingCheck.h"
#include "tests/geometry/HardCases.h"

namespace prunik::geometry {

using namespace prunik::cases;

#ifndef PRUNIK_CROSSING_GRID_DIVISOR
#define PRUNIK_CROSSING_GRID_DIVISOR 1
#endif

namespace {

// Cases in each row of a family; the sanitizers' build runs a part of them.
constexpr int kCasesPerRow = 96 / PRUNIK_CROSSING_GRID_DIVISOR;
// Failure messages for the first few faults of a test, then only the counts.
constexpr int kFaultsShown = 8;

void SayWhatRuns() {
    if (PRUNIK_CROSSING_GRID_DIVISOR > 1)
        std::printf("(the sanitizers' build: %d cases a row, 1/%d of the grid)\n", kCasesPerRow,
                    PRUNIK_CROSSING_GRID_DIVISOR);
}

std::uint64_t SeedOf(CaseFamily family, int row, int k) {
    return (std::uint64_t(family) * 100 + std::uint64_t(row)) * 1000 + std::uint64_t(k) + 7;
}

struct FamilyOutcome {
    CaseFamily family;
    int row;
    std::uint64_t seed;
    FamilyCase input;
    CrossingVerdict verdict;
};

FamilyCase Construct(CaseFamily family, int row, std::uint64_t seed) {
    EngineDraws draws(seed);
    FamilyCase c;
    while (!ConstructFamilyCase(family, row, draws, c)) {
    }
    return c;
}

const std::vector<FamilyOutcome>& Outcomes(CaseFamily family) {
    static std::map<CaseFamily, std::vector<FamilyOutcome>> all;
    std::vector<FamilyOutcome>& outcomes = all[family];
    if (outcomes.empty())
        for (int row = 0; row < FamilyRows(family); ++row)
            for (int k = 0; k < kCasesPerRow; ++k) {
                FamilyOutcome o{family, row, SeedOf(family, row, k), {}, {}};
                o.input = Construct(family, row, o.seed);
                CheckCrossings(o.input.values, o.verdict);
                outcomes.push_back(std::move(o));
            }
    return outcomes;
}

// The figures of a set of verdicts.
struct Tally {
    int cases = 0, computed = 0, good = 0, missed = 0, offContract = 0, spurious = 0;
    int refusedGood = 0;
    int points = 0, inseparable = 0, unjudged = 0;
    std::map<Cause, int> falseRefusals;
    double leastRatio = INFINITY, mostRatio = 0;  // the spheroids' b/a

    void Add(const CrossingVerdict& v) {
        ++cases;
        computed += v.program.status == CaseStatus::Computed;
        good += v.good;
        missed += v.missed;
        refusedGood += v.refusedGood;
        offContract += v.offContract;
        spurious += v.spurious;
        points += v.program.points.count;
        inseparable += v.section.inseparable;
        unjudged += v.refusal == RefusalTruth::Unjudged;
        if (v.FalseRefusal())
            ++falseRefusals[v.program.refusal];
        if (v.section.kind == SectionKind::Curve) {
            leastRatio = std::fmin(leastRatio, v.section.minorRatio);
            mostRatio = std::fmax(mostRatio, v.section.minorRatio);
        }
    }
    int FalseRefusals() const {
        int n = 0;
        for (const auto& [cause, count] : falseRefusals)
            n += count;
        return n;
    }
    std::string FalseRefusalText() const {
        std::string text;
        for (const auto& [cause, count] : falseRefusals)
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + RefusalName(cause);
        return text.empty() ? "-" : text;
    }
};

void PrintHeader(const char* title) {
    std::printf("%s\n%-18s %5s %8s %5s %6s %5s %4s %5s %5s  %s\n", title, "row", "cases",
                "computed", "good", "missed", "true-", "off", "spur.", "insep", "false refusals");
}

// The columns: cases, those computed, their good crossings, of them those missed (not reported,
// or refused falsely) and those of cases refused truly, reported points off the contract,
// spurious ones, cases whose crossings can't be told apart, and the false refusals by cause.
void PrintRow(const std::string& label, const Tally& t, const char* note = "") {
    std::printf("%-18s %5d %8d %5d %6d %5d %4d %5d %5d  %s%s\n", label.c_str(), t.cases, t.computed,
                t.good, t.missed, t.refusedGood, t.offContract, t.spurious, t.inseparable,
                t.FalseRefusalText().c_str(), note);
}

// A family's whole: its line of the table and its summary, and no fault in it.
void ExpectNoFaultInAll(const Tally& total) {
    PrintRow("all", total);
    std::printf("%d good crossings missed, %d of %d points off the contract, %d false refusals\n",
                total.missed, total.offContract, total.points, total.FalseRefusals());
    EXPECT_EQ(total.missed, 0) << "of " << total.good << " good crossings";
    EXPECT_EQ(total.offContract, 0) << "of " << total.points << " reported points";
    EXPECT_EQ(total.FalseRefusals(), 0) << total.FalseRefusalText();
    EXPECT_EQ(total.unjudged, 0) << "refusals with a cause the check does not know";
}

std::string RowName(const FamilyOutcome& o) {
    return std::string(FamilyName(o.family)) + ", row " + FamilyRowLabel(o.family, o.row) +
           ", seed " + std::to_string(o.seed);
}

// One family's table, its faults, and that its construction gives good crossings.
void CheckFamily(CaseFamily family) {
    SayWhatRuns();
    PrintHeader(FamilyName(family));
    Tally total;
    int shown = 0;
    std::vector<Tally> rows(FamilyRows(family));
    for (const FamilyOutcome& o : Outcomes(family)) {
        rows[o.row].Add(o.verdict);
        total.Add(o.verdict);
        if (!o.verdict.problem.empty() && shown++ < kFaultsShown)
            ADD_FAILURE() << RowName(o) << ": " << o.verdict.problem;
    }
    for (int row = 0; row < FamilyRows(family); ++row) {
        char note[64] = "";
        if (family == CaseFamily::Thin)
            std::snprintf(note, sizeof note, "  (b/a %.2g to %.2g)", rows[row].leastRatio,
                          rows[row].mostRatio);
        PrintRow(FamilyRowLabel(family, row), rows[row], note);
    }
    ExpectNoFaultInAll(total);
    if (family != CaseFamily::Horizon) {
        // The construction makes a crossing at its point: most cases have a good one.
        EXPECT_GT(total.good, total.cases / 2);
        return;
    }
    // The construction makes a touch at its point, which the oracle sees in every case; the
    // program reports it, standing twice or as the two crossings the inputs' rounding made of it.
    int touches = 0, reported = 0;
    for (const FamilyOutcome& o : Outcomes(family)) {
        ++touches;
        const ReportedPoints& points = o.verdict.program.points;
        bool near = false;
        for (int k = 0; k < points.count; ++k) {
            const ReportedPoint& X = points.points[k];
            near = near || std::hypot(X.x - o.input.P[0], X.y - o.input.P[1], X.z - o.input.P[2]) <=
                               1e-6 * o.verdict.section.scale;
        }
        reported += near;
        if (!near && shown++ < kFaultsShown)
            ADD_FAILURE() << RowName(o) << ": the touch at (" << o.input.P[0] << ", "
                          << o.input.P[1] << ", " << o.input.P[2] << ") is not reported";
    }
    std::printf("%d of %d touches reported\n", reported, touches);
    EXPECT_EQ(total.inseparable, total.cases);
    EXPECT_EQ(reported, touches);
}

TEST(CrossingFamilies, ThinSpheroids) {
    CheckFamily(CaseFamily::Thin);
}
TEST(CrossingFamilies, FociComingTogether) {
    CheckFamily(CaseFamily::Foci);
}
TEST(CrossingFamilies, FarGeoids) {
    CheckFamily(CaseFamily::FarGeoid);
}
TEST(CrossingFamilies, NarrowAndWideCones) {
    CheckFamily(CaseFamily::Cone);
}
TEST(CrossingFamilies, TheConeAlongTheFocalLine) {
    CheckFamily(CaseFamily::Coaxial);
}
TEST(CrossingFamilies, TheConeAtTheHorizon) {
    CheckFamily(CaseFamily::Horizon);
}

// The thinnest row reaches its ratio: the construction of needles keeps b/a within 1e-3 of the
// row's, so the rows are what they say.
TEST(CrossingFamilies, TheThinRowsHaveTheirRatios) {
    for (const FamilyOutcome& o : Outcomes(CaseFamily::Thin)) {
        const double want = kThinRatios[o.row];
        EXPECT_NEAR(o.verdict.section.minorRatio, want, 1e-3 * want) << RowName(o);
    }
}

// The hard families (HardCases.h), a hostile user's cases at the far ends of what the program
// computes: the same check, on fewer cases a row, for they have many rows.
constexpr int kHardCasesPerRow = 32 / PRUNIK_CROSSING_GRID_DIVISOR;

struct HardOutcome {
    HardFamily family;
    int row;
    std::uint64_t seed;
    FamilyCase input;
    CrossingVerdict verdict;
};

std::uint64_t HardSeedOf(HardFamily family, int row, int k) {
    return 1'000'000 + (std::uint64_t(family) * 100 + std::uint64_t(row)) * 1000 + std::uint64_t(k);
}

const std::vector<HardOutcome>& HardOutcomes(HardFamily family) {
    static std::map<HardFamily, std::vector<HardOutcome>> all;
    std::vector<HardOutcome>& outcomes = all[family];
    if (outcomes.empty())
        for (int row = 0; row < HardFamilyRows(family); ++row)
            for (int k = 0; k < kHardCasesPerRow; ++k) {
                HardOutcome o{family, row, HardSeedOf(family, row, k), {}, {}};
                EngineDraws draws(o.seed);
                while (!ConstructHardCase(family, row, draws, o.input)) {
                }
                CheckCrossings(o.input.values, o.verdict);
                outcomes.push_back(std::move(o));
            }
    return outcomes;
}

std::string HardRowName(const HardOutcome& o) {
    return std::string(HardFamilyName(o.family)) + ", row " + HardFamilyRowLabel(o.family, o.row) +
           ", seed " + std::to_string(o.seed);
}

void CheckHardFamily(HardFamily family) {
    SayWhatRuns();
    PrintHeader(HardFamilyName(family));
    Tally total;
    int shown = 0;
    std::vector<Tally> rows(HardFamilyRows(family));
    for (const HardOutcome& o : HardOutcomes(family)) {
        rows[o.row].Add(o.verdict);
        total.Add(o.verdict);
        if (!o.verdict.problem.empty() && shown++ < kFaultsShown)
            ADD_FAILURE() << HardRowName(o) << ": " << o.verdict.problem;
    }
    for (int row = 0; row < HardFamilyRows(family); ++row)
        PrintRow(HardFamilyRowLabel(family, row), rows[row]);
    ExpectNoFaultInAll(total);
    // The families are built around points of the geoid: most cases are computed, with points.
    EXPECT_GT(total.computed, total.cases * 3 / 4);
    EXPECT_GT(total.points, total.cases);
}

TEST(HardFamilies, FarGeoids) {
    CheckHardFamily(HardFamily::FarGeoid);
}
TEST(HardFamilies, DiscsAndNeedles) {
    CheckHardFamily(HardFamily::ThinGeoid);
}
TEST(HardFamilies, FociUlpsApartAtTheEndsOfTheScales) {
    CheckHardFamily(HardFamily::NearFoci);
}
TEST(HardFamilies, ThinSpheroidsOnThinGeoids) {
    CheckHardFamily(HardFamily::ThinSpheroid);
}
TEST(HardFamilies, CoaxialConesOnThinGeoids) {
    CheckHardFamily(HardFamily::Coaxial);
}
TEST(HardFamilies, HorizonsAtTheEndsOfTheScales) {
    CheckHardFamily(HardFamily::Horizon);
}

// The rows are what they say: the spheroids' b/a, the geoid's shape, the foci's distance in units
// in the last place, the geoid's distance from the focus over it.
TEST(HardFamilies, TheRowsAreWhatTheySay) {
    int checked = 0;
    for (const HardOutcome& o : HardOutcomes(HardFamily::ThinSpheroid)) {
        const double want = kHardSpheroidRatios[o.row / int(std::size(kHardShapes))];
        EXPECT_NEAR(o.verdict.section.minorRatio, want, 1e-3 * want) << HardRowName(o);
        ++checked;
    }
    for (HardFamily family : {HardFamily::ThinGeoid, HardFamily::FarGeoid}) {
        for (const HardOutcome& o : HardOutcomes(family)) {
            const double shape = family == HardFamily::ThinGeoid
                                     ? kHardThinShapes[o.row / int(std::size(kThinPlaces))]
                                     : kHardShapes[o.row % int(std::size(kHardShapes))];
            EXPECT_NEAR(o.input.values[12] / o.input.values[11], shape, 1e-15 * shape)
                << HardRowName(o);
            ++checked;
        }
    }
    for (const HardOutcome& o : HardOutcomes(HardFamily::NearFoci)) {
        const double ulps = kHardFociUlps[o.row % int(std::size(kHardFociUlps))];
        double most = 0;
        for (int i = 0; i < 3; ++i) {
            const double x = o.input.values[i];
            const double ulp = std::nextafter(std::fabs(x), INFINITY) - std::fabs(x);
            most = std::fmax(most, std::fabs(o.input.values[3 + i] - x) / ulp);
        }
        EXPECT_EQ(most, ulps == 0 ? 0 : ulps) << HardRowName(o);
        ++checked;
    }
    for (const HardOutcome& o : HardOutcomes(HardFamily::FarGeoid)) {
        const double distance = kHardFarDistances[o.row / int(std::size(kHardShapes))];
        const double size = std::fmax(o.input.values[11], o.input.values[12]);
        // The focus placed at the height over the geoid is the farther one, or the nearer at
        // most 19 times closer (c/a up to 0.9).
        const double farther =
            std::fmax(std::hypot(o.input.values[0], o.input.values[1], o.input.values[2]),
                      std::hypot(o.input.values[3], o.input.values[4], o.input.values[5]));
        EXPECT_GE(farther, (distance - 1) * size) << HardRowName(o);
        EXPECT_LE(farther, 20 * (distance + 1) * size) << HardRowName(o);
        ++checked;
    }
    EXPECT_GT(checked, 1000 / PRUNIK_CROSSING_GRID_DIVISOR);
}

// Bases of the rotations: the first cases of every row of every family.
constexpr int kRotationBases = 3;

TEST(CrossingFamilies, RotationsAndMirrorsKeepTheCountAndTurnThePoints) {
    SayWhatRuns();
    Tally tally;
    int compared = 0, countDiffers = 0, notTurned = 0, shown = 0;
    for (CaseFamily family : kFamilies)
        for (const FamilyOutcome& base : Outcomes(family)) {
            if (base.seed % 1000 >= kRotationBases + 7)
                continue;
            const double* values = base.input.values;
            EngineDraws draws(base.seed * 31);
            // Three of the exact symmetries, a turn about z, and on a round geoid a turn about
            // any axis.
            struct Transform {
                int symmetry;  // 0: a turn
                long double angle;
                long double axis[3];
                bool aboutAxis;
            };
            std::vector<Transform> transforms;
            for (int k = 0; k < 3; ++k)
                transforms.push_back(
                    {1 + int((base.seed * 7 + k * 5) % (kExactSymmetries - 1)), 0, {}, false});
            transforms.push_back({0, 6.283185307179586L * draws.Uniform(), {0, 0, 1}, false});
            if (values[11] == values[12]) {
                const long double z = 2 * draws.Uniform() - 1, l = 6.2831853L * draws.Uniform();
                const long double r = std::sqrt(1 - z * z);
                transforms.push_back({0,
                                      6.283185307179586L * draws.Uniform(),
                                      {r * std::cos(l), r * std::sin(l), z},
                                      true});
            }
            for (const Transform& t : transforms) {
                double turned[13];
                if (t.symmetry > 0)
                    ApplySymmetry(t.symmetry, values, turned);
                else
                    TurnCase(values, t.angle, t.aboutAxis ? t.axis : nullptr, turned);
                CrossingVerdict v;
                CheckCrossings(turned, v);
                tally.Add(v);
                const CrossingVerdict& b = base.verdict;
                const char* what = t.symmetry > 0 ? "symmetry" : "turn";
                std::string fault = v.problem;
                // The same count where both are computed, for a rounded turn where it is the same
                // case.
                const bool bothComputed = v.program.status == CaseStatus::Computed &&
                                          b.program.status == CaseStatus::Computed;
                const bool comparable =
                    SameCountUnderSymmetry(t.symmetry > 0, v.section, b.section);
                if (comparable) {
                    ++compared;
                    if (v.program.status != b.program.status ||
                        (bothComputed && v.program.points.count != b.program.points.count)) {
                        ++countDiffers;
                        if (fault.empty())
                            fault = "the " + std::string(what) + " gives " +
                                    std::to_string(v.program.points.count) + " points (" +
                                    RefusalName(v.program.refusal) + "), the case " +
                                    std::to_string(b.program.points.count) + " (" +
                                    RefusalName(b.program.refusal) + ")";
                    }
                }
                // An exact symmetry moves every point of a clean case with it.
                if (t.symmetry > 0 && bothComputed && AllCrossingsGood(b.section)) {
                    bool turnedAll = true;
                    for (int k = 0; k < b.program.points.count; ++k) {
                        const ReportedPoint& X = b.program.points.points[k];
                        const double p[3] = {X.x, X.y, X.z};
                        double q[3];
                        ApplySymmetryToPoint(t.symmetry, p, q);
                        double nearest = INFINITY;
                        for (int j = 0; j < v.program.points.count; ++j) {
                            const ReportedPoint& Y = v.program.points.points[j];
                            nearest =
                                std::fmin(nearest, std::hypot(Y.x - q[0], Y.y - q[1], Y.z - q[2]));
                        }
                        turnedAll =
                            turnedAll && nearest <= 2 * kReportedPointTolerance * b.section.scale;
                    }
                    if (!turnedAll) {
                        ++notTurned;
                        if (fault.empty())
                            fault = "the symmetry " + std::to_string(t.symmetry) +
                                    " does not carry the points along";
                    }
                }
                if (!fault.empty() && shown++ < kFaultsShown)
                    ADD_FAILURE() << RowName(base) << ", " << what << " " << t.symmetry << ": "
                                  << fault << "; turned: " << DescribeInputs(turned)
                                  << "; the case: " << DescribeInputs(values);
            }
        }
    PrintHeader("rotations and mirrors of the families' cases");
    PrintRow("all", tally);
    std::printf("%d compared: %d with another count or status, %d whose points did not turn\n",
                compared, countDiffers, notTurned);
    EXPECT_EQ(tally.missed, 0);
    EXPECT_EQ(tally.offContract, 0);
    EXPECT_EQ(tally.FalseRefusals(), 0) << tally.FalseRefusalText();
    EXPECT_EQ(countDiffers, 0);
    EXPECT_EQ(notTurned, 0);
    EXPECT_GT(compared, 100);
}

// The bases of the tests of the answer's geometry: the first cases of every row of every family
// and of every hard family, and Earth cases.
constexpr int kGeometryBases = 8 / (PRUNIK_CROSSING_GRID_DIVISOR > 1 ? 2 : 1);
constexpr int kEarthCases = 480 / PRUNIK_CROSSING_GRID_DIVISOR;
constexpr int kHardGeometryBases = 2;

struct GeometryBase {
    std::string name;
    FamilyCase input;
    CrossingVerdict verdict;
};

const std::vector<GeometryBase>& GeometryBases() {
    static std::vector<GeometryBase> bases;
    if (!bases.empty())
        return bases;
    for (CaseFamily family : kFamilies)
        for (const FamilyOutcome& o : Outcomes(family))
            if (o.seed % 1000 < 7 + kGeometryBases)
                bases.push_back({RowName(o), o.input, o.verdict});
    for (HardFamily family : kHardFamilies)
        for (const HardOutcome& o : HardOutcomes(family))
            if (o.seed % 1000 < kHardGeometryBases)
                bases.push_back({HardRowName(o), o.input, o.verdict});
    for (int k = 0; k < kEarthCases; ++k) {
        EngineDraws draws(7000 + std::uint64_t(k));
        GeometryBase base{"Earth case " + std::to_string(k), {}, {}};
        while (!ConstructEarthCase(draws, base.input)) {
        }
        CheckCrossings(base.input.values, base.verdict);
        bases.push_back(std::move(base));
    }
    return bases;
}

bool SameBits(double p, double q) {
    return std::memcmp(&p, &q, sizeof p) == 0;
}

// Whether two outcomes are the same to the bit: status, cause, and every point with its control
// data and coordinates.
bool SameToTheBit(const ProgramOutcome& p, const ProgramOutcome& q) {
    if (p.status != q.status || p.refusal != q.refusal || p.points.count != q.points.count)
        return false;
    for (int k = 0; k < p.points.count; ++k) {
        const ReportedPoint& X = p.points.points[k];
        const ReportedPoint& Y = q.points.points[k];
        const double x[] = {X.x,   X.y,     X.z,        X.PF1,      X.PF2,
                            X.sum, X.angle, X.residual, X.latitude, X.longitude};
        const double y[] = {Y.x,   Y.y,     Y.z,        Y.PF1,      Y.PF2,
                            Y.sum, Y.angle, Y.residual, Y.latitude, Y.longitude};
        if (X.i != Y.i || X.j != Y.j)
            return false;
        for (std::size_t n = 0; n < std::size(x); ++n)
            if (!SameBits(x[n], y[n]))
                return false;
    }
    return true;
}

// u enters only by its direction: u scaled by any power of two from 2^-1000 to 2^1000 (where the
// scaled components are the same numbers, none of them rounded into the subnormals) gives the
// same answer to the bit.
TEST(TheAnswersGeometry, TheLengthOfUChangesNothing) {
    SayWhatRuns();
    constexpr int kExponents[] = {-1000, -777, -537, -300, -100, -1, 1, 64, 300, 537, 777, 1000};
    int compared = 0, differ = 0, shown = 0;
    std::map<int, int> byExponent;
    for (const GeometryBase& base : GeometryBases()) {
        for (int exponent : kExponents) {
            double values[13];
            std::copy(std::begin(base.input.values), std::end(base.input.values), values);
            bool exact = true;
            for (int i = 7; i < 10; ++i) {
                values[i] = std::ldexp(base.input.values[i], exponent);
                exact = exact && std::isfinite(values[i]) &&
                        std::ldexp(values[i], -exponent) == base.input.values[i] &&
                        (values[i] == 0 || std::fabs(values[i]) >= DBL_MIN);
            }
            if (!exact)
                continue;
            ++compared;
            ++byExponent[exponent];
            ProgramOutcome scaled;
            RunProgram(values, scaled);
            if (SameToTheBit(scaled, base.verdict.program))
                continue;
            ++differ;
            if (shown++ < kFaultsShown)
                ADD_FAILURE() << base.name << ", u scaled by 2^" << exponent << ": "
                              << RefusalName(scaled.refusal) << ", " << scaled.points.count
                              << " points, against " << RefusalName(base.verdict.program.refusal)
                              << ", " << base.verdict.program.points.count
                              << " points: " << DescribeInputs(values);
        }
    }
    std::printf("%d cases with u scaled compared, %d not the same to the bit\n", compared, differ);
    EXPECT_EQ(differ, 0);
    // Every power was tried on most cases.
    for (int exponent : kExponents)
        EXPECT_GT(byExponent[exponent], int(GeometryBases().size()) / 2) << exponent;
}

// fi + 360k and −fi name the same cone: the same status, and every good crossing reported within
// the contract.
TEST(TheAnswersGeometry, EveryNameOfTheAngleGivesTheSameStatus) {
    SayWhatRuns();
    int compared = 0, differ = 0, faults = 0, shown = 0;
    for (const GeometryBase& base : GeometryBases()) {
        const double fi = base.input.values[10];
        for (double name : {fi + 360, fi - 360, fi + 3600, -fi, 720 - fi, -fi - 1080}) {
            double values[13];
            std::copy(std::begin(base.input.values), std::end(base.input.values), values);
            values[10] = name;
            CrossingVerdict v;
            CheckCrossings(values, v);
            ++compared;
            const bool same = v.program.status == base.verdict.program.status &&
                              v.program.refusal == base.verdict.program.refusal;
            differ += !same;
            faults += !v.problem.empty();
            if ((!same || !v.problem.empty()) && shown++ < kFaultsShown)
                ADD_FAILURE() << base.name << ", fi = " << name << ": "
                              << (same ? v.problem
                                       : std::string(RefusalName(v.program.refusal)) + " against " +
                                             RefusalName(base.verdict.program.refusal) + ": " +
                                             DescribeInputs(values));
        }
    }
    std::printf("%d names of the angle compared: %d with another status, %d faults\n", compared,
                differ, faults);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(faults, 0);
}

// The Earth cases themselves: every good crossing reported within the contract, no false refusal.
TEST(TheAnswersGeometry, EveryCrossingOfTheEarthCasesIsReported) {
    SayWhatRuns();
    Tally tally;
    int shown = 0;
    for (const GeometryBase& base : GeometryBases()) {
        if (base.name.rfind("Earth", 0) != 0)
            continue;
        tally.Add(base.verdict);
        if (!base.verdict.problem.empty() && shown++ < kFaultsShown)
            ADD_FAILURE() << base.name << ": " << base.verdict.problem;
    }
    PrintHeader("Earth cases: stations, low and high satellites over WGS84");
    PrintRow("all", tally);
    EXPECT_EQ(tally.missed, 0);
    EXPECT_EQ(tally.offContract, 0);
    EXPECT_EQ(tally.FalseRefusals(), 0) << tally.FalseRefusalText();
    EXPECT_GT(tally.good, tally.cases);
}

// Foci coming together from c/a = 0.5 to coincident: F2 − F1 shrunk by factors of ten down to
// 1e-16 of the base's, then F1's coordinates moved by 2^20, 2^8, 4 and 1 units in
// the last place, then F1 = F2. At every step the check of the families; from 2^8 units in the
// last place on, where the crossings move from the sphere's by far less than the tolerance, every
// reported point also lies within it of a crossing of the sphere's case (F1 = F2): the answer
// must not jump.
TEST(CrossingFamilies, AsTheFociComeTogetherThePointsGoToTheSpheres) {
    SayWhatRuns();
    constexpr int kBases = 24 / PRUNIK_CROSSING_GRID_DIVISOR;
    const int ratioRow = 10;  // c/a 0.5
    ASSERT_EQ(kFociRows[ratioRow].ratio, 0.5);
    std::map<std::string, Tally> steps;
    std::vector<std::string> order;
    int offSphere = 0, shown = 0;
    for (int k = 0; k < kBases; ++k) {
        const FamilyCase base = Construct(CaseFamily::Foci, ratioRow, 900 + std::uint64_t(k));
        double sphere[13];
        std::copy(std::begin(base.values), std::end(base.values), sphere);
        std::copy(sphere, sphere + 3, sphere + 3);
        OracleSection sphereSection;
        FindCrossings(sphere, sphereSection);
        EngineDraws draws(5000 + std::uint64_t(k));
        std::vector<std::pair<std::string, std::vector<double>>> ladder;
        const double* F1 = base.values;
        const double focal[3] = {base.values[3] - F1[0], base.values[4] - F1[1],
                                 base.values[5] - F1[2]};
        const double L = sphereSection.scale;
        for (int e = 1; e <= 16; ++e) {
            std::vector<double> v(base.values, base.values + 13);
            for (int i = 0; i < 3; ++i)
                v[3 + i] = F1[i] + std::pow(10.0, -e) * focal[i];
            char label[32];
            std::snprintf(label, sizeof label, "1e-%d", e);
            ladder.push_back({label, v});
        }
        for (double ulps : {0x1p20, 0x1p8, 4.0, 1.0}) {
            std::vector<double> v(base.values, base.values + 13);
            for (int i = 0; i < 3; ++i) {
                const double ulp = std::nextafter(std::fabs(F1[i]), INFINITY) - std::fabs(F1[i]);
                const int step = std::min(2, int(3 * draws.Uniform())) - 1;
                v[3 + i] = F1[i] + (i == 0 && step == 0 ? 1 : step) * ulps * ulp;
            }
            char label[32];
            std::snprintf(label, sizeof label, "%g ulps", ulps);
            ladder.push_back({label, v});
        }
        ladder.push_back({"F1 = F2", std::vector<double>(sphere, sphere + 13)});
        for (std::size_t s = 0; s < ladder.size(); ++s) {
            const auto& [label, v] = ladder[s];
            if (k == 0)
                order.push_back(label);
            CrossingVerdict verdict;
            CheckCrossings(v.data(), verdict);
            steps[label].Add(verdict);
            std::string fault = verdict.problem;
            if (s >= 17 && verdict.program.status == CaseStatus::Computed &&
                AllCrossingsGood(sphereSection)) {
                for (int p = 0; p < verdict.program.points.count; ++p) {
                    const ReportedPoint& X = verdict.program.points.points[p];
                    bool near = false;
                    for (int i = 0; i < sphereSection.count; ++i) {
                        const double* q = sphereSection.crossing[i].point;
                        near = near || std::hypot(X.x - q[0], X.y - q[1], X.z - q[2]) <=
                                           ReportTolerance(sphereSection.crossing[i]) * L;
                    }
                    if (!near) {
                        ++offSphere;
                        if (fault.empty())
                            fault = "a point lies off the sphere's crossings";
                    }
                }
            }
            if (!fault.empty() && shown++ < kFaultsShown)
                ADD_FAILURE() << "base " << k << ", " << label << ": " << fault;
        }
    }
    PrintHeader("foci coming together from c/a 0.5, F2 - F1 over the base's");
    Tally total;
    for (const std::string& label : order) {
        PrintRow(label, steps[label]);
        const Tally& t = steps[label];
        total.missed += t.missed, total.offContract += t.offContract;
        for (const auto& [cause, count] : t.falseRefusals)
            total.falseRefusals[cause] += count;
    }
    std::printf("%d points of foci a rounding apart off the sphere's crossings\n", offSphere);
    EXPECT_EQ(total.missed, 0);
    EXPECT_EQ(total.offContract, 0);
    EXPECT_EQ(total.FalseRefusals(), 0) << total.FalseRefusalText();
    EXPECT_EQ(offSphere, 0);
}

}  // namespace

}  // namespace prunik::geometry
