// One case from its thirteen values to a refusal or the points and their control data: the
// checks of the inputs, the section of the cone and the spheroid, its intersection with the geoid
// and the fallback, the one computation behind the interactive run and the batch. Inputs that a
// stage can't compute with are refused before anything divides, with a message naming what to
// change. No I/O.
#pragma once

#include "case/Refusal.h"
#include "geometry/ControlData.h"
#include "geometry/Intersection.h"
#include "geometry/Section.h"
#include "geometry/VectorMath.h"

namespace prunik::cases {

// A case's inputs, bound from the thirteen values by number.
struct RunInputsRecord {
    geometry::Vec4 F1;  // the focus F1, the cone's apex (w = 1): variables 1 to 3
    geometry::Vec4 F2;  // the focus F2 (w = 1): variables 4 to 6
    double a;           // the spheroid's major semi-axis: variable 7
    geometry::Vec4
        u;      // the cone's axis (w = 0): variables 8 to 10; a unit vector after the section
    double fi;  // the angle between the cone's generatrices and its axis, degrees: variable 11
    double ag;  // the geoid's semi-axis in x and y: variable 12
    double bg;  // the geoid's semi-axis in z: variable 13
};

// A case's inputs from the thirteen values of variables 1 to 13 (case/Variables.h), at
// values[0] to values[12].
void BindValues(const double* values, RunInputsRecord& inputs);

// How one case came out.
enum class CaseStatus {
    Computed,       // points (if any) and their control data are set
    InputsRefused,  // the inputs break a need: nothing was computed
    OutOfRange,     // a reported point or control value is not a finite number
};

// Where the pencil of conics is trusted to have found every crossing at a good angle (sine above
// 1e-3), with no second opinion: its section errs by less than about 2^-42·L there, and two such
// crossings dip through the geoid by at least (1e-3)²·L/(2·kPencilSectionCurvature) ≈ 2^-40·L
// between them, so none is lost or made. Outside any of these bounds the fallback is asked too,
// and the pencil's points stand only where it finds the same. Each bound holds one of the pencil's
// roundings to about 2^-44·L (just outside it the pencil errs by more):
// the geoid's semi-axes differ by at most this factor, so that its conic keeps both axes' terms;
inline constexpr double kPencilShapeRatio = 4;
// its smaller semi-axis is at least this part of L: the conic's entries, (L/ag)², keep the −1 of
// the geoid's equation, and a rounding of them moves a point by 2^-54·L²/ag;
inline constexpr double kPencilGeoidPart = 0x1p-10;
// half the focal distance is at least this part of max(|F1|, |F2|): the focal axis, formed as
// F1/c − S/c, is a unit vector to within a rounding of |F1|/c;
inline constexpr double kPencilFociPart = 0x1p-20;
// b²/a² is at least this: a rounding of the centre S moves the focus the section takes, and the
// waist of the spheroid with it, by a rounding of |S| times a/b;
inline constexpr double kPencilSpheroidThinness = 0x1p-16;
// sin²α, α between u and the foci line, is at least this: sin α = √(1 − cos²α) turns the
// cone's axis by a rounding over sin α;
inline constexpr double kPencilAxisSine2 = 0x1p-18;
// the minor semi-axis t is at least this part of a²/L: t² = (1 − m1²/a²)·b² − m2² errs by a few
// roundings of a², so t by 2^-52·a²/t;
inline constexpr double kPencilMinorAxisPart = 0x1p-7;
// and L·|V1|/t², L times the section's greatest curvature, is at most this.
inline constexpr double kPencilSectionCurvature = 0x1p19;
// A line of the pencil's pair that misses the unit circle by less than this part of ν in Δ = ν −
// ℓ0², while the ellipse's point nearest it lies within kPencilTouch·L of the geoid (|g|/|∇g|),
// is a touch that the rounding of Δ took for none: it is shown as the pencil shows one where Δ
// rounds to 0, that point twice, as the fallback would show it.
inline constexpr double kPencilTangentLine = 0x1p-30;
inline constexpr double kPencilTouch = 0x1p-43;
// Two methods find the same point when they place it within this fraction of the case's size:
// far above both methods' rounding, far below any distance between two crossings at a good angle.
inline constexpr double kSamePointTolerance = 1e-9;
// For a cone of a whole number of quarter turns the two methods hold different cones: the fallback
// the exact plane or ray, the pencil the cone of its rounded cosine (cos 90° = 6e-17, a tilt δ of
// about 2^-54). On a geoid whose smaller semi-axis lies below kQuarterTurnThinGeoid·L that tilt
// can move a crossing far: on the rim of a disc whose mid-plane the section holds, by
// ag·(δ·r/bg)²/2 along it, 1e-9·L on the thinnest disc. There the two methods' points are the
// same only within kQuarterTurnSamePointTolerance·L, a few of the pencil's roundings, and further
// apart the fallback's stand. Elsewhere the tilt moves no crossing by more than 2^-49 of the
// geoid's size, and the pencil's points stand as for any cone.
inline constexpr double kQuarterTurnThinGeoid = 0x1p-30;
inline constexpr double kQuarterTurnSamePointTolerance = 0x1p-40;
// A geoid semi-axis below 2^-kSmallestSemiAxisExponent of the case's size is refused as too small.
inline constexpr int kSmallestSemiAxisExponent = 900;
// A geoid whose smaller semi-axis lies below 2^-kThinnestGeoidExponent (about 9.1e-13) of its
// larger one is refused: a disc or a needle thinner than the shapes computed (bg/ag from 1e-12 to
// 1e12), whose crossings lie closer together than the doubles place the ellipse, or whose faces a
// tilt of a rounding of the cone's angle moves across the section.
inline constexpr int kThinnestGeoidExponent = 40;
// A spheroid whose minor semi-axis b lies below 2^-kThinnestSpheroidExponent of the case's size is
// refused as spanning more than the doubles hold: its focal radii, as small as b²/(2a), would fall
// below the normal doubles once the case is scaled to its size.
inline constexpr int kThinnestSpheroidExponent = 500;

// Whether the pencil's result stands for the case with no second opinion: its needs are met, its
// points and control values meet the contract, and the case lies within every bound above.
bool PencilStandsAlone(const RunInputsRecord& inputs);

// One case from the inputs to the points and their control data.
struct CaseResult {
    CaseStatus status;
    Cause refusal;                     // the cause of a refusal; None when computed
    geometry::SectionEllipse section;  // set unless the inputs were refused
    geometry::ResultPoints points;     // likewise
    geometry::ControlData control;     // likewise, in the points' layout
};

// The one path from a case's inputs to what the results screen and the batch
// show, so that the two cannot differ: the run's refusals, the section, the
// intersection and the control data. Replaces inputs.u by its unit vector
// when the case is computed.
//
// Contract: every reported point lies within kContractTolerance (1e-12) of the case's size
// L = max(|F1|, |F2|, a, ag, bg) from each of the three surfaces (geometry/Contract.h says how the
// distances are measured), at any shape of geoid, any distance of the foci and any scale; a case
// that can't be held to it is refused with a message that names the cause, as the values
// themselves show it. Every crossing at which the ellipse meets the geoid at a sine above 1e-3,
// more than 1e-9·L from the others, is reported. The pencil of conics computes first; its result
// stands where its points meet the contract and either the case lies within the bounds above or
// the fallback (geometry/Fallback.h) finds the same points. Otherwise the fallback's points are
// reported, with the pencil's labels where they match one to one. A touch is reported standing
// twice; a cone narrower than a rounding is the ray it is; only an ellipse lying on the geoid all
// the way round is refused as clinging to it. u counts by its direction alone: scaled by any power
// of two, it gives the same answer to the bit. Coincident foci make the sphere of radius a about
// F1; u along the foci line, a circle about it.
void ComputeCase(RunInputsRecord& inputs, CaseResult& result);

}  // namespace prunik::cases
