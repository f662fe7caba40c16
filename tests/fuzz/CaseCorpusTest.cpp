// The case fuzzer's checker in the normal build: every seed of its corpus replayed against the
// contract, and the worked example's variations where the contract was once found broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/CaseCheck.h"

namespace prunik::fuzz {

namespace {

TEST(CaseCorpus, EverySeedMeetsTheContract) {
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(PRUNIK_CASE_SEEDS))
        if (entry.is_regular_file())
            seeds.push_back(entry.path());
    // The worked example and its variations, and constructed cases of each mode.
    ASSERT_GE(seeds.size(), 10u);
    int cases = 0;
    for (const std::filesystem::path& seed : seeds) {
        std::ifstream stream(seed, std::ios::binary);
        ASSERT_TRUE(stream) << seed;
        const std::string bytes((std::istreambuf_iterator<char>(stream)),
                                std::istreambuf_iterator<char>());
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        double values[13];
        // Every seed makes a case: a seed that made none would replay nothing.
        EXPECT_TRUE(CaseFromBytes(data, bytes.size(), values)) << seed;
        cases += CaseFromBytes(data, bytes.size(), values);
        EXPECT_EQ(CheckCaseContract(data, bytes.size()), "") << seed;
    }
    EXPECT_EQ(cases, int(seeds.size()));
}

TEST(CaseCorpus, KeptCrashFilesMeetTheContract) {
    // tools/test asks for every fuzzer's crash files in crashes/; whatever their fuzzer, any
    // bytes make a case or none, so all are replayed here too.
    ASSERT_TRUE(std::filesystem::is_directory(PRUNIK_FUZZ_CRASHES)) << PRUNIK_FUZZ_CRASHES;
    for (const auto& entry : std::filesystem::directory_iterator(PRUNIK_FUZZ_CRASHES)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README.md")
            continue;
        std::ifstream stream(entry.path(), std::ios::binary);
        ASSERT_TRUE(stream) << entry.path();
        const std::string bytes((std::istreambuf_iterator<char>(stream)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(
            CheckCaseContract(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            "")
            << entry.path();
    }
}

// The worked example with one value changed.
struct Variation {
    int variable;  // 1 to 13
    double value;
};

TEST(CaseCorpus, TheWorkedExamplesVariationsMeetTheContract) {
    constexpr double kExample[13] = {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5};
    const Variation variations[] = {
        // Flattened geoids, down to the disc of bg = 1e-15 that the ellipse still crosses.
        {13, 1e-2},
        {13, 1e-3},
        {13, 1e-6},
        {13, 1e-8},
        {13, 1e-10},
        {13, 1e-15},
        // Elongated ones.
        {12, 1e-2},
        {12, 1e-3},
        {12, 1e-6},
        {12, 1e-10},
        // F2 = F1 + (0, D, 0) close to where the focal distance's square leaves the range.
        {5, 1e-150},
        {5, 1e-158},
        {5, 1e-161},
        {5, 1e-162},
        {5, 0},
        // The same cone by another name of its angle.
        {11, 300},
        {11, -60},
        {11, 420},
    };
    for (const Variation& v : variations) {
        double values[13];
        std::copy(std::begin(kExample), std::end(kExample), values);
        values[v.variable - 1] = v.value;
        EXPECT_EQ(CheckCaseContract(values), "") << "variable " << v.variable << " = " << v.value;
    }
}

}  // namespace

}  // namespace prunik::fuzz
