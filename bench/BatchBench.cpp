// The whole batch pipeline over the intersection benchmarks' cases: their inputs as text lines
// read from memory, each case computed with its control data and geodetic coordinates, and the
// CSV written into memory. Beside SectionAndPencil on the same cases, per_case gives the batch's
// cost of a case against the geometry's own. Its parts apart, on the same cases: the reading of
// the lines and the computing of what the rows show (the shortest text of the rows' numbers is
// DigitsBench.cpp's).
#include <benchmark/benchmark.h>

#include <charconv>
#include <iterator>
#include <string>
#include <string_view>

#include "batch/BatchLines.h"
#include "batch/BatchPipeline.h"
#include "batch/BatchValues.h"
#include "bench/BenchCases.h"
#include "case/Case.h"
#include "case/ReportedPoints.h"

namespace prunik::bench {

using namespace geometry;

using namespace batch;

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
    out.reserve(2 * batch::kBatchOutputBlock);
    for (auto _ : state) {
        MemoryInput input{lines, 0};
        batch::BatchTotals totals =
            RunBatchPipeline(ReadMemory, &input, WriteMemory, &out, nullptr, nullptr);
        benchmark::DoNotOptimize(totals);
    }
    CountPerCase(state);
    state.counters["bytes_in_per_case"] = double(lines.size()) / double(BenchCases().size());
}
BENCHMARK(BatchPipeline);

// The lines read and split into their thirteen values, as the pipeline's reader does it.
void BatchReadingAlone(benchmark::State& state) {
    const std::string& lines = CaseLines();
    std::string message;
    for (auto _ : state) {
        MemoryInput input{lines, 0};
        batch::BatchLineReader reader;
        batch::OpenLineReader(reader, ReadMemory, &input);
        std::string_view line;
        while (batch::NextBatchLine(reader, line) == LineRead::Line) {
            double values[cases::kVariableCount];
            benchmark::DoNotOptimize(batch::ParseBatchLine(line, values, message));
            benchmark::DoNotOptimize(values);
        }
    }
    CountPerCase(state);
}
BENCHMARK(BatchReadingAlone);

// What the rows show, computed: ComputeCase, then the geodetic coordinates of each point.
void BatchComputingAlone(benchmark::State& state) {
    std::vector<double> numbers;
    numbers.reserve(64);
    for (auto _ : state) {
        for (const AccuracyCase& c : BenchCases()) {
            numbers.clear();
            AppendRowNumbers(c, numbers);
            benchmark::DoNotOptimize(numbers.data());
        }
    }
    CountPerCase(state);
}
BENCHMARK(BatchComputingAlone);

// ComputeCase alone, without the geodetic coordinates: what of the computing is the run's own.
void BatchComputeCaseAlone(benchmark::State& state) {
    for (auto _ : state) {
        for (const AccuracyCase& c : BenchCases()) {
            cases::RunInputsRecord inputs{c.F1, c.F2, c.a, c.u, c.fi, c.ag, c.bg};
            cases::CaseResult result;
            cases::ComputeCase(inputs, result);
            benchmark::DoNotOptimize(result);
        }
    }
    CountPerCase(state);
}
BENCHMARK(BatchComputeCaseAlone);

}  // namespace

}  // namespace prunik::bench
