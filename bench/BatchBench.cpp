// The whole batch pipeline over the intersection benchmarks' cases: their inputs as text lines
// read from memory, each case computed with its control data and geodetic coordinates, and the
// CSV written into memory. Beside SectionAndPencil on the same cases, per_case gives the batch's
// cost of a case against the geometry's own. Its parts apart, on the same cases: the reading of
// the lines and the computing of what the rows show (the shortest text of the rows' numbers is
// DigitsBench.cpp's); and the text side's floor, BatchTextFloor: std::from_chars of each case's
// thirteen numbers and the shortest digits of its rows' numbers, nothing else, against which the
// text side, BatchPipeline less BatchComputingAlone, is measured.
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
#include "digits/ShortestDigits.h"
#include "prunik/prunik.h"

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

// compute_many on one job over the same cases, gathered into a ManyResults used again: beside
// BatchComputingAlone, what the engine and its blocks cost.
void ComputeManyOneJob(benchmark::State& state) {
    std::vector<prunik::Case> cases;
    for (const AccuracyCase& c : BenchCases())
        cases.push_back(prunik::Case{{c.F1.x, c.F1.y, c.F1.z},
                                     {c.F2.x, c.F2.y, c.F2.z},
                                     c.a,
                                     {c.u.x, c.u.y, c.u.z},
                                     c.fi,
                                     c.ag,
                                     c.bg});
    prunik::ManyResults results;
    for (auto _ : state) {
        benchmark::DoNotOptimize(prunik::compute_many(cases.data(), cases.size(), results));
        benchmark::DoNotOptimize(results.points.data());
    }
    CountPerCase(state);
}
BENCHMARK(ComputeManyOneJob);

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

// The text side's floor: each case's thirteen numbers read by std::from_chars from their text in
// the lines, and the shortest digits (ShortestDigits) of the numbers of its rows; no line split,
// no row put together, no computing.
void BatchTextFloor(benchmark::State& state) {
    const std::string& lines = CaseLines();
    std::vector<std::string_view> fields;
    for (std::size_t start = 0; start < lines.size();) {
        const std::size_t end = lines.find_first_of(" \n", start);
        fields.push_back(std::string_view(lines).substr(start, end - start));
        start = end + 1;
    }
    std::vector<double> numbers;
    for (const AccuracyCase& c : BenchCases())
        AppendRowNumbers(c, numbers);
    char text[32];
    for (auto _ : state) {
        for (std::string_view field : fields) {
            double v = 0;
            std::from_chars(field.data(), field.data() + field.size(), v);
            benchmark::DoNotOptimize(v);
        }
        for (double x : numbers)
            benchmark::DoNotOptimize(digits::ShortestDigits(x, text, text + sizeof text));
    }
    CountPerCase(state);
    state.counters["fields_per_case"] = double(fields.size()) / double(BenchCases().size());
    state.counters["numbers_per_case"] = double(numbers.size()) / double(BenchCases().size());
}
BENCHMARK(BatchTextFloor);

}  // namespace

}  // namespace prunik::bench
