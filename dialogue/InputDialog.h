// The table of the thirteen input values and the input dialog that fills it.
// The user assigns the variables one at a time, in any order and as often as
// wanted; the table keeps them until the program ends.
#pragma once

#include <cstdint>
#include <string_view>

#include "case/Variables.h"

namespace prunik::dialogue {

// Places in the screen's two-column list: the thirteen variables and one empty.
inline constexpr int kLabelCount = 14;

// The thirteen input values, numbered 1 to 13 (index 0 is unused).
struct VariableTableRecord {
    // The values as last entered; 0.0 until then.
    double value[cases::kVariableCount + 1] = {};
    // Set when the value is entered; never cleared again.
    bool assigned[cases::kVariableCount + 1] = {};
    // The fixed display labels 1 to 14: the variables' own (case/Variables.h),
    // and label 14 empty.
    const char* label[kLabelCount + 1] = {"",
                                          cases::Variable(1).label,
                                          cases::Variable(2).label,
                                          cases::Variable(3).label,
                                          cases::Variable(4).label,
                                          cases::Variable(5).label,
                                          cases::Variable(6).label,
                                          cases::Variable(7).label,
                                          cases::Variable(8).label,
                                          cases::Variable(9).label,
                                          cases::Variable(10).label,
                                          cases::Variable(11).label,
                                          cases::Variable(12).label,
                                          cases::Variable(13).label,
                                          ""};
};

extern VariableTableRecord VariableTable;

// The message shown when a value entry is not a finite real number.
inline constexpr std::string_view kValueRejectedMessage =
    "Hodnota nebyla prijata: neni to konecne realne cislo. Promenna se nemeni.";
// Where it stands: a row of the screen that the dialog doesn't otherwise use.
// It ends before column 80, which the row clearing leaves alone.
inline constexpr std::int16_t kMessageColumn = 5;
inline constexpr std::int16_t kMessageRow = 20;
static_assert(kMessageColumn + kValueRejectedMessage.size() - 1 < 80);

// The input dialog: lists the variables and takes entries until the user ends
// it with 2, or the input ends; then control goes back to the main menu.
void RunInputDialog();

}  // namespace prunik::dialogue
