// The batch's pipeline: the lines of a byte source turned into the rows of a byte sink, on the
// caller's thread, or on the engine that computes many cases (prunik/Engine.h, compute_many's):
// the caller's thread reads the lines into blocks of consecutive lines, threads take the blocks
// one after another, and the thread that completes the next block in order hands its rows, and
// those of the blocks after it that are done, to the sink. A thread that loses its core delays
// only the writing of the rows after its block, not their computing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "batch/BatchLines.h"
#include "batch/BatchRows.h"
#include "prunik/prunik.h"

namespace prunik::batch {

// Takes a block of output; false when it could not be written, which ends the run.
using ByteSink = bool (*)(void* context, const char* data, std::size_t size);

// Called every kProgressStride lines with the number of lines read so far.
using ProgressHook = void (*)(void* context, std::uint64_t lines);
inline constexpr std::uint64_t kProgressStride = 1024;

// How a run over a whole input ended.
struct BatchTotals {
    std::uint64_t lines;       // input lines read
    std::uint64_t bad;         // lines that were bad_input
    bool readFailed;           // the source failed
    bool writeFailed;          // the sink failed; the run stopped there
    bool headerSkipped;        // the first line that holds anything was column names, no case
    std::uint64_t headerLine;  // its number, when headerSkipped
    bool outOfMemory;          // memory ran out; the rows of the lines before were written whole
};

// How a run reads and writes.
struct BatchOptions {
    // Threads that compute the cases; 1 computes them on the caller's own. No more are started
    // than the machine's hardware threads, nor than the blocks of lines read.
    unsigned jobs = 1;
    bool header = true;  // the header line first
    bool named = false;  // each line begins with its case's name (--id)
    BatchFormat format = BatchFormat::Csv;
    bool english = false;  // the rows' messages in English (--messages en), not the program's own

    RowOptions Rows() const { return RowOptions{named, format, english}; }
};

// The most jobs a run takes, compute_many's bound, and the machine's hardware threads (at least
// 1).
inline constexpr unsigned kMaxBatchJobs = prunik::max_jobs;
unsigned HardwareThreads();

// The whole pipeline: the header (or the GeoJSON collection's opening), then the rows of every line, handed to the sink in blocks of
// about kBatchOutputBlock bytes, in the lines' order whatever the jobs. The first line that is
// neither empty nor a comment, when it is a header of column names (IsHeaderLine), has no rows.
// A source that fails ends the reading, not the run: the rows of every line read before are
// written whole. Memory that runs out ends the run likewise, after the rows of the lines before
// the one that needed it. Before each read from
// the source, which may wait for a pipe or a terminal, the rows of the lines read so far are on
// their way out. Nothing reaches the sink before the source's first read has succeeded.
// progress may be null; it is called from the caller's thread.
inline constexpr std::size_t kBatchOutputBlock = 64 * 1024;
BatchTotals RunBatchPipeline(ByteSource source, void* sourceContext, ByteSink sink,
                             void* sinkContext, ProgressHook progress, void* progressContext,
                             const BatchOptions& options = {});

}  // namespace prunik::batch
