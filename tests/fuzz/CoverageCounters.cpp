// Compiled without coverage (tests/fuzz/CMakeLists.txt): in a file built with it, naming the
// bounds of the counters' section makes the compiler rename its own reference to them, and the
// counters go unregistered.
#include "tests/fuzz/CoverageCounters.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The bounds the linker gives the section that gathers the counters.
extern "C" std::uint8_t __start___sancov_cntrs[];
extern "C" std::uint8_t __stop___sancov_cntrs[];

namespace prunik::fuzz {

namespace {

std::vector<std::uint8_t> gSaved;

}  // namespace

void SaveCoverageCounters() {
    gSaved.assign(__start___sancov_cntrs, __stop___sancov_cntrs);
}

void RestoreCoverageCounters() {
    std::copy(gSaved.begin(), gSaved.end(), __start___sancov_cntrs);
}

}  // namespace prunik::fuzz
