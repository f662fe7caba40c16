// Runs arbitrary bytes through the whole batch pipeline in memory and checks its CSV against a
// model of the input written apart from the reader: every line gets exactly one status (or none
// when skipped), in order, numbered by its line, and bad_input exactly where the line is not 13
// values of the oracle's real-number grammar. Shared by the fuzzer and by the replay of its seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace prunik::fuzz {

// Called just before and just after the run on three jobs, if set: the fuzzer's, to leave that
// run's coverage uncounted (BatchLinesFuzzer.cpp says why).
struct ThreadedRunHooks {
    void (*before)() = nullptr;
    void (*after)() = nullptr;
};

// The source hands the bytes over in chunks whose size the first byte picks; the same bytes go
// through the pipeline on one job and, in other chunks, on three, whose output must be the same.
// Returns an empty text when the output agrees with the model, else what differed first.
std::string CheckBatchLines(const std::uint8_t* data, std::size_t size,
                            const ThreadedRunHooks& hooks = {});

}  // namespace prunik::fuzz
