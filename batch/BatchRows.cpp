#include "batch/BatchRows.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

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

// The status of a row with a point, and the room its row takes after its case: the status with
// the commas around it, two one-digit indices with their commas, its numbers' rooms after a comma
// each, the empty message's comma and the line end.
constexpr std::string_view kOk = "ok";
constexpr std::size_t kPointRowRoom =
    1 + kOk.size() + 2 * 2 + kNumberColumns * (1 + kShortestDigitsRoom) + 1 + 1;

// A row with a point, put together in place in out: its numbers' shortest texts go straight in.
void AppendPointRow(std::string_view caseField, const ReportedPoint& point, RowText& out) {
    const double numbers[] = {point.x,        point.y,        point.z,     point.PF1,
                              point.PF2,      point.sum,      point.angle, point.residual,
                              point.latitude, point.longitude};
    static_assert(std::size(numbers) == kNumberColumns);
    char* at = out.Room(caseField.size() + kPointRowRoom);
    at = std::copy(caseField.begin(), caseField.end(), at);
    const char label[] = {',',
                          kOk[0],
                          kOk[1],
                          ',',
                          static_cast<char>('0' + point.i),
                          ',',
                          static_cast<char>('0' + point.j)};
    at = std::copy(std::begin(label), std::end(label), at);
    for (double v : numbers) {
        *at++ = ',';
        at = ShortestDigits(v, at,
                            at + kShortestDigitsRoom);  // the shortest text that reads back as v
    }
    *at++ = ',';
    *at++ = '\n';
    out.EndAt(at);
}

// The rows of a line's values, once its case field is known.
CaseRows AppendValueRows(std::string_view caseField, LineContent content,
                         const double (&v)[kVariableCount], RowText& out,
                         const std::string& message) {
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
        AppendRowWithoutPoint(caseField, "refused", CauseMessage(result.refusal), out);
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
                          const std::string& message) {
    if (name.find('"') == std::string_view::npos)
        return AppendValueRows(name, content, v, out, message);
    RowText quoted;
    AppendField(name, quoted);
    return AppendValueRows(quoted.View(), content, v, out, message);
}

}  // namespace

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

void AppendTooLongRow(std::uint64_t caseNumber, std::string_view head, bool named, RowText& out) {
    std::string message = "radek je delsi nez " + std::to_string(kMaxBatchLineLength) + " bajtu";
    const double v[kVariableCount] = {};
    std::string_view name;
    std::string ignored;
    std::string_view rest = head;
    if (named && !IsSkippedLine(head) && SplitCaseName(rest, name, ignored)) {
        if (head.size() - rest.size() <= kMaxBatchNameLength) {
            AppendRowsOfName(name, LineContent::Bad, v, out, message);
            return;
        }
        // Not cut to a part that another case's name may share: the line's number, as for a
        // name refused.
        message = "radek i nazev pripadu jsou delsi nez " + std::to_string(kMaxBatchNameLength) +
                  " bajtu";
    }
    AppendValueRows(CaseNumberText(caseNumber).text, LineContent::Bad, v, out, message);
}

bool AppendLineRows(std::uint64_t number, LineRead read, std::string_view line, bool named,
                    RowText& out, std::string& message) {
    if (read == LineRead::TooLong) {
        AppendTooLongRow(number, line, named, out);
        return true;
    }
    const CaseRows rows = named ? AppendNamedCaseRows(number, line, out, message)
                                : AppendCaseRows(number, line, out, message);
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
