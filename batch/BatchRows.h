// The batch's rows: the CSV rows of one input line, a row a point with its control data and
// geodetic coordinates, or one row that says why there is none, each number in its shortest
// text. The case is computed as the interactive run computes it (ComputeCase).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "batch/BatchLines.h"
#include "batch/BatchValues.h"

namespace prunik::batch {

// The CSV's columns, in their order: the case, its status, a point's label and its numbers, and
// the message.
inline constexpr std::string_view kBatchColumns[] = {
    "case", "status", "i",     "j",        "x",        "y",         "z",      "PF1",
    "PF2",  "sum",    "angle", "residual", "latitude", "longitude", "message"};
// The point's columns among them, from i to longitude, and its numbers, from x on.
inline constexpr std::size_t kFirstPointColumn = 2, kFirstNumberColumn = 4;
inline constexpr std::size_t kPointColumns = std::size(kBatchColumns) - 1 - kFirstPointColumn;
inline constexpr std::size_t kNumberColumns = std::size(kBatchColumns) - 1 - kFirstNumberColumn;

namespace rows {

constexpr std::size_t HeaderLength() {
    std::size_t length = 0;
    for (std::string_view column : kBatchColumns)
        length += column.size() + 1;  // and its comma, or the line end after the last
    return length;
}

constexpr std::array<char, HeaderLength()> HeaderText() {
    std::array<char, HeaderLength()> text{};
    std::size_t at = 0;
    for (std::string_view column : kBatchColumns) {
        for (char c : column)
            text[at++] = c;
        text[at++] = ',';
    }
    text[at - 1] = '\n';
    return text;
}
inline constexpr std::array<char, HeaderLength()> kHeaderText = HeaderText();

// The fields of a row without a point between its status and its message, empty.
inline constexpr std::array<char, kPointColumns + 1> kEmptyPointText = [] {
    std::array<char, kPointColumns + 1> commas{};
    for (char& c : commas)
        c = ',';
    return commas;
}();

}  // namespace rows

// The first line of the output: the columns' names.
inline constexpr std::string_view kBatchHeader(rows::kHeaderText.data(), rows::kHeaderText.size());

// The empty point fields of a row without a point, with the commas around them.
inline constexpr std::string_view kEmptyPointFields(rows::kEmptyPointText.data(),
                                                    rows::kEmptyPointText.size());

// The rows' text, put together in place: a row's numbers are written straight into it. Grown as
// a std::string is, without the zeros a std::string's resize writes first.
struct RowText {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;

    std::string_view View() const { return std::string_view(data.get(), size); }
    bool Empty() const { return size == 0; }
    void Clear() { size = 0; }
    // At least room bytes free after the text; where they begin.
    char* Room(std::size_t room) {
        if (capacity - size < room)
            Grow(room);
        return data.get() + size;
    }
    // The text now ends at end, within the room last asked for.
    void EndAt(const char* end) { size = static_cast<std::size_t>(end - data.get()); }
    void Append(std::string_view text);
    void Append(char c) { *Room(1) = c, ++size; }
    void Grow(std::size_t room);
};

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
CaseRows AppendCaseRows(std::uint64_t caseNumber, std::string_view line, RowText& out,
                        std::string& message);

// The same for a line that begins with its case's name (--id), which the rows' case field shows
// in place of the line's number. A line without a valid name is bad_input, and its case field is
// the line's number, caseNumber, so that the row can still be traced to its line.
CaseRows AppendNamedCaseRows(std::uint64_t caseNumber, std::string_view line, RowText& out,
                             std::string& message);

// The row of a line longer than kMaxBatchLineLength, whose first kBatchLongLineHead bytes are
// head; with named, the case is the name that begins head, or the line's number without one or
// when the name does not end within kMaxBatchNameLength bytes, which the message then says.
void AppendTooLongRow(std::uint64_t caseNumber, std::string_view head, bool named, RowText& out);

// The rows' parts, for a writer of the batch's rows beside its run (the Python module's to_csv):
// the row of one point of a case, its numbers in the columns' order, x y z PF1 PF2 sum angle
// residual latitude longitude; the row of a case without a point, with its status and message;
// and a name as the case field, quoted where CSV needs it.
void AppendPointRow(std::string_view caseField, int i, int j,
                    const double (&numbers)[kNumberColumns], RowText& out);
void AppendRowWithoutPoint(std::string_view caseField, std::string_view status,
                           std::string_view message, RowText& out);
void AppendCaseField(std::string_view name, RowText& out);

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
                    const RowOptions& options, RowText& out, std::string& message);

}  // namespace prunik::batch
