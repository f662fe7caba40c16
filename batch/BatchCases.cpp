#include "batch/BatchCases.h"

namespace prunik::batch {

std::string TooLongMessage() {
    return "radek je delsi nez " + std::to_string(kMaxBatchLineLength) + " bajtu";
}

void ReadLineCase(LineRead read, std::string_view line, bool named, LineCase& out,
                  std::string& message) {
    out.named = false;
    out.name = {};
    if (read == LineRead::TooLong) {
        // Even a comment that long is a row: the line can't be told from its head.
        message = TooLongMessage();
        out.content = LineContent::Bad;
        std::string ignored;
        std::string_view rest = line;
        if (!named || IsSkippedLine(line) || !SplitCaseName(rest, out.name, ignored))
            return;
        out.named = line.size() - rest.size() <= kMaxBatchNameLength;
        if (out.named)
            return;
        // Not cut to a part that another case's name may share: the line's number, as for a
        // name refused.
        out.name = {};
        message = "radek i nazev pripadu jsou delsi nez " + std::to_string(kMaxBatchNameLength) +
                  " bajtu";
        return;
    }
    if (!named) {
        out.content = ParseBatchLine(line, out.values, message);
        return;
    }
    if (IsSkippedLine(line)) {
        out.content = LineContent::Skipped;
        return;
    }
    std::string_view rest = line;
    if (!SplitCaseName(rest, out.name, message)) {
        out.content = LineContent::Bad;
        return;
    }
    out.named = true;
    out.content = ParseBatchValues(rest, out.values, message, true);
}

bool HeaderRule::IsHeader(LineRead read, std::string_view line) {
    if (seen || (read == LineRead::Line && IsSkippedLine(line)))
        return false;
    seen = true;
    return read == LineRead::Line && IsHeaderLine(line);
}

}  // namespace prunik::batch
