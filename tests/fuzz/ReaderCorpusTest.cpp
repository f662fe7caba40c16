// The fuzzer's checker in the normal build: every seed of the corpus, and every
// crash file kept from earlier runs, replayed against the oracle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/ReaderCheck.h"

namespace prunik::fuzz {

namespace {

using namespace std::string_literals;

// The inputs kept in a directory: every regular file but its README.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.is_regular_file() && entry.path().filename() != "README.md")
            files.push_back(entry.path());
    return files;
}

void Replay(const std::vector<std::filesystem::path>& files) {
    for (const std::filesystem::path& file : files) {
        std::ifstream stream(file, std::ios::binary);
        ASSERT_TRUE(stream) << file;
        const std::string bytes((std::istreambuf_iterator<char>(stream)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(
            CheckNumberReaders(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            "")
            << file;
    }
}

TEST(ReaderCorpus, TheSeedsAgreeWithTheOracle) {
    ASSERT_TRUE(std::filesystem::is_directory(PRUNIK_FUZZ_SEEDS)) << PRUNIK_FUZZ_SEEDS;
    const auto seeds = FilesIn(PRUNIK_FUZZ_SEEDS);
    // The examples of the readers' grammar, one per file.
    ASSERT_GE(seeds.size(), 17u);
    Replay(seeds);
}

TEST(ReaderCorpus, KeptCrashFilesAgreeWithTheOracle) {
    // Inputs on which the readers once disagreed with the oracle; the
    // directory, with its README, holds none until a fault has been found.
    ASSERT_TRUE(std::filesystem::is_directory(PRUNIK_FUZZ_CRASHES)) << PRUNIK_FUZZ_CRASHES;
    Replay(FilesIn(PRUNIK_FUZZ_CRASHES));
}

TEST(ReaderCorpus, HandPickedInputsAgreeWithTheOracle) {
    // Inputs that reach the corners a fuzzer needs long to find: the limits of
    // both ranges, token cuts, bytes above 127 and the end inside a token.
    const std::string inputs[] = {
        "2147483647 -2147483648 2147483648 $7FFFFFFF $80000000 0x7fffffff",
        "1.7976931348623157e308 1.7976931348623159e308 4.9e-324 2.4703282292062327e-324",
        "-1e-400 -0 -0.0e999999999999 0e-99999999999999999999 1e+0000000000000000000000000308",
        std::string(40, '9') + "\n" + std::string(70, '1') + "e-5",
        "0.00000000000000000000000000000000000000000000000000000000001e-270",
        "\xff\x80"
        "1 \x7f 2\r\n3\x00"
        "4\n\n\n"s,
        "12345678901234567890123456789012345678901234567890123456789012.3e1",
    };
    for (const std::string& input : inputs)
        EXPECT_EQ(
            CheckNumberReaders(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()),
            "");
}

}  // namespace

}  // namespace prunik::fuzz
