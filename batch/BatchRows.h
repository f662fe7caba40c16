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

// The rows' parts, for a writer of the batch's rows beside its run (the Python module's to_csv):
// the row of one point of a case, its numbers in the columns' order, x y z PF1 PF2 sum angle
// residual latitude longitude; the row of a case without a point, with its status and message;
// and a name as the case field, quoted where CSV needs it.
inline constexpr int kRowNumbers = 10;
void AppendPointRow(std::string_view caseField, int i, int j, const double (&numbers)[kRowNumbers],
                    std::string& out);
void AppendRowWithoutPoint(std::string_view caseField, std::string_view status,
                           std::string_view message, std::string& out);
void AppendCaseField(std::string_view name, std::string& out);

// What the run writes (--format).
enum class BatchFormat {
    Csv,      // the CSV rows, a row a point and one for each line without a point
    GeoJson,  // a GeoJSON FeatureCollection of the points (BatchGeoJson.h)
};

// How the rows of a line are written.
struct RowOptions {
    bool named = false;  // each line begins with its case's name (--id)
    BatchFormat format = BatchFormat::Csv;
    bool english = false;  // the messages in English (--messages en), not the program's own
};

// The text before the rows, the CSV's header or the collection's opening, and after them, the
// collection's closing (none for CSV).
std::string_view RowsOpening(const RowOptions& options);
std::string_view RowsClosing(const RowOptions& options);

// The rows of one line as the reader gave it, numbered number, or named by its first field when
// named (--id), in the format asked for (a feature a point for GeoJSON, each after ",\n", the
// first's comma for the writer to drop, GeoJsonCommaFilter); true when it was bad_input.
bool AppendLineRows(std::uint64_t number, LineRead read, std::string_view line,
                    const RowOptions& options, std::string& out, std::string& message);

}  // namespace prunik::batch
