// One case through the whole case computation (ComputeCase) against every crossing the crossing
// oracle finds: each good crossing must be reported within the contract, and a refusal must name
// a cause the case has. Shared by the crossing tests and the case fuzzer. Test-only.
#pragma once

#include <string>

#include "case/ReportedPoints.h"
#include "tests/geometry/CrossingOracle.h"

namespace prunik::geometry {

// A good crossing counts as reported when a reported point lies within this times L of it, or,
// where the surfaces meet at small angles, within 4·kContractTolerance/(s1·s2)·L: a point within
// ε of each surface near the crossing lies within 3ε/det of it, det = s1·s2 the determinant of
// the three unit normals (s1 = sineNormals, s2 = sine), and the fourth ε covers the surfaces'
// bending and the rounding of both points.
inline constexpr double kReportedPointTolerance = 1e-10;

// A reported point is spurious when it lies near no crossing of the oracle (within ten times the
// tolerance above) nor within the reach of a near miss (OracleSection::nearMissReach).

// Whether a refusal's cause holds for the case.
enum class RefusalTruth {
    True,
    False,
    Unjudged,  // a cause the check does not know
};

// The values span more than a double holds, or the results leave the double range, where the
// case's size L lies beyond kSpanLimit·DBL_MAX or its contract tolerance below DBL_MIN, or L is
// more than 1/kSpanRatio times its smallest length among ag, bg and the spheroid's b.
inline constexpr double kSpanLimit = 0.25;
inline constexpr double kSpanRatio = 1e-300;

RefusalTruth JudgeRefusal(cases::Cause cause, const double* values, const OracleSection& section);
const char* RefusalName(cases::Cause cause);

// What the program made of a case.
struct ProgramOutcome {
    cases::CaseStatus status;
    cases::Cause refusal;
    cases::ReportedPoints points;
};
void RunProgram(const double* values, ProgramOutcome& outcome);

struct CrossingVerdict {
    OracleSection section;
    ProgramOutcome program;
    int good;         // the oracle's good crossings
    int missed;       // of them, those no reported point stands for (all, when refused falsely)
    int refusedGood;  // of them, those of a case refused for a cause it has
    int offContract;  // reported points off the contract (ContractOracle)
    int spurious;     // reported points near no crossing nor touch
    RefusalTruth refusal;  // of a refusal; True when computed
    double worst;          // the worst contract distance of a reported point, / L
    // The first fault (a missed crossing, a point off the contract, a refusal whose cause does
    // not hold or is not known to the check) with the case's inputs; empty when there is none.
    std::string problem;
    bool FalseRefusal() const { return refusal == RefusalTruth::False; }
};

// The verdict on the case of the 13 values (finite), by the program and the oracle.
void CheckCrossings(const double* values, CrossingVerdict& verdict);

// The verdict on an outcome of the case against the oracle's section of it.
void JudgeOutcome(const double* values, const OracleSection& section, const ProgramOutcome& program,
                  CrossingVerdict& verdict);

// Whether every crossing of the section is good and none can't be told apart: then the
// program's count must be the oracle's.
bool AllCrossingsGood(const OracleSection& section);

// Whether a case moved by a symmetry of the geoid must give as many points as the case it came
// from: an exact symmetry (permuting or mirroring the axes) where the case has no near miss and
// its crossings can be told apart, for elsewhere points within the contract may or may not be
// reported, whichever way the rounding of the program's own frame falls; a rounded rotation where
// the oracle finds the same clean crossings in both as well.
bool SameCountUnderSymmetry(bool exact, const OracleSection& moved, const OracleSection& base);

// The distance within which a reported point stands for the crossing, / L.
double ReportTolerance(const OracleCrossing& crossing);

}  // namespace prunik::geometry
