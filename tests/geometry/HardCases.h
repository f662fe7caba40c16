// The families of cases a hostile user tries at the far ends of what the program computes: each
// a ladder of rows, built as ContractCases.h's families are, around a point P of the case's curve,
// whose crossings the crossing oracle then finds. They hold every answer to the crossing oracle
// (HardCasesTest.cpp) and time the hardest of each beside the Earth case (bench/). Where a row
// does not set it, the case's size L is drawn log-uniformly from 1e-150 to 1e150.
#pragma once

#include <string>

#include "tests/geometry/ContractCases.h"

namespace prunik::geometry {

enum class HardFamily {
    FarGeoid,      // the geoid 1e3 to 1e10 of its size from the focus over it, from a disc to a
                   // needle, seen from above or along a line tangent to it (the horizon)
    ThinGeoid,     // discs and needles, bg/ag 1e-12 to 1e12: crossed anywhere, by the edge (a
                   // disc's rim, a needle's tip), on the face, or in the core's plane
    NearFoci,      // foci coincident or 1 to 2^24 units in the last place apart at 1e±100, 1e±150
    ThinSpheroid,  // needles of b/a 1e-4 to 1e-8 on geoids from a disc to a needle
    Coaxial,       // the cone's axis along the foci line, either way, or tilted 1e-15 to 1e-6 off
                   // it, on a disc, a sphere and a needle
    Horizon,       // the cone tangent to the geoid at P, every shape, at 1e-150, 1 and 1e150
};
inline constexpr HardFamily kHardFamilies[] = {HardFamily::FarGeoid, HardFamily::ThinGeoid,
                                               HardFamily::NearFoci, HardFamily::ThinSpheroid,
                                               HardFamily::Coaxial,  HardFamily::Horizon};

// The geoid shapes bg/ag of the rows: the thinnest disc and needle computed, and between.
inline constexpr double kHardShapes[] = {1e-12, 1e-6, 1, 1e6, 1e12};
// The focus's height over the geoid, over the geoid's size: to the farthest promised.
inline constexpr double kHardFarDistances[] = {1e3, 1e5, 1e7, 1e10};
// Where a thin geoid is met.
enum class ThinPlace {
    Anywhere,
    Edge,       // within 1e-6 radians of a disc's rim or a needle's tip
    Face,       // on a disc's face or a needle's side, 0.1 radians or more from the edge
    CorePlane,  // the section in the disc's mid-plane or in a plane through the needle's axis
};
inline constexpr ThinPlace kThinPlaces[] = {ThinPlace::Anywhere, ThinPlace::Edge, ThinPlace::Face,
                                            ThinPlace::CorePlane};
inline constexpr double kHardThinShapes[] = {1e-12, 1e-9, 1e-6, 1e6, 1e9, 1e12};
// The scales and the distances of the foci, in units in the last place of F1's coordinates
// (0: coincident).
inline constexpr double kHardFociScales[] = {1e-150, 1e-100, 1e100, 1e150};
inline constexpr double kHardFociUlps[] = {0, 1, 4, 0x1p12, 0x1p24};
inline constexpr double kHardSpheroidRatios[] = {1e-4, 1e-6, 1e-8};
inline constexpr double kHardCoaxialShapes[] = {1e-12, 1, 1e12};
inline constexpr double kHardHorizonShapes[] = {1e-12, 1e-6, 0.5, 1, 2, 1e6, 1e12};
inline constexpr double kHardHorizonScales[] = {1e-150, 1, 1e150};

int HardFamilyRows(HardFamily family);
const char* HardFamilyName(HardFamily family);
std::string HardFamilyRowLabel(HardFamily family, int row);

// One case of the family's row from the draws; false when the draws give one too near a
// degenerate case to be of the row (then draw again).
bool ConstructHardCase(HardFamily family, int row, Draws& draws, FamilyCase& c);

}  // namespace prunik::geometry
