// The case of one batch line as the batch takes it, without its rows: its values, or what is
// wrong with the line, and its case field (the line's number, or with --id the name it begins
// with), for a reader of batch files beside the batch's own run (the Python module's read_cases).
// The first line that holds anything may be a header of column names, which holds no case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "batch/BatchLines.h"
#include "batch/BatchValues.h"

namespace prunik::batch {

// One line's case.
struct LineCase {
    LineContent content;                   // Skipped (no case), Values, or Bad with message set
    bool named;                            // the case field is name; else the line's number
    std::string_view name;                 // with named: the case's name, a part of the line given
    double values[cases::kVariableCount];  // for Values
};

// The case of a line as the reader gave it (a line longer than kMaxBatchLineLength is Bad, with
// the batch's message, and named by the name its head begins with); with named (--id) it begins
// with its case's name, and one whose name is refused (or goes on past kMaxBatchNameLength) is
// Bad and numbered. message is the text of a Bad line, as the batch's row writes it: the program's
// own, or with english in English.
void ReadLineCase(LineRead read, std::string_view line, bool named, LineCase& out,
                  std::string& message, bool english = false);

// The message of a line longer than kMaxBatchLineLength, in English with english.
std::string TooLongMessage(bool english = false);

// The rule for the first line that holds anything: when it is a header of column names it holds
// no case, and the batch says so once.
struct HeaderRule {
    bool seen = false;  // the first line that holds anything has come

    // True when the line, read as the reader gave it, is that header.
    bool IsHeader(LineRead read, std::string_view line);
};

}  // namespace prunik::batch
