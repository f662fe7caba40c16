// The oracles' numbers keep their digits in themselves (InlineMpfr.h): their arithmetic takes
// nothing from the heap, so a fuzzer that runs them over millions of cases holds no memory for it.
// Counted through GMP's memory functions, which MPFR allocates by.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cstddef>

#include "tests/geometry/ContractOracle.h"
#include "tests/geometry/CrossingOracle.h"

namespace prunik::geometry {

namespace {

// GMP's allocation functions, counted, while a Counting lives.
struct Counts {
    long allocations = 0;
    long frees = 0;
    long peakLive = 0;  // the most blocks held at once
};
Counts gCounts;
void* (*gAllocate)(std::size_t);
void* (*gReallocate)(void*, std::size_t, std::size_t);
void (*gFree)(void*, std::size_t);

void* CountedAllocate(std::size_t size) {
    ++gCounts.allocations;
    gCounts.peakLive = std::max(gCounts.peakLive, gCounts.allocations - gCounts.frees);
    return gAllocate(size);
}
// A block for a block: the count stays.
void* CountedReallocate(void* block, std::size_t old, std::size_t size) {
    return gReallocate(block, old, size);
}
void CountedFree(void* block, std::size_t size) {
    ++gCounts.frees;
    gFree(block, size);
}

class Counting {
public:
    Counting() {
        mp_get_memory_functions(&gAllocate, &gReallocate, &gFree);
        gCounts = Counts{};
        mp_set_memory_functions(CountedAllocate, CountedReallocate, CountedFree);
    }
    ~Counting() { mp_set_memory_functions(gAllocate, gReallocate, gFree); }
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;
};

struct MemoryRow {
    const char* name;
    double values[13];  // F1, F2, a, u, fi, ag, bg
};

const MemoryRow kRows[] = {
    {"the worked example", {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5}},
    {"a sphere crossed by a plane", {0.5, 0, 0, 0.5, 0, 0, 1, 0, 0, 1, 90, 1, 1}},
    {"a needle", {0, 0, 1, 0, 0, -1, 1.0000000000000002, 1, 0, 1e-3, 45, 1, 1}},
    // Working precisions past the exact stage's 2200 bits: some 2900 and 4200.
    {"a disc 1e-200 of its size thick", {0, 0, 0, 2, 0, 0, 2, 0, 0, -1, 90, 2.1, 2.1e-200}},
    {"a disc 1e-300 of its size thick", {0, 0, 0, 2, 0, 0, 2, 0, 0, -1, 90, 2.1, 2.1e-300}},
    {"a ray", {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 180, 6, 5}},
};

// MPFR's trigonometric functions and its constants take scratch from the heap, a few blocks at a
// time (mpfr_sin_cos in the contract oracle's frame, mpfr_sinu and mpfr_cosu in FindCrossings),
// and give it back before they return; nothing else in the oracles may. With a heap block for each
// number, every number alive would hold one: the contract oracle's some forty registers, the
// crossing oracle's curve alone 31.
constexpr long kScratchBlocks = 16;

TEST(OracleMemory, ContractOracleHoldsNoBlock) {
    for (const MemoryRow& row : kRows) {
        SCOPED_TRACE(row.name);
        ContractOracle(row.values).Measure(row.values[0], row.values[1], row.values[2] + 1);
        Counting counting;
        {
            ContractOracle oracle(row.values);
            EXPECT_EQ(gCounts.allocations - gCounts.frees, 0) << "while the oracle lives";
            oracle.Measure(row.values[0], row.values[1], row.values[2] + 1);
            EXPECT_EQ(gCounts.allocations - gCounts.frees, 0) << "after Measure";
        }
        EXPECT_LE(gCounts.peakLive, kScratchBlocks);
    }
}

TEST(OracleMemory, CrossingOracleHoldsOnlyMpfrsScratch) {
    for (const MemoryRow& row : kRows) {
        SCOPED_TRACE(row.name);
        OracleSection section;
        FindCrossings(row.values, section);  // MPFR's constant caches filled beforehand
        Counting counting;
        FindCrossings(row.values, section);
        EXPECT_LE(gCounts.peakLive, kScratchBlocks);
        EXPECT_EQ(gCounts.frees, gCounts.allocations) << "blocks kept past the case";
    }
}

}  // namespace

}  // namespace prunik::geometry
