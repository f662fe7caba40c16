// The batch's rows: the CSV rows of one input line, a row a point with its control data and
// geodetic coordinates, or one row that says why there is none, each number in its shortest
// text. The case is computed as the interactive run computes it (ComputeCase).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "batch/BatchLines.h"
#include "batch/BatchValues.h"

namespace prunik::batch {

// The first line of the output.
inline constexpr std::string_view kBatchHeader =
    "case,status,i,j,x,y,z,PF1,PF2,sum,angle,residual,latitude,longitude,message\n";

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
// in place of the line's number. A line without a valid name is bad_input, and its case field is
// the line's number, caseNumber, so that the row can still be traced to its line.
CaseRows AppendNamedCaseRows(std::uint64_t caseNumber, std::string_view line, std::string& out,
                             std::string& message);

// The row of a line longer than kMaxBatchLineLength, whose first kBatchLongLineHead bytes are
// head; with named, the case is the name that begins head, or the line's number without one or
// when the name does not end within kMaxBatchNameLength bytes, which the message then says.
void AppendTooLongRow(std::uint64_t caseNumber, std::string_view head, bool named,
                      std::string& out);

// The rows of one line as the reader gave it, numbered number, or named by its first field when
// named (--id); true when it was bad_input.
bool AppendLineRows(std::uint64_t number, LineRead read, std::string_view line, bool named,
                    std::string& out, std::string& message);

}  // namespace prunik::batch
