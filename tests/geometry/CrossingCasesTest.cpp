// Cases once found to lose crossings or to be refused for a cause they do not have, each a row:
// the crossing oracle's count of good crossings (which checks the oracle too), and the program's
// points against them by the family check; and the worked example at the ends of the scales the
// program computes, whose control data must be its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "geometry/Intersection.h"
#include "geometry/Section.h"
#include "tests/geometry/ContractOracle.h"
#include "tests/geometry/CrossingCheck.h"

namespace prunik::geometry {

using namespace cases;

namespace {

struct FoundRow {
    const char* name;
    double values[13];
    int good;        // good crossings, by the oracle
    int nearPoints;  // how many of near[] the oracle's crossings must come within 1e-9·L of
    double near[2][3];
};

const FoundRow kFoundRows[] = {
    // A low satellite over WGS84, its foci a rounding apart; the same with F2 = F1, and 1e-5 m
    // apart.
    {"satellite, foci a rounding apart",
     {806000, 6533600, 261000, 805999.9999999998, 6533600, 261000.0000000001, 363600, 0.802, 0.5974,
      -0.002, 80.3, 6378137, 6356752.314245},
     2,
     0,
     {}},
    {"satellite, F1 = F2",
     {806000, 6533600, 261000, 806000, 6533600, 261000, 363600, 0.802, 0.5974, -0.002, 80.3,
      6378137, 6356752.314245},
     2,
     0,
     {}},
    {"satellite, foci 1e-5 apart",
     {806000, 6533600, 261000, 806000.00001, 6533600, 261000, 363600, 0.802, 0.5974, -0.002, 80.3,
      6378137, 6356752.314245},
     2,
     0,
     {}},
    // A thin spheroid whose lengths lie within a factor of 1000 of each other.
    {"thin spheroid",
     {3.769191596, 5.7110729, 0.8063831501, -1.3765772, -1.32144496, -1.3128105, 4.48403351, 0.5145,
      -0.551, -0.657, 73.014, 0.4, 3},
     4,
     0,
     {}},
    // The unit sphere 1e8 of its radius from the foci.
    {"far geoid",
     {1e8, 0, 0, 1e8, 1, 0, 99999999.4, -1, 0.25, 0.5, 29.20593183742419, 1, 1},
     2,
     2,
     {{0.6, 0, 0.8}, {0.6, 0.64, 0.48}}},
    // A narrow cone, by four names of its angle.
    {"narrow cone, fi = 180.000001",
     {-1965.8053, 3156.14365, 5412.4280172984345, 3527.27001, 9356.2936694, 7378.591831466,
      9216.287957902, -0.26780743, 0.3704342751307, 0.889414204, 180.000001, 847.84229, 2002.029},
     2,
     0,
     {}},
    {"narrow cone, fi = 540.000001",
     {-1965.8053, 3156.14365, 5412.4280172984345, 3527.27001, 9356.2936694, 7378.591831466,
      9216.287957902, -0.26780743, 0.3704342751307, 0.889414204, 540.000001, 847.84229, 2002.029},
     2,
     0,
     {}},
    {"narrow cone, fi = 179.999999",
     {-1965.8053, 3156.14365, 5412.4280172984345, 3527.27001, 9356.2936694, 7378.591831466,
      9216.287957902, -0.26780743, 0.3704342751307, 0.889414204, 179.999999, 847.84229, 2002.029},
     2,
     0,
     {}},
    {"narrow cone, fi = -179.999999",
     {-1965.8053, 3156.14365, 5412.4280172984345, 3527.27001, 9356.2936694, 7378.591831466,
      9216.287957902, -0.26780743, 0.3704342751307, 0.889414204, -179.999999, 847.84229, 2002.029},
     2,
     0,
     {}},
    // Refused as if the ellipse lay along the geoid, though it crosses it at a sine of 0.97.
    {"crossing steeply, refused as clinging",
     {0.14166151590257325, 0.2893486707721478, 0.09034285810139446, -0.06316300867085142,
      -0.26670048806835484, -0.15280812404432353, 0.32026011031362744, 1.8603662, -0.61822873,
      0.2167149, 94.084221, 0.2, 0.2},
     2,
     0,
     {}},
    // The cone about the focal line, either way: the circle x = 0 of radius b²/a = 1.5 about
    // foci (0, 0, 0), (2, 0, 0) with a = 2 crosses the geoid of ag = 2, bg = 1 four times.
    {"coaxial cone", {0, 0, 0, 2, 0, 0, 2, 1, 0, 0, 90, 2, 1}, 4, 0, {}},
    {"coaxial cone, the axis reversed", {0, 0, 0, 2, 0, 0, 2, -1, 0, 0, 90, 2, 1}, 4, 0, {}},
    // The cone's edge at the horizon of a flattened geoid: a touch (two crossings 1e-7 of the case
    // apart at a sine of 2e-7), once refused whole as clinging, beside two good crossings a
    // quarter of the case away.
    {"a touch beside two good crossings",
     {0.010058021947134, -0.001924864720123, 0.000552424847264, 0.00754791, -0.00061625, 0.00959609,
      0.00675729, -0.869594221893946, 0.05679718465546, -0.49048951983083, 32.494336533612,
      0.010851516107585, 0.0009443207731158},
     2,
     2,
     {{0.00772686257208, -3.5504884e-5, -0.00066302399907},
      {0.00774024446261, -0.00336403819718, -0.00059358495362}}},
    // A sphere touching the geoid at (0, 1, 0), its circle crossing it at y = 1/15 too.
    {"a sphere's circle touching the geoid",
     {-0.8, 0.4, 0, -0.8, 0.4, 0, 1, 1, 0, 0, 36.86989764584402, 1, 0.5},
     2,
     2,
     {{0, 1 / 15.0, 0.49888765156985887}, {0, 1 / 15.0, -0.49888765156985887}}},
    // Two satellites over WGS84, the curve touching the Earth beside two good crossings, and the
    // same with u scaled by exactly 2^-1000, once refused.
    {"two satellites over WGS84",
     {2114410.1859114, 3439594.13548335, -5778120.7801362, 5261606.0, 5357944.0, -4946770.0,
      2850713.0, -0.25196143019887, -0.471543378023, 0.8450812270632, 61.431161169395, 6378137.0,
      6356752.314245},
     2,
     0,
     {}},
    {"two satellites over WGS84, u scaled by 2^-1000",
     {2114410.1859114, 3439594.13548335, -5778120.7801362, 5261606.0, 5357944.0, -4946770.0,
      2850713.0, -2.3514643607064364e-302, -4.400742792549762e-302, 7.886835638981424e-302,
      61.431161169395, 6378137.0, 6356752.314245},
     2,
     0,
     {}},
    // A disc of bg/ag = 2 held in the plane of the section (fi = 90 about z through F1 at z = 0):
    // the ellipse leaves its rim at (1.2, ±1.7233687939614086, 0) at a sine of 0.5, and a
    // rounded π/2 once tilted it off the plane, 3.76e-9 of the case from the rim's crossings,
    // where the pencil's points still lie: they stand only while two methods' points count as
    // the same within kSamePointTolerance (1e-9) of the case, not within 1e-8.
    {
        "a disc of 1e-12 holding the section in its mid-plane",
        {0, 0, 0, 2, 0, 0, 2, 0, 0, -1, 90, 2.1, 2.1e-12},
        2,
        2,
        {{1.2, 1.7233687939614086, 0}, {1.2, -1.7233687939614086, 0}},
    },
    {
        "a disc of 1e-10 holding the section in its mid-plane",
        {0, 0, 0, 2, 0, 0, 2, 0, 0, -1, 90, 2.1, 2.1e-10},
        2,
        2,
        {{1.2, 1.7233687939614086, 0}, {1.2, -1.7233687939614086, 0}},
    },
    // A disc of 1e-12 holding the section in its mid-plane at fi = 450, found among the hard cases:
    // the pencil's rounded quarter turn lifts its section 2.6e-11 off the plane, where the disc's
    // rim has shrunk by 1.9e-4 (1.16e-10 of the case), within the 1e-9 at which its points stood
    // beside the fallback's, whose exact plane finds the rim's crossings.
    {
        "a disc of 1e-12 holding the section, its rim 1.2e-10 of the case inside",
        {-1757214.3024790853, -878574.70883443672, 0, -1757213.5975760662, -878574.25967281382, 0,
         417921.77196513012, 0, 0, 20.94373225166677, 450, 1707075.5323228925,
         1.7070755323228925e-06},
        2,
        2,
        {{-1365554.2205992888, -1024386.9111126693, 0},
         {-1638856.1961497969, -477762.7459282538, 0}},
    },
    // The case fuzzer's spheres about F1 whose cone of 120 degrees about −z cuts them in a circle
    // in the mid-plane z = 0 of a disc of bg/ag = 1e-12 at 1e-150, crossing its rim at known
    // points (two circles in that plane): the section, 0.6 roundings of the case off the plane,
    // met a rim shrunk there by (z/bg)² = 1e-8, and the crossings, at a sine of 1.5e-3, stood as a
    // touch between them, 3e-4 of the case off; at a sine of 0.94, 4.2e-9 of the case off.
    {"a disc of 1e-12 at 1e-150, its rim grazed in its mid-plane",
     {1.3815919942547995e-150, 6.093488181408779e-154, -2.2031250000000001e-151,
      1.3815919942547995e-150, 6.093488181408779e-154, -2.2031250000000001e-151,
      4.4062500000000002e-151, 0, 0, -0.001, 120, 1e-150, 9.9999999999999995e-163},
     2,
     2,
     {{9.9999963180808852e-151, 8.5812801341828692e-154, 0},
      {9.9999999971275671e-151, 2.3968449804748112e-155, 0}}},
    {"a disc of 1e-12 at 1e-150, its rim crossed in its mid-plane",
     {1.1280033093979923e-150, 3.5950685493868664e-151, -2.2031250000000001e-151,
      1.1280033093979923e-150, 3.5950685493868664e-151, -2.2031250000000001e-151,
      4.4062500000000002e-151, 0, 0, -0.001, 120, 1e-150, 9.9999999999999995e-163},
     2,
     2,
     {{8.1559349266242097e-151, 5.7862531462658414e-151, 0},
      {9.9999999971275671e-151, 2.3968449808439135e-155, 0}}},
    // The case fuzzer's sphere about F1 on a disc of bg/ag = 1e-8 at 1e-150, whose section crosses
    // the rim's tip twice 7.9e-9 of the case apart, at sines of 0.0035 and 3.3e-6, within one piece
    // of the search on the geoid: no sign changed between its ends, and a touch stood between the
    // two, 4e-9 of the case from the good crossing.
    {"a disc of 1e-8 at 1e-150, its rim's tip crossed twice in one piece",
     {1.9509519931130081e-150, 3.9967532229886791e-153, 1.01521464193092e-150,
      1.9509519931130081e-150, 3.9967532229886791e-153, 1.01521464193092e-150,
      1.3910374402999876e-150, -8.7957055100396927e-05, -9.882160596903705e-11,
      -0.00099612426757812495, 38.082141291291222, 1e-150, 1.0000000000000001e-158},
     1,
     0,
     {}},
    // The case fuzzer's thin spheroid (b/a = 1e-6) whose section's tip stops 1.06e-7 of the case
    // outside the geoid: two crossings, neither good nor inseparable; once refused as clinging.
    {"a needle's tip outside the geoid",
     {67.710263766551805, 0, -71.310552657773897, -29.534991473170322, 0.017544054131486179,
      -71.310552657773897, 48.622628411167767, -5.0165576126683323e-20, -1, 0, 90.010169742640443,
      153.76478589702432, 76.882392948512162},
     0,
     0,
     {}},
    // The fuzzer's case of bg/ag = 2 with two good crossings, once refused as clinging.
    {"a geoid of bg/ag = 2 crossed twice",
     {0, -131570.19118945749, 132448.12041337448, 84.86905031168024, -131570.19118945749,
      -113647.92750195891, 123048.03127474483, 0.14966537569265123, -1.9063083667904392e-06,
      -0.11740249405560252, 51.868436671793461, 141433.59716084649, 282867.19432169298},
     2,
     0,
     {}},
    // The case fuzzer's needle-like section whose tip crosses the geoid twice 1.2e-10 of the case
    // apart, g rising between them to a hump within the contract: once the hump stood as a touch
    // beside the two, six crossings in all, refused as clinging.
    {"two crossings about a hump at a section's tip",
     {0.0041281111197632742, -0.00038786679049020666, 0.07451208630928069, 0.042114316571928316,
      -0.00038800921821152744, -0.044936316501555149, 0.062671510464968855, 0.0034476678542815853,
      -1.7295424420348181e-22, 0.0015500432363860254, 96.566926492832181, 0.061587651254440795,
      0.061587651254440795},
     2,
     0,
     {}},
    // The case fuzzer's sphere touching a geoid's pole from inside where the search's two halves
    // meet, g 0 at the very start of one half, in a piece of its own beside the stretch about the
    // touch at the end of the other: once five crossings, refused as clinging.
    {"a sphere touching a geoid's pole where the halves meet",
     {4.8828128274177478e-08, -1.8286477217047199e-14, 0.00020000000894069628,
      4.8828128274177478e-08, -1.8286477217047199e-14, 0.00020000000894069628,
      0.00030000005029141906, 1, -5.0165576126683323e-20, -0, 90, 0.00020000008866190828,
      0.00010000004433095414},
     2,
     0,
     {}},
    // A needle whose foci differ in magnitude, a exceeding c by 2^-53 of a: a spheroid still,
    // which the exact square of its half focal chord keeps.
    {"a needle of foci unlike in magnitude",
     {1.0000000000000002, 0, 0, 8.470329472543003e-22, 0, 0, 0.5000000000000001, 0, 1, 0, 60, 0.5,
      0.5},
     0,
     0,
     {}},
};

TEST(CrossingCases, EveryGoodCrossingOfTheFoundCasesIsReported) {
    for (const FoundRow& row : kFoundRows) {
        CrossingVerdict v;
        CheckCrossings(row.values, v);
        EXPECT_EQ(v.good, row.good) << row.name << ": the oracle";
        for (int k = 0; k < row.nearPoints; ++k) {
            double nearest = INFINITY;
            for (int i = 0; i < v.section.count; ++i) {
                const double* p = v.section.crossing[i].point;
                nearest =
                    std::fmin(nearest, std::hypot(p[0] - row.near[k][0], p[1] - row.near[k][1],
                                                  p[2] - row.near[k][2]));
            }
            EXPECT_LE(nearest, 1e-9 * v.section.scale) << row.name << ": the oracle, point " << k;
        }
        std::printf(
            "%-40s good %d, %s, %d points, %d missed, %d off the contract\n", row.name, v.good,
            v.program.status == CaseStatus::Computed ? "computed" : RefusalName(v.program.refusal),
            v.program.points.count, v.missed, v.offContract);
        EXPECT_EQ(v.problem, "") << row.name;
    }
}

// Cases whose crossings can't be told apart, computed: the program reports a point within the
// tolerance (times L) of a point known by construction, and the check finds no fault.
struct PointRow {
    const char* name;
    double values[13];
    double near[3];
    double tolerance;
};

const PointRow kPointRows[] = {
    // A disc of bg/ag = 1e-12 crossed by the section through both faces, 4.9e-12 of the case
    // apart: once refused as clinging.
    {"a disc of 1e-12 crossed by the section",
     {3.8472167632058976e+29, 1.7171623393764444e+30, 2.412535188707422e+30, 3.8472167632058976e+29,
      1.7171623393764444e+30, 2.412535188707422e+30, 2.4278750030008556e+30, 0.9123186158128931,
      -0.31234563082796035, 0.2647922773494922, 111.78275298528756, 1.792477062163132e+30,
      1.792477062163132e+18},
     {1.2143708993166684e+29, 1.7873921052535005e+30, 5.879212232399836e+16},
     1e-10},
    // A cone of 1e-14 degrees through a known point, its section a circle smaller than a rounding
    // of the case straddling the geoid: once none.
    {"a cone of 1e-14 degrees across the geoid",
     {-12.15885317876052, 7.141369158437945, 1.3464090242682356, -12.126103497512952,
      7.235030719110574, 1.3290381490900531, 1.177725336490082, 0.0812595631192986,
      0.17894201209164617, -0.9804981589530161, 1e-14, 14.175732882033916, 2.129403774846436},
     {-12.061825135623868, 7.355035004052908, 0.1756444519479306},
     1e-12},
    // Rays from the centre of a sphere of radius 0.5 through (2, 0, 0) on the geoid of ag = 2,
    // bg = 1: cones narrower than a rounding, whose φ rounds to 0 or not, about u or about −u.
    {"a cone of 5e-324 degrees",
     {1.5, 0, 0, 1.5, 0, 0, 0.5, 3, 0, 0, 5e-324, 2, 1},
     {2, 0, 0},
     1e-15},
    {"a cone of 1e-320 degrees",
     {1.5, 0, 0, 1.5, 0, 0, 0.5, 3, 0, 0, 1e-320, 2, 1},
     {2, 0, 0},
     1e-15},
    {"a cone of 179.9999999999999 degrees",
     {2.5, 0, 0, 2.5, 0, 0, 0.5, 3, 0, 0, 179.9999999999999, 2, 1},
     {2, 0, 0},
     1e-15},
    {"a cone of -180.0000000000001 degrees",
     {2.5, 0, 0, 2.5, 0, 0, 0.5, 3, 0, 0, -180.0000000000001, 2, 1},
     {2, 0, 0},
     1e-15},
    // A needle (a − c = 4e-11) whose tip by F1 a backward cone of 0.04 degrees about its axis
    // cuts 1e-5 from F1 in a circle 4e-14 of the case across, about a centre on the axis, where
    // the needle's equation measures the distance to its tip: a point of the circle is reported,
    // near F1 (the fuzzer's case, once refused as a span).
    {"a needle's tip about its axis, a cone narrower than a rounding",
     {-44367.550036205699, 0, -76351.553437444294, 1801.2929825845131, 0.0026790184361523096,
      -76351.553437444294, 23084.421509395146, -1, -5.0165576126683323e-20, 0, 179.96245385823761,
      159017.98119868062, 79508.990599340308},
     {-44367.550036205699, 0, -76351.553437444294},
     1e-10},
    // The cone's edge at the horizon of a sphere, touching it at a known point: within every
    // bound of the pencil, whose line there misses the unit circle by a rounding of Δ (a part
    // 1e-15 of ν), which once showed none; the touch is reported where it is, to about the square
    // root of a rounding.
    {"a touch at the horizon the pencil's rounding took for none",
     {4536.6646348759859, 8851.7595818541413, 16147.975353645252, -3034.441133175364,
      6532.3882087874563, 21480.015266517996, 9546.2964415363531, -0.0026956640765234447,
      -0.014460319554548646, -0.021397996245191706, 62.760260400927478, 18059.883158861878,
      18059.883158861878},
     {8546.0837866825368, 4789.1732301759548, 15171.9363099807},
     1e-6},
    // Spheres smaller than a rounding of their centre (a below 1e-15 of |F1|), the centre on the
    // geoid: every point of them lies on it within the contract.
    // Its point rounds to its centre in every coordinate, where the spheroid's first order has no
    // gradient: the distance from the centre plus b bounds it.
    {"a sphere of 1e-18 of its centre, its point its centre as rounded",
     {480000, 640000, 600000, 480000, 640000, 600000, 1e-12, 1, 1, 0, 60, 1e6, 1e6},
     {480000, 640000, 600000},
     1e-15},
    {"a sphere of 1e-16 of its centre on the geoid",
     {6e5, 8e5, 0, 6e5, 8e5, 0, 1e-10, 1, 1, 0, 60, 1e6, 1e6},
     {6e5, 8e5, 0},
     1e-15},
    {"a sphere of 1e-18 of its centre on a flattened geoid",
     {0.6, 0.8, 0, 0.6, 0.8, 0, 1e-18, 1, 1, 0.2, 60, 1, 0.5},
     {0.6, 0.8, 0},
     1e-15},
    {"a sphere of 1e-15 of its centre on the geoid, fi = 90",
     {0, 0, 7, 0, 0, 7, 7e-15, 1, 0, 0, 90, 5, 7},
     {0, 0, 7},
     1e-14},
};

TEST(CrossingCases, TheCrossingsThatCantBeToldApartAreReportedWhereTheyAre) {
    for (const PointRow& row : kPointRows) {
        CrossingVerdict v;
        CheckCrossings(row.values, v);
        EXPECT_EQ(v.problem, "") << row.name;
        ASSERT_EQ(v.program.status, CaseStatus::Computed)
            << row.name << ": " << RefusalName(v.program.refusal);
        double nearest = INFINITY;
        for (int k = 0; k < v.program.points.count; ++k) {
            const ReportedPoint& X = v.program.points.points[k];
            nearest = std::fmin(
                nearest, std::hypot(X.x - row.near[0], X.y - row.near[1], X.z - row.near[2]));
        }
        std::printf("%-50s %d points, the nearest %.3g L from the known point\n", row.name,
                    v.program.points.count, nearest / v.section.scale);
        EXPECT_LE(nearest, row.tolerance * v.section.scale) << row.name;
    }
}

// The bounds within which the pencil's count is trusted (case/Case.h), each held by a case just
// outside it and inside every other one, where the pencil alone places a good crossing more than
// 2^-44 of the case's size from the oracle's, or misses it: the case is not left to the pencil
// alone. The margin is the case's measure over the bound's. A case inside every bound, whose
// pencil errs far less, is.
struct BoundRow {
    const char* name;
    double values[13];
    bool standsAlone;
};

const BoundRow kBoundRows[] = {
    {"inside every bound: the worked example", {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5}, true},
    {"the shape ratio: bg/ag = 4.5, margin 0.89, the pencil off by 2^-42.5",
     {0.068636801421528892, -1.3749800417893463, -0.42046600482288543, 1.5688138377531557,
      -0.51319023089380444, -0.63622345456732365, 1.7434919258833237, 7.5984870020172472,
      1.3847070698004522, -0.98117867343315013, 94.467209216346916, 0.22222222222222221, 1},
     false},
    {"the geoid's part of the case: margin 0.85, the pencil off by 2^-41.8",
     {924060.21528006438, 151778354.32491663, -56825716.555531368, 924237.42496961704,
      151778171.92582923, -56825515.597398795, 162062389.38091305, 0.33254651062598783,
      0.36562334334526497, 0.92100412287128575, 91.212445562682518, 134945.8781544138,
      134945.8781544138},
     false},
    {"half the focal distance's part of the foci: margin 0.995, the pencil off by 2^-41.6",
     {0.49913590776213668, 0.13866869823780503, -0.29261148054156155, 0.49913509377908849,
      0.13866908140600614, -0.29261216362757675, 1.4119981283530847, -0.00090035345118014479,
      -0.00049441098354291793, -0.00093591344098852458, 108.84174905271323, 1, 1},
     false},
    {"the spheroid's thinness: b/a = 0.0035, margin 0.80, the pencil off by 2^-34.4",
     {-5546.5760940792261, -2245.4052376383324, -4156.7272679260814, -3203.2999154054182,
      -1177.5695039499078, -9716.6338190987608, 3063.6676214286181, -2.484911592898301,
      1.3387381854907179, 0.11744988481021505, 107.08699613410549, 8992.2480022125783,
      8992.2480022125783},
     false},
    {"the axis's sine: 0.0016 rad off the foci line, margin 0.67, the pencil off by 2^-43.5",
     {-0.17599285021424294, 0.439489820972085, -0.74645052570849657, -0.29826594702899456,
      0.43729751836508512, -0.82257757522165775, 0.24008588828795416, 0.12220685600419266,
      0.0020017901026146939, 0.07623858107890763, 71.12296431219707, 0.70435533763195279,
      0.70199376754416676},
     false},
    {"the minor semi-axis: a cone of 0.3 degrees, margin 0.999, the pencil off by 2^-41.5",
     {-5727.8803278086316, 2649.8430513709004, 3037.0718650801546, -5727.896282390484,
      2649.8201361210749, 3037.0731494537349, 13975.934424434241, -0.47182637787064791,
      0.27171315458719497, 0.1229777460254264, -3600.3000000000002, 20838.078390214196,
      20838.078390214196},
     false},
    {"the section's curvature: a spheroid of 0.03 of the geoid, b/a = 0.0055, margin 0.69, the "
     "pencil off by 2^-41.9",
     {0.85530385738798087, -0.0054215809939288694, 0.5184533004741857, 0.82597425606875619,
      0.039557095116282838, 0.49168420856153389, 0.029999999999999985, 15.347778785031752,
      -21.906884170913877, 19.524885339274519, 165.74616938361086, 1, 1},
     false},
};

// The farthest the pencil alone places a good crossing of the oracle's, / L (∞ for one it misses).
double PencilError(const double* values, const OracleSection& s) {
    RunInputsRecord inputs;
    BindValues(values, inputs);
    SectionEllipse E;
    ComputeSection(inputs.F1, inputs.F2, inputs.a, inputs.u, inputs.fi, E);
    ResultPoints R;
    IntersectWithGeoid(E, inputs.ag, inputs.bg, R);
    double worst = 0;
    for (int i = 0; i < s.count; ++i) {
        if (!s.crossing[i].good)
            continue;
        double nearest = INFINITY;
        for (const ResultLine& line : R.line)
            for (const Vec4& P : line.point)
                if (R.linesFound && line.valid)
                    nearest = std::fmin(nearest, std::hypot(P.x - s.crossing[i].point[0],
                                                            P.y - s.crossing[i].point[1],
                                                            P.z - s.crossing[i].point[2]));
        worst = std::fmax(worst, nearest / s.scale);
    }
    return worst;
}

TEST(CrossingCases, ThePencilStandsAloneOnlyWithinItsBounds) {
    for (const BoundRow& row : kBoundRows) {
        CrossingVerdict v;
        CheckCrossings(row.values, v);
        EXPECT_EQ(v.problem, "") << row.name;
        ASSERT_GT(v.good, 0) << row.name;
        const double error = PencilError(row.values, v.section);
        std::printf("%-90s the pencil off by 2^%.1f\n", row.name, std::log2(error));
        RunInputsRecord inputs;
        BindValues(row.values, inputs);
        EXPECT_EQ(PencilStandsAlone(inputs), row.standsAlone) << row.name;
        if (row.standsAlone)
            EXPECT_LT(error, 0x1p-50) << row.name;
        else
            EXPECT_GT(error, 0x1p-44) << row.name;
    }
}

// The worked example at a scale, and the digits of its control data: each of PF1, PF2 and the sum
// within 2 units in the last place of the reported point's own exact values, the angle within
// 1e-13 degrees of its exact one and printed as 60 to the 15 digits of the results screen.
struct ScaleRow {
    double scale;
};
const ScaleRow kScaleRows[] = {{1}, {1e-160}, {1e-150}, {1e-100}, {1e100}, {1e150}, {1e154}};

constexpr double kControlUlps = 2 * 0x1p-52;
constexpr double kAngleTolerance = 1e-13;
constexpr double kPrintedAngleTolerance = 5e-14;  // 6.00000000000000E+0001 to 15 digits

TEST(CrossingCases, TheWorkedExamplesControlDataAtEveryScale) {
    constexpr double kExample[13] = {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5};
    for (const ScaleRow& row : kScaleRows) {
        double values[13];
        std::copy(std::begin(kExample), std::end(kExample), values);
        for (int i : {0, 1, 2, 3, 4, 5, 6, 11, 12})
            values[i] *= row.scale;
        CrossingVerdict v;
        CheckCrossings(values, v);
        EXPECT_EQ(v.problem, "") << "scale " << row.scale;
        ASSERT_EQ(v.program.status, CaseStatus::Computed) << "scale " << row.scale;
        EXPECT_EQ(v.program.points.count, 2) << "scale " << row.scale;
        for (int k = 0; k < v.program.points.count; ++k) {
            const ReportedPoint& X = v.program.points.points[k];
            const ExactControlValues exact = ExactControlOf(values, X.x, X.y, X.z);
            std::printf("scale %-7g P(%d,%d): PF1 %.17g, PF2 %.17g, sum %.17g, angle %.17g\n",
                        row.scale, X.i, X.j, X.PF1, X.PF2, X.sum, X.angle);
            EXPECT_NEAR(X.PF1, exact.PF1, kControlUlps * exact.PF1) << "scale " << row.scale;
            EXPECT_NEAR(X.PF2, exact.PF2, kControlUlps * exact.PF2) << "scale " << row.scale;
            EXPECT_NEAR(X.sum, exact.sum, kControlUlps * exact.sum) << "scale " << row.scale;
            EXPECT_NEAR(X.angle, exact.angle, kAngleTolerance) << "scale " << row.scale;
            EXPECT_NEAR(X.angle, 60, kPrintedAngleTolerance) << "scale " << row.scale;
        }
    }
}

}  // namespace

}  // namespace prunik::geometry
