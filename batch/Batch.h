// The batch mode: cases read one a line from a file or standard input, each computed as the
// interactive run computes it (ComputeCase), and written as CSV to standard output, with the
// points' control data and their geodetic coordinates. Needs no console. This is the command's
// run: its input and output, its messages and its progress line, over the pipeline
// (BatchPipeline.h) of the lines (BatchLines.h) and their rows (BatchRows.h).
#pragma once

#include <string>

#include "batch/BatchPipeline.h"

namespace prunik::batch {

// Exit statuses of the batch.
inline constexpr int kBatchAllRead = 0;       // every line was read, whatever the cases gave
inline constexpr int kBatchSomeBadInput = 1;  // some line was bad_input; the others were written
inline constexpr int kBatchUsageError = 2;    // a wrong command line, or input that can't be read
inline constexpr int kBatchWriteError = 3;    // the output could not be written

// The batch over the file at path, or standard input when path is "-", into standard output;
// messages go to standard error. Returns the exit status.
int RunBatch(const std::string& path, const BatchOptions& options);

}  // namespace prunik::batch
