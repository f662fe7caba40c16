// libFuzzer's coverage counters (clang's inline 8-bit counters) saved and put back, so that a part
// of an input's run adds no coverage: the fuzzer steers by what is left. Linked into the fuzzers
// alone.
#pragma once

namespace prunik::fuzz {

void SaveCoverageCounters();
void RestoreCoverageCounters();

}  // namespace prunik::fuzz
