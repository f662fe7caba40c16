#include "batch/BatchRows.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "batch/BatchCases.h"
#include "batch/BatchGeoJson.h"
#include "case/Case.h"
#include "case/ReportedPoints.h"
#include "digits/ShortestDigits.h"

namespace prunik::batch {

using namespace cases;
using namespace digits;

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

// The case field of a numbered line: its number.
struct CaseNumberText {
    char digits[24];
    std::string_view text;
    explicit CaseNumberText(std::uint64_t caseNumber) {
        auto result = std::to_chars(digits, digits + sizeof digits, caseNumber);
        text = std::string_view(digits, static_cast<std::size_t>(result.ptr - digits));
    }
};

void AppendPointRow(std::string_view caseField, const ReportedPoint& point, std::string& out) {
    const double numbers[kRowNumbers] = {
        point.x,   point.y,     point.z,        point.PF1,      point.PF2,
        point.sum, point.angle, point.residual, point.latitude, point.longitude};
    batch::AppendPointRow(caseField, point.i, point.j, numbers, out);
}

// The rows of a line's values, once its case field is known; a refusal's message in English with
// english.
CaseRows AppendValueRows(std::string_view caseField, LineContent content,
                         const double (&v)[kVariableCount], std::string& out,
                         const std::string& message, bool english = false) {
    switch (content) {
        case LineContent::Skipped:
            return CaseRows::Skipped;
        case LineContent::Bad:
            AppendRowWithoutPoint(caseField, "bad_input", message, out);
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
        AppendRowWithoutPoint(caseField, "refused",
                              english ? CauseEnglish(result.refusal) : CauseMessage(result.refusal),
                              out);
        return CaseRows::Refused;
    }
    ReportedPoints list;
    ListReportedPoints(result, inputs.ag, inputs.bg, list);
    for (int k = 0; k < list.count; ++k)
        AppendPointRow(caseField, list.points[k], out);
    if (list.count == 0) {
        AppendRowWithoutPoint(caseField, "none", "", out);
        return CaseRows::None;
    }
    return CaseRows::Ok;
}

// A name as the case field: a name holds no comma or line end, but it may hold a quote.
CaseRows AppendRowsOfName(std::string_view name, LineContent content,
                          const double (&v)[kVariableCount], std::string& out,
                          const std::string& message, bool english = false) {
    if (name.find('"') == std::string_view::npos)
        return AppendValueRows(name, content, v, out, message, english);
    std::string quoted;
    AppendField(name, quoted);
    return AppendValueRows(quoted, content, v, out, message, english);
}

// The features of a line's case, its points; a line without a point has none.
CaseRows AppendFeatures(const FeatureCase& c, const LineCase& lineCase, std::string& out) {
    if (lineCase.content != LineContent::Values)
        return lineCase.content == LineContent::Bad ? CaseRows::BadInput : CaseRows::Skipped;
    RunInputsRecord inputs;
    BindValues(lineCase.values, inputs);
    CaseResult result;
    ComputeCase(inputs, result);
    if (result.status != CaseStatus::Computed)
        return CaseRows::Refused;
    ReportedPoints list;
    ListReportedPoints(result, inputs.ag, inputs.bg, list);
    for (int k = 0; k < list.count; ++k) {
        const ReportedPoint& p = list.points[k];
        const double numbers[kPointNumbers] = {p.x,   p.y,     p.z,        p.PF1,      p.PF2,
                                               p.sum, p.angle, p.residual, p.latitude, p.longitude};
        // Each after ",\n": the run drops the comma that the first would begin with.
        AppendGeoJsonFeature(c, p.i, p.j, numbers, false, out);
    }
    return list.count > 0 ? CaseRows::Ok : CaseRows::None;
}

}  // namespace

void AppendRowWithoutPoint(std::string_view caseField, std::string_view status,
                           std::string_view message, std::string& out) {
    out += caseField;
    out += ',';
    out += status;
    out += ",,,,,,,,,,,,,";
    AppendField(message, out);
    out += '\n';
}

void AppendPointRow(std::string_view caseField, int i, int j, const double (&numbers)[kRowNumbers],
                    std::string& out) {
    // The row after its case is put together in place and appended once: "ok", two indices and
    // its numbers of at most 24 characters each, with their commas.
    char row[4 + 4 + kRowNumbers * 25 + 2];
    char* end = row + sizeof row;
    const char indices[] = {
        ',', 'o', 'k', ',', static_cast<char>('0' + i), ',', static_cast<char>('0' + j)};
    char* at = std::copy(std::begin(indices), std::end(indices), row);
    for (double v : numbers) {
        *at++ = ',';
        at = ShortestDigits(v, at, end);  // the shortest text that reads back as v
    }
    *at++ = ',';
    *at++ = '\n';
    out += caseField;
    out.append(row, at);
}

void AppendCaseField(std::string_view name, std::string& out) {
    AppendField(name, out);
}

CaseRows AppendCaseRows(std::uint64_t caseNumber, std::string_view line, std::string& out,
                        std::string& message) {
    double v[kVariableCount];
    const LineContent content = ParseBatchLine(line, v, message);
    if (content == LineContent::Skipped)
        return CaseRows::Skipped;
    return AppendValueRows(CaseNumberText(caseNumber).text, content, v, out, message);
}

CaseRows AppendNamedCaseRows(std::uint64_t caseNumber, std::string_view line, std::string& out,
                             std::string& message) {
    if (IsSkippedLine(line))
        return CaseRows::Skipped;
    double v[kVariableCount];
    std::string_view name;
    if (!SplitCaseName(line, name, message))
        return AppendValueRows(CaseNumberText(caseNumber).text, LineContent::Bad, v, out, message);
    return AppendRowsOfName(name, ParseBatchValues(line, v, message, true), v, out, message);
}

void AppendTooLongRow(std::uint64_t caseNumber, std::string_view head, bool named,
                      std::string& out) {
    LineCase lineCase;
    std::string message;
    ReadLineCase(LineRead::TooLong, head, named, lineCase, message);
    const double v[kVariableCount] = {};
    if (lineCase.named)
        AppendRowsOfName(lineCase.name, LineContent::Bad, v, out, message);
    else
        AppendValueRows(CaseNumberText(caseNumber).text, LineContent::Bad, v, out, message);
}

std::string_view RowsOpening(const RowOptions& options) {
    return options.format == BatchFormat::GeoJson ? kGeoJsonOpening : kBatchHeader;
}

std::string_view RowsClosing(const RowOptions& options) {
    return options.format == BatchFormat::GeoJson ? kGeoJsonClosing : std::string_view();
}

bool AppendLineRows(std::uint64_t number, LineRead read, std::string_view line,
                    const RowOptions& options, std::string& out, std::string& message) {
    LineCase lineCase;
    ReadLineCase(read, line, options.named, lineCase, message, options.english);
    if (lineCase.content == LineContent::Skipped)
        return false;
    if (options.format == BatchFormat::GeoJson)
        return AppendFeatures({lineCase.named ? lineCase.name : std::string_view(), number},
                              lineCase, out) == CaseRows::BadInput;
    const CaseRows rows = lineCase.named
                              ? AppendRowsOfName(lineCase.name, lineCase.content, lineCase.values,
                                                 out, message, options.english)
                              : AppendValueRows(CaseNumberText(number).text, lineCase.content,
                                                lineCase.values, out, message, options.english);
    return rows == CaseRows::BadInput;
}

}  // namespace prunik::batch
