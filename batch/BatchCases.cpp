#include "batch/BatchCases.h"

namespace prunik::batch {

std::string TooLongMessage(bool english) {
    return (english ? "the line is longer than " : "radek je delsi nez ") +
           std::to_string(kMaxBatchLineLength) + (english ? " bytes" : " bajtu");
}

void ReadLineCase(LineRead read, std::string_view line, bool named, LineCase& out,
                  std::string& message, bool english) {
    out.named = false;
    out.name = {};
    if (read == LineRead::TooLong) {
        // Even a comment that long is a row: the line can't be told from its head.
        message = TooLongMessage(english);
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
        message = (english ? "the line and the case's name are longer than "
                           : "radek i nazev pripadu jsou delsi nez ") +
                  std::to_string(kMaxBatchNameLength) + (english ? " bytes" : " bajtu");
        return;
    }
    if (!named) {
        out.content = ParseBatchLine(line, out.values, message, english);
        return;
    }
    if (IsSkippedLine(line)) {
        out.content = LineContent::Skipped;
        return;
    }
    std::string_view rest = line;
    if (!SplitCaseName(rest, out.name, message, english)) {
        out.content = LineContent::Bad;
        return;
    }
    out.named = true;
    out.content = ParseBatchValues(rest, out.values, message, true, english);
}

bool HeaderRule::IsHeader(LineRead read, std::string_view line) {
    if (seen || (read == LineRead::Line && IsSkippedLine(line)))
        return false;
    seen = true;
    return read == LineRead::Line && IsHeaderLine(line);
}

}  // namespace prunik::batch
