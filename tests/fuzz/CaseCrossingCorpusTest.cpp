// The case fuzzer's whole check in the normal build: every seed of its corpus and every kept
// crash file against the contract, the crossing oracle's good crossings, the causes of the
// refusals and the symmetries (CheckCaseCrossings); and the seeds of the family modes make cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/CaseCheck.h"

namespace prunik::fuzz {

namespace {

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> FilesOf(const char* folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != "README.md")
            files.push_back(entry.path());
    return files;
}

TEST(CaseCrossingCorpus, EverySeedAndCrashFilePassesTheWholeCheck) {
    int files = 0, families = 0;
    for (const char* folder : {PRUNIK_CASE_SEEDS, PRUNIK_FUZZ_CRASHES})
        for (const std::filesystem::path& file : FilesOf(folder)) {
            const std::string bytes = Bytes(file);
            const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
            ++files;
            if (!bytes.empty() && bytes[0] % kCaseBytesModes >= int(CaseBytesMode::Family)) {
                double values[13];
                EXPECT_TRUE(CaseFromBytes(data, bytes.size(), values)) << file;
                ++families;
            }
            EXPECT_EQ(CheckCaseCrossings(data, bytes.size()), "") << file;
        }
    // The seeds hold cases of every family mode.
    EXPECT_GE(families, 6);
    EXPECT_GE(files, 20);
}

}  // namespace

}  // namespace prunik::fuzz
