// libFuzzer entry: arbitrary bytes made into the 13 inputs of one case (CaseCheck.h), computed by
// the whole case computation; a reported point of a computed case off the contract, a good
// crossing of the crossing oracle not reported, a refusal whose cause the case does not have, or
// a symmetry that changes the count aborts with a message, and libFuzzer keeps the input as a
// crash file.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/CaseCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = prunik::fuzz::CheckCaseCrossings(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "the case breaks the contract: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
