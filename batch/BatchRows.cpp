#include "batch/BatchRows.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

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
void AppendField(std::string_view text, RowText& out) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.Append(text);
        return;
    }
    out.Append('"');
    for (char c : text) {
        if (c == '"')
            out.Append('"');
        out.Append(c);
    }
    out.Append('"');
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

// The status of a row with a point, and the room its row takes after its case: the status with
// the commas around it, two one-digit indices with their commas, its numbers' rooms after a comma
// each, the empty message's comma and the line end.
constexpr std::string_view kOk = "ok";
constexpr std::size_t kPointRowRoom =
    1 + kOk.size() + 2 * 2 + kNumberColumns * (1 + kShortestDigitsRoom) + 1 + 1;

void AppendPointRow(std::string_view caseField, const ReportedPoint& point, RowText& out) {
    const double numbers[kNumberColumns] = {
        point.x,   point.y,     point.z,        point.PF1,      point.PF2,
        point.sum, point.angle, point.residual, point.latitude, point.longitude};
    batch::AppendPointRow(caseField, point.i, point.j, numbers, out);
}

// The rows of a line's values, once its case field is known; a refusal's message in English with
// english.
CaseRows AppendValueRows(std::string_view caseField, LineContent content,
                         const double (&v)[kVariableCount], RowText& out,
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
    // The values in the variables' order, bound as every case's values are.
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
                          const double (&v)[kVariableCount], RowText& out,
                          const std::string& message, bool english = false) {
    if (name.find('"') == std::string_view::npos)
        return AppendValueRows(name, content, v, out, message, english);
    RowText quoted;
    AppendField(name, quoted);
    return AppendValueRows(quoted.View(), content, v, out, message, english);
}

// The features of a line's case, its points; a line without a point has none.
CaseRows AppendFeatures(const FeatureCase& c, const LineCase& lineCase, RowText& out) {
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
        const double numbers[kNumberColumns] = {p.x,   p.y,     p.z,        p.PF1,      p.PF2,
                                                p.sum, p.angle, p.residual, p.latitude, p.longitude};
        // Each after ",\n": the run drops the comma that the first would begin with.
        AppendGeoJsonFeature(c, p.i, p.j, numbers, false, out);
    }
    return list.count > 0 ? CaseRows::Ok : CaseRows::None;
}

}  // namespace

// A row without a point: the case, its status, the point's fields empty and the message.
void AppendRowWithoutPoint(std::string_view caseField, std::string_view status,
                           std::string_view message, RowText& out) {
    out.Append(caseField);
    out.Append(',');
    out.Append(status);
    out.Append(kEmptyPointFields);
    AppendField(message, out);
    out.Append('\n');
}

// A row with a point, put together in place in out: its numbers' shortest texts go straight in.
void AppendPointRow(std::string_view caseField, int i, int j,
                    const double (&numbers)[kNumberColumns], RowText& out) {
    char* at = out.Room(caseField.size() + kPointRowRoom);
    at = std::copy(caseField.begin(), caseField.end(), at);
    const char label[] = {
        ',', kOk[0], kOk[1], ',', static_cast<char>('0' + i), ',', static_cast<char>('0' + j)};
    at = std::copy(std::begin(label), std::end(label), at);
    for (double v : numbers) {
        *at++ = ',';
        at = ShortestDigits(v, at, at + kShortestDigitsRoom);  // the shortest text that reads back as v
    }
    *at++ = ',';
    *at++ = '\n';
    out.EndAt(at);
}

void AppendCaseField(std::string_view name, RowText& out) {
    AppendField(name, out);
}

CaseRows AppendCaseRows(std::uint64_t caseNumber, std::string_view line, RowText& out,
                        std::string& message) {
    double v[kVariableCount];
    const LineContent content = ParseBatchLine(line, v, message);
    if (content == LineContent::Skipped)
        return CaseRows::Skipped;
    return AppendValueRows(CaseNumberText(caseNumber).text, content, v, out, message);
}

CaseRows AppendNamedCaseRows(std::uint64_t caseNumber, std::string_view line, RowText& out,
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
                      RowText& out) {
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
                    const RowOptions& options, RowText& out, std::string& message) {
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

void RowText::Append(std::string_view text) {
    std::copy(text.begin(), text.end(), Room(text.size()));
    size += text.size();
}

void RowText::Grow(std::size_t room) {
    // Doubled, as a std::string grows, so that appending costs no more than once a byte.
    const std::size_t grown = std::max(2 * capacity, size + room);
    std::unique_ptr<char[]> larger(new char[grown]);
    std::copy(data.get(), data.get() + size, larger.get());
    data = std::move(larger);
    capacity = grown;
}

}  // namespace prunik::batch
