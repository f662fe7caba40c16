// libFuzzer entry: arbitrary bytes typed at the test console and read back as
// whole and real numbers; any read that differs from the oracle aborts with a
// message, and libFuzzer keeps the input as a crash file.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/ReaderCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = prunik::fuzz::CheckNumberReaders(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "number readers differ from the oracle: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
