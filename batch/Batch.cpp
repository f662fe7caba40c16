#include "batch/Batch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "batch/BatchGeoJson.h"
#include "batch/BatchRows.h"
#include "platform/stops/Stops.h"
#include "platform/streams/Streams.h"
#include "platform/threads/Clock.h"
#include "platform/threads/Threads.h"

namespace prunik::batch {

using namespace platform;

namespace {

// The input and how reading it went.
struct InputState {
    PlatformFile file;
    std::uint32_t error;     // the error code of a failed read, else 0
    std::uint64_t consumed;  // the bytes read so far
    bool stopped;            // a stop came (Stops.h): the reading ended there
};

// A stop ends the input as a failed read does, so that the bytes of a line that has not ended
// are dropped and not taken for a last line.
std::ptrdiff_t ReadInput(void* context, char* buffer, std::size_t size) {
    InputState& state = *static_cast<InputState*>(context);
    const std::ptrdiff_t got =
        PlatformStopCaught() ? -1 : PlatformReadSome(state.file, buffer, size, state.error);
    state.stopped = PlatformStopCaught();
    if (state.stopped)
        return -1;
    if (got >= 0)
        state.consumed += static_cast<std::uint64_t>(got);
    return got;
}

// How writing to standard output went.
struct OutputState {
    bool brokenPipe;      // the reader went away: the run just stops
    std::uint32_t error;  // the error code of a failed write, else 0
    std::uint64_t open;   // bytes written since the last row's end: those of a row not yet whole
    GeoJsonCommaFilter* features;  // for GeoJSON, what the pipeline's text passes through
};

// The bytes of data after its last LF, or all of them, plus open when it has none.
std::uint64_t OpenAfter(std::string_view data, std::uint64_t open) {
    const std::size_t end = data.rfind('\n');
    return end == std::string_view::npos ? open + data.size() : data.size() - end - 1;
}

// Writes a block of rows to standard output; allocates nothing.
bool WriteRows(OutputState& state, const char* data, std::size_t size) {
    std::size_t written = 0;
    const bool whole = PlatformWriteOutput(data, size, written, state.error);
    state.open = OpenAfter(std::string_view(data, written), state.open);
    if (whole)
        return true;
    state.brokenPipe = PlatformIsBrokenPipe(state.error);
    // A full disk or the file size limit may take part of a row: a file gives it back.
    if (state.open > 0 && PlatformTakeBackOutput(state.open))
        state.open = 0;
    return false;
}

// Held while the output or the progress line is written, so that a run that ends for want of
// memory ends between two writes (EndOutOfMemory). Nothing is allocated while it is held.
PlatformLock* Writing = nullptr;

// The pipeline's sink. Each block goes out at once: the pipeline hands one over before it may
// wait for input.
bool WriteOutput(void* context, const char* data, std::size_t size) {
    PlatformHeld held(*Writing);
    OutputState& state = *static_cast<OutputState*>(context);
    if (state.features != nullptr) {
        const std::string_view passed = state.features->Pass(std::string_view(data, size));
        data = passed.data();
        size = passed.size();
    }
    return WriteRows(state, data, size);
}

// Text on standard error, best effort: a message that can't be written has nowhere else to go.
void WriteError(std::string_view text) {
    std::uint32_t ignored = 0;
    PlatformWrite(StandardStream::Error, text.data(), text.size(), ignored);
}

// Whole, so that it needs no memory of its own.
constexpr std::string_view kOutOfMemoryMessage =
    "prunik: out of memory; the rows written are whole (fewer --jobs need less)\n";

// The progress line on standard error, only when it is a terminal and once a run lasts a second.
struct ProgressState {
    PlatformClock::time_point start;  // when the run began
    PlatformClock::time_point shown;  // when the line was last written
    std::size_t width;                // characters of the line on the terminal now
    const InputState* input;          // for the share of a regular file read
    bool english;                     // in English (--messages en), not the program's own
};

constexpr auto kProgressDelay = std::chrono::seconds(1);
constexpr auto kProgressInterval = std::chrono::milliseconds(250);

void ShowProgress(void* context, std::uint64_t lines) {
    ProgressState& state = *static_cast<ProgressState*>(context);
    const auto now = PlatformClock::now();
    if (now - state.start < kProgressDelay || now - state.shown < kProgressInterval)
        return;
    state.shown = now;
    const double seconds = std::chrono::duration<double>(now - state.start).count();
    const bool english = state.english;
    std::string text = "prunik: " + std::to_string(lines) + (english ? " cases, " : " pripadu, ") +
                       std::to_string(static_cast<std::uint64_t>(lines / seconds)) +
                       (english ? " cases/s" : " pripadu/s");
    const InputState& input = *state.input;
    const std::uint64_t size = input.file.size;
    if (size > 0 && input.consumed > 0 && input.consumed <= size) {
        const double share = double(input.consumed) / double(size);
        const auto left = static_cast<std::uint64_t>(seconds * (1 - share) / share + 0.5);
        // MM:SS, as the user's guide shows it; an hour or more is 60:00 and up.
        char time[32];
        std::snprintf(time, sizeof time, "%02llu:%02llu",
                      static_cast<unsigned long long>(left / 60),
                      static_cast<unsigned long long>(left % 60));
        text += ", " + std::to_string(static_cast<int>(100 * share)) +
                (english ? std::string(" %, ") + time + " left" : std::string(" %, zbyva ") + time);
    }
    const std::size_t width = text.size();
    // Blanks over what a longer line before left.
    if (width < state.width)
        text += std::string(state.width - width, ' ');
    text.insert(0, 1, '\r');
    PlatformHeld held(*Writing);
    state.width = width > state.width ? width : state.width;
    WriteError(text);
}

// Allocates nothing: it also clears the line once memory has run out.
void ClearProgress(const ProgressState& state) {
    if (state.width == 0)
        return;
    static constexpr char kBlanks[] = "                                ";
    std::uint32_t ignored = 0;
    PlatformWrite(StandardStream::Error, "\r", 1, ignored);
    for (std::size_t left = state.width; left > 0;) {
        const std::size_t part = std::min(left, sizeof kBlanks - 1);
        PlatformWrite(StandardStream::Error, kBlanks, part, ignored);
        left -= part;
    }
    PlatformWrite(StandardStream::Error, "\r", 1, ignored);
}

// The progress line of the run, for EndOutOfMemory.
const ProgressState* Progress = nullptr;

// The end of a run for want of memory, on whichever thread asked for it: once the write in
// progress is done (whole, or the row it cut taken back), the line cleared, the message and status
// 3. Not by an exception, which a worker thread could not hand on, and which the C++ library may
// have no memory left to throw.
void EndOutOfMemory() {
    // Kept to the end: nothing more is written.
    if (Writing != nullptr)
        Writing->Take();
    if (Progress != nullptr)
        ClearProgress(*Progress);
    WriteError(kOutOfMemoryMessage);
    std::_Exit(kBatchWriteError);
}

void Complain(const std::string& text) {
    WriteError("prunik: " + text + "\n");
}

// The end of a run whose output could not be written.
int WriteFailed(const OutputState& output) {
    // A reader that has gone away (head, a closed pager) wants no more and no message.
    if (!output.brokenPipe)
        Complain(std::string("writing to standard output failed: ") +
                 std::strerror(static_cast<int>(output.error)));
    return kBatchWriteError;
}

int Run(const std::string& path, const BatchOptions& options) {
    PlatformSetBinaryStreams();
    const bool fromStandardInput = path.empty() || path == "-";
    InputState input{};
    std::uint32_t openError = 0;
    if (fromStandardInput) {
        input.file = PlatformStandardInput();
    } else if (!PlatformOpenFile(path, input.file, openError)) {
        Complain(path + ": " + std::strerror(static_cast<int>(openError)));
        return kBatchUsageError;
    }
    PlatformReadAhead(input.file);
    // Before the pipeline starts its threads, which must not take the stops.
    PlatformCatchStops();
    PlatformFileSizeLimitAsWriteError();
    // The output is CSV from its first byte, however the run then ends: the header goes out
    // before the first read, which may wait for a pipe or a terminal, or be stopped, and before
    // anything is allocated, which may find no memory.
    OutputState output{};
    const RowOptions rows = options.Rows();
    const std::string_view opening = RowsOpening(rows);
    if (options.header && !WriteRows(output, opening.data(), opening.size())) {
        PlatformCloseFile(input.file);
        return WriteFailed(output);
    }
    PlatformLock writing;
    Writing = &writing;
    // A user at a terminal is told what it waits for, and how to end.
    if (fromStandardInput && PlatformIsTerminal(StandardStream::Input))
        Complain(std::string("reading cases from the terminal, one a line; end with ") +
                 PlatformEndOfInputKeys());

    ProgressState progress{PlatformClock::now(), {}, 0, &input, options.english};
    // The features' text after the opening, whose first comma goes.
    GeoJsonCommaFilter features;
    if (options.format == BatchFormat::GeoJson)
        output.features = &features;
    const bool showProgress = PlatformIsTerminal(StandardStream::Error);
    BatchOptions rest = options;
    rest.header = false;
    Progress = &progress;
    const BatchTotals totals =
        RunBatchPipeline(ReadInput, &input, WriteOutput, &output,
                         showProgress ? ShowProgress : nullptr, &progress, rest);
    {
        PlatformHeld held(writing);
        ClearProgress(progress);
        Progress = nullptr;
        Writing = nullptr;
    }
    PlatformCloseFile(input.file);

    if (totals.headerSkipped)
        Complain("line " + std::to_string(totals.headerLine) +
                 " has no number: skipped as the header of the columns");
    if (totals.writeFailed)
        return WriteFailed(output);
    // The rows are whole, whatever ended the run: a collection is closed.
    const std::string_view closing = RowsClosing(rows);
    if (!WriteRows(output, closing.data(), closing.size()))
        return WriteFailed(output);
    if (input.stopped) {
        Complain(std::string("stopped by ") + PlatformStopName() + " after " +
                 std::to_string(totals.lines) +
                 (totals.lines == 1 ? " line; its rows are written whole"
                                    : " lines; their rows are written whole"));
        PlatformEndByStop();
    }
    if (totals.readFailed) {
        Complain((fromStandardInput ? std::string("standard input") : path) +
                 " can't be read: " + std::strerror(static_cast<int>(input.error)));
        return kBatchUsageError;
    }
    return totals.bad > 0 ? kBatchSomeBadInput : kBatchAllRead;
}

}  // namespace

int RunBatch(const std::string& path, const BatchOptions& options) {
    const std::new_handler before = std::set_new_handler(EndOutOfMemory);
    const int status = Run(path, options);
    std::set_new_handler(before);
    return status;
}

}  // namespace prunik::batch
