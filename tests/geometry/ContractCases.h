// Cases built around a known point P on the geoid x²/ag² + y²/ag² + z²/bg² = 1, with the spheroid
// (foci F1, F2, semi-axis a) and the cone (apex F1, axis u, angle fi) made to pass through it, over
// geoid shapes bg/ag, focal distances 2c/2a and sizes: the grid of the contract tests. The
// construction is in long double and each input is rounded once to double, so P lies on all three
// surfaces to the inputs' rounding (about 1e-16 of the case's size L).
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace prunik::geometry {

// The grid's geoid shapes bg/ag: from a flat disc to a needle, through the Earth's 0.9966.
inline constexpr double kGridShapes[] = {1e-12, 1e-8, 1e-4, 0.01, 0.5, 0.9966,
                                         1,     2,    100,  1e4,  1e8, 1e12};
// The smallest nonzero focal distance of the grid: c/a = 1e-300, but never 2c below the smallest
// normal double, which keeps F2 − F1 a normal number at every scale.
inline constexpr double kTinyFoci = 1e-300;
// The grid's half focal distances c/a: coincident foci (the sphere), foci that differ in one
// coordinate only (below 1e-15, where F1's coordinate is 0), and foci up to far apart.
inline constexpr double kGridFoci[] = {0, kTinyFoci, 1e-20, 1e-12, 1e-6, 0.01, 0.5, 0.9, 0.999};
// The grid's sizes, max(ag, bg).
inline constexpr double kGridScales[] = {1e-150, 1e-50, 1, 1e6, 1e50, 1e150};

// A source of uniform numbers in [0, 1): a seeded engine for the grid, a fuzzer's bytes for the
// fuzzer.
class Draws {
public:
    virtual ~Draws() = default;
    virtual long double Uniform() = 0;
};

// 53 random bits of std::mt19937_64 per draw, mapped by our own formula, so that every standard
// library draws the same cases from a seed.
class EngineDraws : public Draws {
public:
    explicit EngineDraws(std::uint64_t seed) : engine_(seed) {}
    long double Uniform() override { return static_cast<long double>(engine_() >> 11) * 0x1p-53L; }

private:
    std::mt19937_64 engine_;
};

// 32 bits of the bytes per draw; 0.5 once they are used up.
class ByteDraws : public Draws {
public:
    ByteDraws(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    long double Uniform() override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// The crossing at the known point is good when the spheroid's and the cone's normals make an
// angle of sine at least kGoodSine, the curve they cut crosses the geoid's tangent plane at a sine
// at least kGoodSine, and either no surface curves there with a radius below kGoodRadius·L, or the
// geoid is thin: its smaller semi-axis at most kThinGeoid·L, about the contract's own tolerance,
// and the curve crosses its core (the axis of a needle, the plane of a disc) at a sine at least
// kThinCrossingSine. ContractGridTest.cpp says what each bounds.
inline constexpr long double kGoodSine = 0.25L;
inline constexpr long double kGoodRadius = 1e-8L;
inline constexpr long double kThinGeoid = 1e-12L;
inline constexpr long double kThinCrossingSine = 0.5L;

struct ConstructedCase {
    double values[13];         // F1, F2, a, u, fi (degrees), ag, bg in the program's order
    double P[3];               // the known point
    double scale;              // L = max(|F1|, |F2|, a, ag, bg)
    long double sineNormals;   // sine of the angle between the spheroid's and the cone's normals
    long double sineCrossing;  // |sine| of the angle of their curve with the geoid's tangent plane
    long double radius;        // the smallest radius of curvature of the three surfaces at P, / L
    bool thin;                 // a thin geoid's crossing (the radius is then below kGoodRadius)
    bool good;                 // a good crossing, by the figures above
};

// One case of the grid's row (shape bg/ag, half focal distance c/a, size max(ag, bg)) from the
// draws. False when the draws give a case too near a degenerate one to be a case of the row (F1
// too near P, the axis too near the foci line or P − F1); then draw again.
bool ConstructCase(double shape, double foci, double scale, Draws& draws, ConstructedCase& c);

// The families of cases where the program was found to miss crossings or refuse falsely, each a
// ladder of rows from the ordinary to the extreme. A case is built around a point P of its curve,
// so that its curve crosses the geoid there or near it; its crossings are then found by the
// crossing oracle (CrossingOracle.h), not taken from the construction. Lengths are at a size
// drawn from 1e-3 to 1e7.
enum class CaseFamily {
    Thin,      // spheroids from round to needles: b/a from 1 to 1e-8, P anywhere along the foci
    Foci,      // foci coincident, some units in the last place apart, and up to far apart
    FarGeoid,  // the geoid from touching a focus to 1e10 of its size away
    Cone,      // cones from fi 1e-6 degrees to 179.999999 through 90, by any name of the angle
    Coaxial,   // the cone's axis along the focal line either way, or tilted off it a little
    Horizon,   // the cone tangent to the geoid at P (its edge at the horizon), every geoid shape
};
inline constexpr CaseFamily kFamilies[] = {CaseFamily::Thin,     CaseFamily::Foci,
                                           CaseFamily::FarGeoid, CaseFamily::Cone,
                                           CaseFamily::Coaxial,  CaseFamily::Horizon};

// The rows of each family.
inline constexpr double kThinRatios[] = {1, 0.1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};
// A row of foci: F2 at some units in the last place of F1's coordinates, or c/a (ulps 0).
struct FociRow {
    double ulps;
    double ratio;
};
inline constexpr FociRow kFociRows[] = {{0, 0},      {1, 0},      {4, 0},    {0x1p12, 0},
                                        {0x1p24, 0}, {0x1p36, 0}, {0, 1e-9}, {0, 1e-6},
                                        {0, 1e-3},   {0, 0.1},    {0, 0.5},  {0, 0.9}};
// The nearer focus's height above the geoid, over the geoid's size.
inline constexpr double kFarDistances[] = {0, 1e-6, 1e-3, 1, 1e2, 1e4, 1e6, 1e7, 1e8, 1e9, 1e10};
// The cone's angle φ in [0, 180] degrees; the case's fi is one of its names (kConeNames).
inline constexpr double kConeAngles[] = {1e-6, 1e-5,      1e-3, 1,       30,        89.999999,
                                         90,   90.000001, 150,  179.999, 179.99999, 179.999999};
inline constexpr int kConeNames = 8;
// The cone's axis: along F2 − F1 (direction 1) or F1 − F2 (−1) exactly, or either turned off it by
// the tilt in radians.
struct CoaxialRow {
    int direction;  // 0: either, drawn
    double tilt;
};
inline constexpr CoaxialRow kCoaxialRows[] = {{1, 0},     {-1, 0},   {0, 1e-15},
                                              {0, 1e-12}, {0, 1e-9}, {0, 1e-6}};

// The geoid's shape bg/ag, from the thinnest disc computed to the thinnest needle.
inline constexpr double kHorizonShapes[] = {1e-12, 1e-8, 1e-4, 0.01, 0.25, 0.5, 0.99664718933525,
                                            1,     2,    4,    100,  1e4,  1e8, 1e12};

// The number of rows of a family, and a row's label.
int FamilyRows(CaseFamily family);
const char* FamilyName(CaseFamily family);
std::string FamilyRowLabel(CaseFamily family, int row);

struct FamilyCase {
    double values[13];  // F1, F2, a, u, fi (degrees), ag, bg in the program's order
    double P[3];        // the point the case was built around
};

// One case of the family's row from the draws; false when the draws give one too near a
// degenerate case to be of the row (then draw again).
bool ConstructFamilyCase(CaseFamily family, int row, Draws& draws, FamilyCase& c);

// An Earth case on WGS84 in metres: two of a station (up to 3 km high), a low satellite (300 to
// 2000 km) and a high one (20,000 to 36,000 km) as the foci, P on the Earth within a few of F1's
// heights of the point under it (or 3000 km of a station), the spheroid through P and the cone
// about a random axis through it, its angle from 0.1 to 179.9 degrees. False when the draws give
// an angle outside that range (then draw again).
bool ConstructEarthCase(Draws& draws, FamilyCase& c);

// The symmetries of the geoid: mirrors in x, y and z, the swap of x and y, compositions of them
// (the 16 of kExactSymmetries, exact in doubles), and turns about z (rounded). Applied to F1, F2
// and u; a, fi, ag and bg stay.
inline constexpr int kExactSymmetries = 16;
void ApplySymmetry(int symmetry, const double* in, double* out);
void ApplySymmetryToPoint(int symmetry, const double* in, double* out);
// Turned by the angle (radians) about z, or about the given unit axis (which keeps only a round
// geoid, ag = bg), each value rounded once.
void TurnCase(const double* in, long double angle, const long double* axis, double* out);
void TurnPoint(const double* in, long double angle, const long double* axis, double* out);

}  // namespace prunik::geometry
