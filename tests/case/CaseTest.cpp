// The variables' table as the dialog, the batch and the help show it, and the binding of the
// thirteen values by their numbers.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "case/Case.h"
#include "case/Variables.h"

namespace prunik::cases {

using namespace prunik::cases;

namespace {

TEST(VariablesTest, LabelsAndNamesAreTheScreensAndTheBatchs) {
    const char* const labels[kVariableCount] = {
        " 1. F1[1]", " 2. F1[2]", " 3. F1[3]", " 4. F2[1]", " 5. F2[2]", " 6. F2[3]", " 7. a",
        " 8. u1",    " 9. u2",    "10. u3",    "11. fi",    "12. ag",    "13. bg"};
    std::string names;
    for (int k = 1; k <= kVariableCount; ++k) {
        EXPECT_EQ(Variable(k).number, k);
        EXPECT_EQ(std::string_view(Variable(k).label), labels[k - 1]) << "variable " << k;
        EXPECT_FALSE(Variable(k).meaning.empty()) << "variable " << k;
        EXPECT_FALSE(Variable(k).unit.empty()) << "variable " << k;
        (names += names.empty() ? "" : " ") += Variable(k).name;
    }
    EXPECT_EQ(names, "F1[1] F1[2] F1[3] F2[1] F2[2] F2[3] a u1 u2 u3 fi ag bg");
}

// Each value lands in its own variable's field: a binding off by one takes a neighbour.
TEST(BindValuesTest, BindsEachValueByItsNumber) {
    double values[kVariableCount + 2];
    for (int k = 0; k < kVariableCount + 2; ++k)
        values[k] = 100 + k;
    RunInputsRecord inputs{};
    BindValues(values + 1, inputs);
    const double given[] = {inputs.F1.w, inputs.F1.x, inputs.F1.y, inputs.F1.z,
                            inputs.F2.w, inputs.F2.x, inputs.F2.y, inputs.F2.z,
                            inputs.a,    inputs.u.w,  inputs.u.x,  inputs.u.y,
                            inputs.u.z,  inputs.fi,   inputs.ag,   inputs.bg};
    const double expected[] = {1,   101, 102, 103, 1,   104, 105, 106,
                               107, 0,   108, 109, 110, 111, 112, 113};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(given[i], expected[i]) << "field " << i;
}

}  // namespace

}  // namespace prunik::cases
