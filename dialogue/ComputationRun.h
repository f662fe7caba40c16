// The computation run of the main menu's choice 2: checks the variable table,
// computes its case (case/Case.h), shows the results and ends the program.
#pragma once

#include <string_view>

#include "case/Case.h"

namespace prunik::dialogue {

// The run's own copy of the inputs, bound from the variable table by number.
extern cases::RunInputsRecord RunInputs;

// The text after the label of a variable without a value.
inline constexpr std::string_view kUnassignedMessage = "nema prirazenu hodnotu.";

// Writes, at the cursor, the label of the first variable without a value and
// "nema prirazenu hodnotu."; writes nothing when all have one. True when all
// thirteen have one.
bool CheckCompleteness();

// Fills RunInputs from the variable table.
void BindInputs();

// The whole run. Returns to the main menu only when it computed nothing: with
// an incomplete table or inputs it refuses, after showing why and waiting for
// one entry. Otherwise it ends the program after the closing read.
void RunComputation();

}  // namespace prunik::dialogue
