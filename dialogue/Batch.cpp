#include "dialogue/Batch.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "console/Platform.h"
#include "dialogue/ComputationRun.h"
#include "geometry/Geodetic.h"

namespace {

// A CSV field as RFC 4180 has it: quoted, with its quotes doubled, when it holds a comma, a
// quote or a line end.
void AppendField(std::string_view text, std::string& out) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void AppendCase(std::uint64_t caseNumber, std::string& out) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, caseNumber);
    out.append(digits, static_cast<std::size_t>(result.ptr - digits));
}

// A row without a point: the case, its status, twelve empty fields and the message.
void AppendRowWithoutPoint(std::uint64_t caseNumber, std::string_view status,
                           std::string_view message, std::string& out) {
    AppendCase(caseNumber, out);
    out += ',';
    out += status;
    out += ",,,,,,,,,,,,,";
    AppendField(message, out);
    out += '\n';
}

void AppendPointRow(std::uint64_t caseNumber, int i, int j, const Vec4& P,
                    const ControlValues& values, double ag, double bg, std::string& out) {
    double numbers[kPointRowNumbers];
    PointRowNumbers(P, values, ag, bg, numbers);
    // The row is put together in place and appended once: a case number, "ok", two indices and
    // its numbers of at most 24 characters each, with their commas.
    char row[24 + 4 + 4 + kPointRowNumbers * 25 + 2];
    char* end = row + sizeof row;
    char* at = std::to_chars(row, end, caseNumber).ptr;
    const char indices[] = {
        ',', 'o', 'k', ',', static_cast<char>('0' + i), ',', static_cast<char>('0' + j)};
    at = std::copy(std::begin(indices), std::end(indices), at);
    for (double v : numbers) {
        *at++ = ',';
        at = std::to_chars(at, end, v).ptr;  // the shortest text that reads back as v
    }
    *at++ = ',';
    *at++ = '\n';
    out.append(row, at);
}

}  // namespace

void PointRowNumbers(const Vec4& P, const ControlValues& values, double ag, double bg,
                     double (&numbers)[kPointRowNumbers]) {
    double latitude = 0, longitude = 0;
    GeodeticCoordinates(P, ag, bg, latitude, longitude);
    const double row[kPointRowNumbers] = {P.x,        P.y,        P.z,          values.PF1,
                                          values.PF2, values.sum, values.angle, values.residual,
                                          latitude,   longitude};
    std::copy(std::begin(row), std::end(row), numbers);
}

CaseRows AppendCaseRows(std::uint64_t caseNumber, std::string_view line, std::string& out,
                        std::string& message) {
    double v[kVariableCount];
    switch (ParseBatchLine(line, v, message)) {
        case LineContent::Skipped:
            return CaseRows::Skipped;
        case LineContent::Bad:
            AppendRowWithoutPoint(caseNumber, "bad_input", message, out);
            return CaseRows::BadInput;
        case LineContent::Values:
            break;
    }
    // The variable table's order, bound as BindInputs binds it.
    RunInputsRecord inputs;
    BindValues(v, inputs);
    CaseResult result;
    ComputeCase(inputs, result);
    if (result.status != CaseStatus::Computed) {
        AppendRowWithoutPoint(caseNumber, "refused", result.refusal, out);
        return CaseRows::Refused;
    }
    bool any = false;
    if (result.points.linesFound) {
        for (int i = 1; i <= 2; ++i) {
            const ResultLine& resultLine = result.points.line[i - 1];
            if (!resultLine.valid)
                continue;
            for (int j = 1; j <= 2; ++j)
                AppendPointRow(caseNumber, i, j, resultLine.point[j - 1],
                               result.control.point[i - 1][j - 1], inputs.ag, inputs.bg, out);
            any = true;
        }
    }
    if (!any) {
        AppendRowWithoutPoint(caseNumber, "none", "", out);
        return CaseRows::None;
    }
    return CaseRows::Ok;
}

void AppendTooLongRow(std::uint64_t caseNumber, std::string& out) {
    AppendRowWithoutPoint(caseNumber, "bad_input",
                          "radek je delsi nez " + std::to_string(kMaxBatchLineLength) + " bajtu",
                          out);
}

namespace {

// The pipeline's output and the source behind its reader. Before each read, which may wait for
// a pipe or a terminal, the rows so far go out: they follow their lines as the input arrives,
// and in blocks of about kBatchOutputBlock bytes when it is all there.
struct Pipeline {
    ByteSource source;
    void* sourceContext;
    ByteSink sink;
    void* sinkContext;
    std::string out;   // rows not yet handed to the sink
    bool writeFailed;  // the sink failed; the reader was told the input has ended
};

bool Flush(Pipeline& pipeline) {
    if (pipeline.out.empty() || pipeline.writeFailed)
        return !pipeline.writeFailed;
    if (!pipeline.sink(pipeline.sinkContext, pipeline.out.data(), pipeline.out.size())) {
        pipeline.writeFailed = true;
        return false;
    }
    pipeline.out.clear();
    return true;
}

std::ptrdiff_t ReadAfterWriting(void* context, char* buffer, std::size_t size) {
    Pipeline& pipeline = *static_cast<Pipeline*>(context);
    if (!Flush(pipeline))
        return 0;
    return pipeline.source(pipeline.sourceContext, buffer, size);
}

}  // namespace

BatchTotals RunBatchPipeline(ByteSource source, void* sourceContext, ByteSink sink,
                             void* sinkContext, ProgressHook progress, void* progressContext) {
    BatchTotals totals{};
    Pipeline pipeline{source, sourceContext, sink, sinkContext, {}, false};
    BatchLineReader reader;
    OpenLineReader(reader, ReadAfterWriting, &pipeline);
    std::string& out = pipeline.out;
    std::string message;
    // A block, and the rows of one more line: at most four point rows or one with a message.
    out.reserve(2 * kBatchOutputBlock);
    out += kBatchHeader;
    for (;;) {
        std::string_view line;
        const LineRead read = NextBatchLine(reader, line);
        if (pipeline.writeFailed)
            break;
        if (read == LineRead::End)
            break;
        if (read == LineRead::ReadError) {
            totals.readFailed = true;
            break;
        }
        ++totals.lines;
        if (read == LineRead::TooLong) {
            AppendTooLongRow(totals.lines, out);
            ++totals.bad;
        } else if (AppendCaseRows(totals.lines, line, out, message) == CaseRows::BadInput) {
            ++totals.bad;
        }
        if (out.size() >= kBatchOutputBlock && !Flush(pipeline))
            break;
        if (progress != nullptr && totals.lines % kProgressStride == 0)
            progress(progressContext, totals.lines);
    }
    Flush(pipeline);
    totals.writeFailed = pipeline.writeFailed;
    return totals;
}

namespace {

// The input file and how reading it went.
struct InputState {
    std::FILE* file;
    int error;  // errno of a failed read, else 0
};

std::ptrdiff_t ReadInput(void* context, char* buffer, std::size_t size) {
    InputState& state = *static_cast<InputState*>(context);
    const std::ptrdiff_t got = PlatformReadSome(state.file, buffer, size);
    if (got < 0)
        state.error = errno;
    return got;
}

// How writing to standard output went.
struct OutputState {
    bool brokenPipe;  // the reader went away: the run just stops
    int error;        // errno of a failed write, else 0
};

bool WriteOutput(void* context, const char* data, std::size_t size) {
    OutputState& state = *static_cast<OutputState*>(context);
    // Each block goes out at once: the pipeline hands one over before it may wait for input.
    if (std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0)
        return true;
    state.error = errno;
    state.brokenPipe = errno == EPIPE;
    return false;
}

// The progress line on standard error, only when it is a terminal and once a run lasts a second.
struct ProgressState {
    std::chrono::steady_clock::time_point start;  // when the run began
    std::chrono::steady_clock::time_point shown;  // when the line was last written
    std::size_t width;                            // characters of the line on the terminal now
};

constexpr auto kProgressDelay = std::chrono::seconds(1);
constexpr auto kProgressInterval = std::chrono::milliseconds(250);

void ShowProgress(void* context, std::uint64_t lines) {
    ProgressState& state = *static_cast<ProgressState*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (now - state.start < kProgressDelay || now - state.shown < kProgressInterval)
        return;
    state.shown = now;
    const double seconds = std::chrono::duration<double>(now - state.start).count();
    std::string text = "prunik: " + std::to_string(lines) + " pripadu, " +
                       std::to_string(static_cast<std::uint64_t>(lines / seconds)) + " pripadu/s";
    const std::size_t width = text.size();
    // Blanks over what a longer line before left.
    if (width < state.width)
        text += std::string(state.width - width, ' ');
    state.width = width > state.width ? width : state.width;
    text = "\r" + text;
    PlatformWriteError(text.data(), text.size());
}

void ClearProgress(const ProgressState& state) {
    if (state.width == 0)
        return;
    const std::string blank = "\r" + std::string(state.width, ' ') + "\r";
    PlatformWriteError(blank.data(), blank.size());
}

void Complain(const std::string& text) {
    const std::string line = "prunik: " + text + "\n";
    PlatformWriteError(line.data(), line.size());
}

}  // namespace

int RunBatch(const std::string& path) {
    PlatformSetBinaryStreams();
    const bool fromStandardInput = path.empty() || path == "-";
    InputState input{fromStandardInput ? stdin : std::fopen(path.c_str(), "rb"), 0};
    if (input.file == nullptr) {
        Complain(path + ": " + std::strerror(errno));
        return kBatchUsageError;
    }

    OutputState output{};
    ProgressState progress{std::chrono::steady_clock::now(), {}, 0};
    const bool showProgress = PlatformErrorIsTerminal();
    BatchTotals totals = RunBatchPipeline(ReadInput, &input, WriteOutput, &output,
                                          showProgress ? ShowProgress : nullptr, &progress);
    if (!totals.writeFailed && std::fflush(stdout) != 0) {
        output.error = errno;
        output.brokenPipe = errno == EPIPE;
        totals.writeFailed = true;
    }
    ClearProgress(progress);
    if (!fromStandardInput)
        std::fclose(input.file);

    if (totals.writeFailed) {
        // A reader that has gone away (head, a closed pager) wants no more and no message.
        if (!output.brokenPipe)
            Complain(std::string("writing to standard output failed: ") +
                     std::strerror(output.error));
        return kBatchWriteError;
    }
    if (totals.readFailed) {
        Complain((fromStandardInput ? std::string("standard input") : path) +
                 " can't be read: " + std::strerror(input.error));
        return kBatchUsageError;
    }
    return totals.bad > 0 ? kBatchSomeBadInput : kBatchAllRead;
}
