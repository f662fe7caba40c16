// libFuzzer entry: arbitrary bytes as the batch's input, read in chunks, computed and written as
// CSV in memory; any output that differs from the model of its lines aborts with a message, and
// libFuzzer keeps the input as a crash file.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/BatchCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = prunik::fuzz::CheckBatchLines(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "batch output differs from the model of its input: %s\n",
                     problem.c_str());
        std::abort();
    }
    return 0;
}
