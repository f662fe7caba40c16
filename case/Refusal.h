// Why a case is refused: one enumeration of the causes, and one table of their texts, the
// program's own (shown on one line at the cursor, and in the batch's message field) and the
// English one that the library gives beside it. No I/O.
#pragma once

#include <string_view>

namespace prunik::cases {

// The causes of a refusal. None: the case was computed.
enum class Cause {
    None,
    SemiAxisTooShort,  // a is not more than half the focal distance
    ZeroAxis,          // u = 0
    DegenerateAngle,   // fi (nearly) a multiple of 180: the cone is a ray
    ZeroSemiAxis,      // ag or bg zero, or too small beside the case's size
    OutOfRange,        // a point or a control value beyond the double range
    Span,              // the values span more than a double can hold to the contract
    Clinging,          // the ellipse runs along the geoid: its crossings can't be separated
};

// The program's texts of the refusals.
inline constexpr std::string_view kSemiAxisTooShortMessage =
    "Poloosa a neni vetsi nez pul vzdalenosti ohnisek: zmente a (7) nebo F1, F2.";
inline constexpr std::string_view kZeroAxisMessage =
    "Vektor osy u je nulovy: zadejte nenulove u1, u2, u3 (promenne 8 az 10).";
inline constexpr std::string_view kDegenerateAngleMessage =
    "Uhel fi dava zdegenerovany rez kuzele (napr. nasobek 180): zmente fi (11).";
inline constexpr std::string_view kZeroSemiAxisMessage =
    "Poloosa geoidu ag nebo bg je nulova nebo prilis mala: zmente ag, bg (12, 13).";
inline constexpr std::string_view kOutOfRangeMessage =
    "Vysledky presahuji rozsah cisel: zmente meritko vstupnich hodnot.";
inline constexpr std::string_view kSpanMessage =
    "Hodnoty se lisi o vice radu, nez pojme cislo: zmente jejich meritko ci pomer.";
inline constexpr std::string_view kClingingMessage =
    "Elipsa rezu temer lezi na geoidu, body nelze oddelit: zmente fi (11), ag, bg.";

// Each cause with its two texts, in the enumeration's order.
struct CauseTexts {
    Cause cause;
    std::string_view message;  // the program's own
    std::string_view english;
};
inline constexpr CauseTexts kCauseTexts[] = {
    {Cause::None, "", ""},
    {Cause::SemiAxisTooShort, kSemiAxisTooShortMessage,
     "The semi-axis a is not more than half the distance between the foci: change a (7) or F1, "
     "F2."},
    {Cause::ZeroAxis, kZeroAxisMessage,
     "The axis vector u is zero: enter a non-zero u1, u2, u3 (variables 8 to 10)."},
    {Cause::DegenerateAngle, kDegenerateAngleMessage,
     "The angle fi gives a degenerate section of the cone (e.g. a multiple of 180): change fi "
     "(11)."},
    {Cause::ZeroSemiAxis, kZeroSemiAxisMessage,
     "The geoid's semi-axis ag or bg is zero or too small: change ag, bg (12, 13)."},
    {Cause::OutOfRange, kOutOfRangeMessage,
     "The results go beyond the range of the numbers: change the scale of the input values."},
    {Cause::Span, kSpanMessage,
     "The values differ by more orders of magnitude than a number holds: change their scale or "
     "ratio."},
    {Cause::Clinging, kClingingMessage,
     "The section's ellipse lies almost on the geoid, the points can't be told apart: change fi "
     "(11), ag, bg."},
};

constexpr const CauseTexts& TextsOf(Cause cause) {
    return kCauseTexts[static_cast<int>(cause)];
}
// The program's text of a refusal; empty for None.
constexpr std::string_view CauseMessage(Cause cause) {
    return TextsOf(cause).message;
}
// Its English text; empty for None.
constexpr std::string_view CauseEnglish(Cause cause) {
    return TextsOf(cause).english;
}

// The table holds every cause at its own place, and each of the program's texts fits one row
// from column 1 without reaching column 80, where the console would move the cursor on.
constexpr bool CauseTableIsInOrder() {
    int index = 0;
    for (const CauseTexts& row : kCauseTexts) {
        if (static_cast<int>(row.cause) != index++ || row.message.size() >= 80)
            return false;
    }
    return index == static_cast<int>(Cause::Clinging) + 1;
}
static_assert(CauseTableIsInOrder());

}  // namespace prunik::cases
