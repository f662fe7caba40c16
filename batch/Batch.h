// The batch mode: cases read one a line from a file or standard input, each computed as the
// interactive run computes it (ComputeCase), and written as CSV to standard output, with the
// points' control data and their geodetic coordinates. Needs no console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "batch/BatchLines.h"
#include "geometry/ControlData.h"
#include "geometry/VectorMath.h"

// The first line of the output.
inline constexpr std::string_view kBatchHeader =
    "case,status,i,j,x,y,z,PF1,PF2,sum,angle,residual,latitude,longitude,message\n";

// Exit statuses of the batch.
inline constexpr int kBatchAllRead = 0;       // every line was read, whatever the cases gave
inline constexpr int kBatchSomeBadInput = 1;  // some line was bad_input; the others were written
inline constexpr int kBatchUsageError = 2;    // a wrong command line, or input that can't be read
inline constexpr int kBatchWriteError = 3;    // the output could not be written

// The shortest text that reads back as v, laid out as std::to_chars(at, end, v) lays it out,
// at at; returns its end. end − at must be at least 24.
char* ShortestDigits(double v, char* at, char* end);

// What the rows of one line say.
enum class CaseRows {
    Skipped,   // no row: an empty or comment line
    Ok,        // one row a point
    None,      // one row: no point
    Refused,   // one row: the run would refuse the case, with its message
    BadInput,  // one row: not thirteen valid numbers, with what is wrong
};

// Appends the rows of input line caseNumber to out and says what they are. message is scratch
// space, kept by the caller so that a run allocates nothing per line.
CaseRows AppendCaseRows(std::uint64_t caseNumber, std::string_view line, std::string& out,
                        std::string& message);

// The same for a line that begins with its case's name (--id), which the rows' case field shows
// in place of the line's number. A line without a valid name is bad_input with an empty case.
CaseRows AppendNamedCaseRows(std::string_view line, std::string& out, std::string& message);

// The row of a line longer than kMaxBatchLineLength, whose first kMaxBatchLineLength bytes are
// head; with named, the case is the name that begins head.
void AppendTooLongRow(std::uint64_t caseNumber, std::string_view head, bool named,
                      std::string& out);

// Takes a block of output; false when it could not be written, which ends the run.
using ByteSink = bool (*)(void* context, const char* data, std::size_t size);

// Called every kProgressStride lines with the number of lines read so far.
using ProgressHook = void (*)(void* context, std::uint64_t lines);
inline constexpr std::uint64_t kProgressStride = 1024;

// How a run over a whole input ended.
struct BatchTotals {
    std::uint64_t lines;  // input lines read
    std::uint64_t bad;    // lines that were bad_input
    bool readFailed;      // the source failed
    bool writeFailed;     // the sink failed; the run stopped there
};

// How a run reads and writes.
struct BatchOptions {
    unsigned jobs = 1;    // threads that compute the cases; 1 computes them on the caller's own
    bool header = true;   // the header line first
    bool named = false;   // each line begins with its case's name (--id)
};

// The most jobs a run takes, and the machine's hardware threads (at least 1).
inline constexpr unsigned kMaxBatchJobs = 1024;
unsigned HardwareThreads();

// The whole pipeline: the header, then the rows of every line, handed to the sink in blocks of
// about kBatchOutputBlock bytes, in the lines' order whatever the jobs. Before each read from
// the source, which may wait for a pipe or a terminal, the rows of the lines read so far are on
// their way out. Nothing reaches the sink before the source's first read has succeeded.
// progress may be null; it is called from the caller's thread.
inline constexpr std::size_t kBatchOutputBlock = 64 * 1024;
BatchTotals RunBatchPipeline(ByteSource source, void* sourceContext, ByteSink sink,
                             void* sinkContext, ProgressHook progress, void* progressContext,
                             const BatchOptions& options = {});

// The batch over the file at path, or standard input when path is "-", into standard output;
// messages go to standard error. Returns the exit status.
int RunBatch(const std::string& path, const BatchOptions& options);
