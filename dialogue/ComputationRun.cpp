#include "dialogue/ComputationRun.h"

#include <string>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "dialogue/DialogueOperations.h"
#include "dialogue/InputDialog.h"
#include "dialogue/NumberReading.h"
#include "dialogue/ResultsScreen.h"

namespace prunik::dialogue {

using namespace cases;
using namespace console;

RunInputsRecord RunInputs{};

namespace {

// Leaves the message on the screen until the user answers it with any entry.
void WaitForOneEntry() {
    (void)ReadWholeNumber();
}

}  // namespace

bool CheckCompleteness() {
    for (int k = 1; k <= kVariableCount; ++k) {
        if (VariableTable.assigned[k])
            continue;
        // Only the first variable without a value is named.
        WriteText(std::string(VariableTable.label[k]) + std::string(kUnassignedMessage));
        return false;
    }
    return true;
}

void BindInputs() {
    BindValues(VariableTable.value + 1, RunInputs);
}

void RunComputation() {
    // An incomplete table is not computed with: its message stays on the
    // screen, and the values entered so far are kept for the next visit.
    if (!CheckCompleteness()) {
        WaitForOneEntry();
        return;
    }
    BindInputs();
    // The computation writes nothing, so it may come before the clearing.
    CaseResult result;
    ComputeCase(RunInputs, result);
    if (result.status != CaseStatus::Computed) {
        WriteText(CauseMessage(result.refusal));
        WaitForOneEntry();
        return;
    }
    ClearScreen();
    ShowResults(result.points, result.control);
    FinishProgram();
}

}  // namespace prunik::dialogue
