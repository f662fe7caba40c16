// The whole batch pipeline over the intersection benchmarks' cases: their inputs as text lines
// read from memory, each case computed with its control data and geodetic coordinates, and the
// CSV written into memory. Beside SectionAndPencil on the same cases, per_case gives the batch's
// cost of a case against the geometry's own.
#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <string_view>

#include "bench/BenchCases.h"
#include "dialogue/Batch.h"

namespace {

void AppendValue(double v, std::string& text) {
    char digits[32];
    auto result = std::to_chars(digits, digits + sizeof digits, v);
    text.append(digits, result.ptr);
    text += ' ';
}

// The cases as the batch reads them, one line each in the order of the variable table.
const std::string& CaseLines() {
    static const std::string lines = [] {
        std::string text;
        for (const AccuracyCase& c : BenchCases()) {
            for (double v : {c.F1.x, c.F1.y, c.F1.z, c.F2.x, c.F2.y, c.F2.z, c.a, c.u.x, c.u.y,
                             c.u.z, c.fi, c.ag, c.bg})
                AppendValue(v, text);
            text.back() = '\n';
        }
        return text;
    }();
    return lines;
}

struct MemoryInput {
    std::string_view bytes;
    std::size_t position;
};

std::ptrdiff_t ReadMemory(void* context, char* buffer, std::size_t size) {
    MemoryInput& input = *static_cast<MemoryInput*>(context);
    const std::size_t n = std::min(size, input.bytes.size() - input.position);
    std::copy_n(input.bytes.data() + input.position, n, buffer);
    input.position += n;
    return static_cast<std::ptrdiff_t>(n);
}

// Keeps the last block, as a writer to a file would hand it on.
bool WriteMemory(void* context, const char* data, std::size_t size) {
    std::string& out = *static_cast<std::string*>(context);
    out.assign(data, size);
    benchmark::DoNotOptimize(out.data());
    return true;
}

void BatchPipeline(benchmark::State& state) {
    const std::string& lines = CaseLines();
    std::string out;
    out.reserve(2 * kBatchOutputBlock);
    for (auto _ : state) {
        MemoryInput input{lines, 0};
        BatchTotals totals =
            RunBatchPipeline(ReadMemory, &input, WriteMemory, &out, nullptr, nullptr);
        benchmark::DoNotOptimize(totals);
    }
    CountPerCase(state);
    state.counters["bytes_in_per_case"] = double(lines.size()) / double(BenchCases().size());
}
BENCHMARK(BatchPipeline);

}  // namespace
