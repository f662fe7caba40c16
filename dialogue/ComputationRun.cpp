#include "dialogue/ComputationRun.h"

#include <cmath>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "dialogue/DialogueOperations.h"
#include "dialogue/InputDialog.h"
#include "dialogue/NumberReading.h"
#include "dialogue/ResultsScreen.h"
#include "geometry/Extended.h"
#include "geometry/Needs.h"

RunInputsRecord RunInputs{};
SectionEllipse RunSection{};
ResultPoints RunResults{};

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
    const double* value = VariableTable.value;
    RunInputs.F1 = Vec4{1.0, value[1], value[2], value[3]};
    RunInputs.F2 = Vec4{1.0, value[4], value[5], value[6]};
    RunInputs.a = value[7];
    RunInputs.u = Vec4{0.0, value[8], value[9], value[10]};
    RunInputs.fi = value[11];
    RunInputs.ag = value[12];
    RunInputs.bg = value[13];
}

std::string_view CheckRunInputs(const RunInputsRecord& inputs) {
    // The section squares the distance of the foci and a. Beyond the double
    // range those squares say nothing about the other needs, so they come first.
    Vec4 focalChord;
    Combine(inputs.F1, inputs.F2, 1.0, -1.0, focalChord);
    double focalDistance2 = 0;
    Dot3(focalChord, focalChord, focalDistance2);
    const double a2 = static_cast<double>(Extended(inputs.a) * inputs.a);
    if (!std::isfinite(focalDistance2) || !std::isfinite(a2))
        return kOutOfRangeMessage;

    switch (CheckSectionNeeds(inputs.F1, inputs.F2, inputs.a, inputs.u, inputs.fi)) {
        case SectionNeed::Met:
            break;
        case SectionNeed::FociCoincide:
            return kFociCoincideMessage;
        case SectionNeed::SemiAxisTooShort:
            return kSemiAxisTooShortMessage;
        case SectionNeed::ZeroAxis:
            return kZeroAxisMessage;
        case SectionNeed::AxisAlongFoci:
            return kAxisAlongFociMessage;
        case SectionNeed::DegenerateAngle:
            return kDegenerateAngleMessage;
    }
    if (CheckGeoidNeeds(inputs.ag, inputs.bg) != GeoidNeed::Met)
        return kZeroSemiAxisMessage;
    return {};
}

void RunComputation() {
    // An incomplete table is not computed with: its message stays on the
    // screen, and the values entered so far are kept for the next visit.
    if (!CheckCompleteness()) {
        WaitForOneEntry();
        return;
    }
    BindInputs();
    if (std::string_view refusal = CheckRunInputs(RunInputs); !refusal.empty()) {
        WriteText(refusal);
        WaitForOneEntry();
        return;
    }
    ClearScreen();
    ComputeSection(RunInputs.F1, RunInputs.F2, RunInputs.a, RunInputs.u, RunInputs.fi, RunSection);
    IntersectWithGeoid(RunSection, RunInputs.ag, RunInputs.bg, RunResults);
    // Inputs near the ends of the double range can carry a point or a control
    // value beyond it; the screen shows no such number.
    if (!ResultsAreFinite(RunResults, RunInputs.F1, RunInputs.F2, RunInputs.u, RunInputs.ag,
                          RunInputs.bg)) {
        WriteText(kOutOfRangeMessage);
        FinishProgram();
    }
    ShowResults(RunResults, RunInputs.F1, RunInputs.F2, RunInputs.u, RunInputs.ag, RunInputs.bg);
    FinishProgram();
}
