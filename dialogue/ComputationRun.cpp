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

void BindValues(const double* values, RunInputsRecord& inputs) {
    // Variable k is values[k - 1].
    const double* value = values - 1;
    inputs.F1 = Vec4{1.0, value[1], value[2], value[3]};
    inputs.F2 = Vec4{1.0, value[4], value[5], value[6]};
    inputs.a = value[7];
    inputs.u = Vec4{0.0, value[8], value[9], value[10]};
    inputs.fi = value[11];
    inputs.ag = value[12];
    inputs.bg = value[13];
}

void BindInputs() {
    BindValues(VariableTable.value + 1, RunInputs);
}

namespace {

std::string_view SectionNeedMessage(SectionNeed need) {
    switch (need) {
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
    return {};
}

// The refusals that the inputs show before the section is formed.
std::string_view CheckInputsBeforeSection(const RunInputsRecord& inputs) {
    // The section squares the distance of the foci and a. Beyond the double
    // range those squares say nothing about the other needs, so they come first.
    Vec4 focalChord;
    Combine(inputs.F1, inputs.F2, 1.0, -1.0, focalChord);
    double focalDistance2 = 0;
    Dot3(focalChord, focalChord, focalDistance2);
    const double a2 = static_cast<double>(Extended(inputs.a) * inputs.a);
    if (!std::isfinite(focalDistance2) || !std::isfinite(a2))
        return kOutOfRangeMessage;
    return SectionNeedMessage(
        CheckSectionInputNeeds(inputs.F1, inputs.F2, inputs.a, inputs.u, inputs.fi));
}

// The rest, once the section has given its radicands.
std::string_view CheckInputsAfterSection(const RunInputsRecord& inputs, double sinAlpha2,
                                         double t2) {
    if (std::string_view refusal = SectionNeedMessage(CheckSectionRadicandNeeds(sinAlpha2, t2));
        !refusal.empty())
        return refusal;
    if (CheckGeoidNeeds(inputs.ag, inputs.bg) != GeoidNeed::Met)
        return kZeroSemiAxisMessage;
    return {};
}

}  // namespace

std::string_view CheckRunInputs(const RunInputsRecord& inputs) {
    if (std::string_view refusal = CheckInputsBeforeSection(inputs); !refusal.empty())
        return refusal;
    double sinAlpha2 = 0, t2 = 0;
    SectionRadicands(inputs.F1, inputs.F2, inputs.a, inputs.u, inputs.fi, sinAlpha2, t2);
    return CheckInputsAfterSection(inputs, sinAlpha2, t2);
}

void ComputeCase(RunInputsRecord& inputs, CaseResult& result) {
    result = CaseResult{};
    // The checks of CheckRunInputs, in its order, with the section formed once: the needs on its
    // radicands are decided on the run that also gives the section.
    result.refusal = CheckInputsBeforeSection(inputs);
    Vec4 unitAxis = inputs.u;
    if (result.refusal.empty()) {
        double sinAlpha2 = 0, t2 = 0;
        ComputeSectionAndRadicands(inputs.F1, inputs.F2, inputs.a, unitAxis, inputs.fi,
                                   result.section, sinAlpha2, t2);
        result.refusal = CheckInputsAfterSection(inputs, sinAlpha2, t2);
    }
    if (!result.refusal.empty()) {
        result.section = SectionEllipse{};
        result.status = CaseStatus::InputsRefused;
        return;
    }
    inputs.u = unitAxis;
    IntersectWithGeoid(result.section, inputs.ag, inputs.bg, result.points);
    ComputeControlData(result.points, inputs.F1, inputs.F2, inputs.u, inputs.ag, inputs.bg,
                       result.control);
    // Inputs near the ends of the double range can carry a point or a control
    // value beyond it; no such number is shown.
    if (!ControlDataAreFinite(result.points, result.control)) {
        result.status = CaseStatus::OutOfRange;
        result.refusal = kOutOfRangeMessage;
        return;
    }
    result.status = CaseStatus::Computed;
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
    if (result.status == CaseStatus::InputsRefused) {
        WriteText(result.refusal);
        WaitForOneEntry();
        return;
    }
    ClearScreen();
    if (result.status == CaseStatus::OutOfRange) {
        WriteText(result.refusal);
        FinishProgram();
    }
    ShowResults(result.points, result.control);
    FinishProgram();
}
