// libFuzzer entry: arbitrary bytes as the batch's input, read in chunks, computed and written as
// CSV in memory; any output that differs from the model of its lines aborts with a message, and
// libFuzzer keeps the input as a crash file.
//
// The coverage of the run on three jobs is left uncounted: which waits its threads make, and how
// often, is the scheduler's choice, not the input's, so that counting it would make the inputs
// libFuzzer keeps, and so every input after them, differ from run to run with the same seed (and
// fill the corpus with inputs new only by their timing). That run is still checked against the run
// on one job, whose coverage counts.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/BatchCheck.h"
#include "tests/fuzz/CoverageCounters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = prunik::fuzz::CheckBatchLines(
        data, size, {prunik::fuzz::SaveCoverageCounters, prunik::fuzz::RestoreCoverageCounters});
    if (!problem.empty()) {
        std::fprintf(stderr, "batch output differs from the model of its input: %s\n",
                     problem.c_str());
        std::abort();
    }
    return 0;
}
