#include "dialogue/BatchLines.h"

#include <cstring>

#include "dialogue/NumberReading.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The variable's name as the table labels it, without its number: "F1[1]", ..., "bg".
std::string_view FieldName(int k) {
    static const VariableTableRecord kLabels{};
    std::string_view label = kLabels.label[k];
    return label.substr(label.find(". ") + 2);
}

// At most this much of an offending text is quoted in a message.
constexpr std::size_t kQuotedLength = 40;

// The text as a message shows it: printable ASCII as it is, other bytes as \xHH, and cut short
// with "..." beyond kQuotedLength bytes.
void Quote(std::string_view text, std::string& message) {
    constexpr char kHex[] = "0123456789ABCDEF";
    message += '\'';
    for (std::size_t i = 0; i < text.size() && i < kQuotedLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 127) {
            message += static_cast<char>(c);
        } else {
            message += "\\x";
            message += kHex[c >> 4];
            message += kHex[c & 15];
        }
    }
    if (text.size() > kQuotedLength)
        message += "...";
    message += '\'';
}

// "pole k (name)"; a field beyond the thirteenth has no name.
void NameField(int k, std::string& message) {
    message += "pole ";
    message += std::to_string(k);
    if (k > kVariableCount)
        return;
    message += " (";
    message += FieldName(k);
    message += ")";
}

}  // namespace

void OpenLineReader(BatchLineReader& reader, ByteSource source, void* context) {
    reader.source = source;
    reader.context = context;
    reader.buffer.resize(kBatchReaderBufferSize);
    reader.begin = reader.end = 0;
    reader.sourceEnded = reader.sourceFailed = false;
}

namespace {

// Reads more into the free end of the buffer, first moving what is left to its start. False when
// nothing more came.
bool Refill(BatchLineReader& reader) {
    if (reader.sourceEnded || reader.sourceFailed)
        return false;
    if (reader.begin > 0) {
        std::memmove(reader.buffer.data(), reader.buffer.data() + reader.begin,
                     reader.end - reader.begin);
        reader.end -= reader.begin;
        reader.begin = 0;
    }
    std::ptrdiff_t got = reader.source(reader.context, reader.buffer.data() + reader.end,
                                       kBatchReaderBufferSize - reader.end);
    if (got < 0) {
        reader.sourceFailed = true;
        return false;
    }
    if (got == 0) {
        reader.sourceEnded = true;
        return false;
    }
    reader.end += static_cast<std::size_t>(got);
    return true;
}

// The longest a line may be while its end is still unseen: the line, and a CR that may belong to
// a CRLF.
constexpr std::size_t kLongestOpenLine = kMaxBatchLineLength + 1;

}  // namespace

LineRead NextBatchLine(BatchLineReader& reader, std::string_view& line) {
    std::size_t searched = reader.begin;  // no LF in [begin, searched)
    for (;;) {
        const char* lf = static_cast<const char*>(
            std::memchr(reader.buffer.data() + searched, '\n', reader.end - searched));
        if (lf != nullptr) {
            std::size_t length =
                static_cast<std::size_t>(lf - (reader.buffer.data() + reader.begin));
            line = std::string_view(reader.buffer.data() + reader.begin, length);
            reader.begin += length + 1;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            return line.size() > kMaxBatchLineLength ? LineRead::TooLong : LineRead::Line;
        }
        searched = reader.end;
        if (reader.end - reader.begin > kLongestOpenLine) {
            // Too long whatever follows: drop what is read, then everything up to the next LF.
            for (;;) {
                reader.begin = reader.end = 0;
                if (!Refill(reader))
                    return reader.sourceFailed ? LineRead::ReadError : LineRead::TooLong;
                const char* end =
                    static_cast<const char*>(std::memchr(reader.buffer.data(), '\n', reader.end));
                if (end != nullptr) {
                    reader.begin = static_cast<std::size_t>(end - reader.buffer.data()) + 1;
                    return LineRead::TooLong;
                }
            }
        }
        const std::size_t before = reader.begin;
        if (!Refill(reader)) {
            if (reader.sourceFailed)
                return LineRead::ReadError;
            if (reader.begin == reader.end)
                return LineRead::End;
            // The last line has no line end.
            line = std::string_view(reader.buffer.data() + reader.begin, reader.end - reader.begin);
            reader.begin = reader.end;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            return line.size() > kMaxBatchLineLength ? LineRead::TooLong : LineRead::Line;
        }
        searched -= before - reader.begin;
    }
}

LineContent ParseBatchLine(std::string_view line, double (&values)[kVariableCount],
                           std::string& message) {
    std::size_t position = 0;
    while (position < line.size() && IsBlank(line[position]))
        ++position;
    if (position == line.size() || line[position] == '#')
        return LineContent::Skipped;

    int count = 0;
    for (;;) {
        const std::size_t start = position;
        while (position < line.size() && !IsBlank(line[position]) && line[position] != ',')
            ++position;
        const std::string_view field = line.substr(start, position - start);
        const int k = count + 1;
        if (field.empty()) {
            message.clear();
            NameField(k, message);
            message += " je prazdne: chybi hodnota pred carkou nebo za ni";
            return LineContent::Bad;
        }
        if (k <= kVariableCount) {
            // The dialog takes at most kRealTokenLength characters as one token, so a longer
            // field is no value it would accept.
            if (field.size() > static_cast<std::size_t>(kRealTokenLength) ||
                !ParseRealNumber(field, values[k - 1])) {
                message.clear();
                NameField(k, message);
                message += field.size() > static_cast<std::size_t>(kRealTokenLength)
                               ? " je delsi nez " + std::to_string(kRealTokenLength) + " znaku: "
                               : " neni konecne realne cislo: ";
                Quote(field, message);
                return LineContent::Bad;
            }
        }
        ++count;

        while (position < line.size() && IsBlank(line[position]))
            ++position;
        if (position == line.size())
            break;
        if (line[position] == ',') {
            ++position;
            while (position < line.size() && IsBlank(line[position]))
                ++position;
            if (position == line.size()) {
                message.clear();
                NameField(count + 1, message);
                message += " je prazdne: za posledni carkou neni hodnota";
                return LineContent::Bad;
            }
        }
    }
    if (count != kVariableCount) {
        message = "pocet hodnot je " + std::to_string(count) + ", ma byt " +
                  std::to_string(kVariableCount);
        if (count < kVariableCount) {
            message += ": chybi ";
            NameField(count + 1, message);
            if (count + 1 < kVariableCount) {
                message += " az " + std::to_string(kVariableCount) + " (";
                message += FieldName(kVariableCount);
                message += ")";
            }
        }
        return LineContent::Bad;
    }
    return LineContent::Values;
}
