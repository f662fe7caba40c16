// The thirteen input variables of a case, in their order: the one table that the input dialog's
// labels, the batch's field names, the binding of a case's values and the program's help take.
#pragma once

#include <string_view>

namespace prunik::cases {

inline constexpr int kVariableCount = 13;

// One variable of the case.
struct VariableInfo {
    int number;                // 1 to 13, its place in the dialog, a batch line and the binding
    const char* label;         // as the input dialog lists it: the number, ". " and the name,
                               // the numbers of all of them ending in the same column
    std::string_view name;     // as a batch line's fields and the help name it
    std::string_view meaning;  // what it is
    std::string_view unit;     // what it is measured in
};

// Lengths are in one unit of the user's choice, the same for all of them.
inline constexpr VariableInfo kVariables[kVariableCount] = {
    {1, " 1. F1[1]", "F1[1]", "focus F1, the cone's apex: x", "length"},
    {2, " 2. F1[2]", "F1[2]", "focus F1, the cone's apex: y", "length"},
    {3, " 3. F1[3]", "F1[3]", "focus F1, the cone's apex: z", "length"},
    {4, " 4. F2[1]", "F2[1]", "focus F2: x", "length"},
    {5, " 5. F2[2]", "F2[2]", "focus F2: y", "length"},
    {6, " 6. F2[3]", "F2[3]", "focus F2: z", "length"},
    {7, " 7. a", "a", "the spheroid's major semi-axis", "length"},
    {8, " 8. u1", "u1", "the cone's axis: x", "any scale"},
    {9, " 9. u2", "u2", "the cone's axis: y", "any scale"},
    {10, "10. u3", "u3", "the cone's axis: z", "any scale"},
    {11, "11. fi", "fi", "the angle between the cone's generatrices and its axis", "degrees"},
    {12, "12. ag", "ag", "the geoid's semi-axis in x and y", "length"},
    {13, "13. bg", "bg", "the geoid's semi-axis in z", "length"},
};

namespace variables_detail {

// True when the row is numbered by its place and its label is its number, right-aligned in two
// columns, ". " and its name.
constexpr bool IsConsistent(const VariableInfo& v, int place) {
    if (v.number != place)
        return false;
    const std::string_view label = v.label;
    const char tens = v.number >= 10 ? static_cast<char>('0' + v.number / 10) : ' ';
    const char units = static_cast<char>('0' + v.number % 10);
    return label.size() == 4 + v.name.size() && label[0] == tens && label[1] == units &&
           label.substr(2, 2) == ". " && label.substr(4) == v.name;
}

constexpr bool TableIsConsistent() {
    for (int k = 0; k < kVariableCount; ++k)
        if (!IsConsistent(kVariables[k], k + 1))
            return false;
    return true;
}

}  // namespace variables_detail

static_assert(variables_detail::TableIsConsistent(),
              "each variable's label is its number, \". \" and its name");

// Variable k, 1 to 13.
constexpr const VariableInfo& Variable(int k) {
    return kVariables[k - 1];
}

}  // namespace prunik::cases
