// The batch fuzzer's checker in the normal build: every seed of its corpus and every kept crash
// file replayed, and inputs that the seeds can't hold in a small file (lines at and beyond 64 KiB)
// made here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/BatchCheck.h"

namespace prunik::fuzz {

namespace {

std::string Check(const std::string& bytes) {
    return CheckBatchLines(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(BatchCorpus, EverySeedGetsOneStatusALine) {
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(PRUNIK_BATCH_SEEDS))
        if (entry.is_regular_file())
            seeds.push_back(entry.path());
    // One seed for each kind of line the batch tells apart.
    ASSERT_GE(seeds.size(), 10u);
    for (const std::filesystem::path& seed : seeds) {
        std::ifstream stream(seed, std::ios::binary);
        ASSERT_TRUE(stream) << seed;
        const std::string bytes((std::istreambuf_iterator<char>(stream)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(Check(bytes), "") << seed;
    }
}

TEST(BatchCorpus, KeptCrashFilesGetOneStatusALine) {
    // Inputs on which some fuzzer once found a fault: any bytes are a batch's input.
    ASSERT_TRUE(std::filesystem::is_directory(PRUNIK_FUZZ_CRASHES)) << PRUNIK_FUZZ_CRASHES;
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PRUNIK_FUZZ_CRASHES)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README.md")
            continue;
        std::ifstream stream(entry.path(), std::ios::binary);
        ASSERT_TRUE(stream) << entry.path();
        const std::string bytes((std::istreambuf_iterator<char>(stream)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(Check(bytes), "") << entry.path();
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

TEST(BatchCorpus, LongLinesAroundTheLimit) {
    const std::string example = "2 0 7 4 0 7 8 1 0 -1 60 6 5";
    const std::string cases[] = {
        // Padded with blanks to exactly 64 KiB, and one byte more.
        example + std::string(65536 - example.size(), ' ') + "\n" + example,
        example + std::string(65537 - example.size(), ' ') + "\r\n" + example,
        std::string(300000, '#') + "\n" + example + "\n",
        std::string(200000, '1'),
    };
    for (const std::string& bytes : cases)
        EXPECT_EQ(Check(bytes), "") << bytes.size() << " bytes";
}

}  // namespace

}  // namespace prunik::fuzz
