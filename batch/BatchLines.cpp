#include "batch/BatchLines.h"

#include <algorithm>
#include <cstring>

#include "case/NumberGrammar.h"

namespace {

// UTF-16 bytes read at a time.
constexpr std::size_t kRawChunk = 64 * 1024;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The variable's name: "F1[1]", ..., "bg".
std::string_view FieldName(int k) {
    return Variable(k).name;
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
    reader.encoding = InputEncoding::Undecided;
    reader.raw.resize(kRawChunk + 4);
    reader.rawSize = 0;
    reader.rawEnded = false;
}

namespace {

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

// True while the bytes held may still become a byte-order mark.
bool MayBeMark(const unsigned char* bytes, std::size_t size) {
    if (size == 0)
        return true;
    if (size <= 2 && (bytes[0] == 0xFF || bytes[0] == 0xFE))
        return size == 1 || bytes[1] == (bytes[0] == 0xFF ? 0xFE : 0xFF);
    return size < 3 && std::memcmp(bytes, kUtf8Mark, size) == 0;
}

// One UTF-16 code point as UTF-8; an unpaired surrogate becomes U+FFFD, which no field takes.
char* PutUtf8(std::uint32_t code, char* out) {
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Turns the UTF-16 bytes held in raw into UTF-8 at out, keeping an incomplete unit or a high
// surrogate whose pair has not come yet, unless the input has ended. Returns the end of out.
char* DecodeUtf16(BatchLineReader& reader, char* out, bool ended) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(reader.raw.data());
    const bool little = reader.encoding == InputEncoding::Utf16LE;
    auto unit = [&](std::size_t at) -> std::uint32_t {
        return little ? bytes[at] | (bytes[at + 1] << 8) : (bytes[at] << 8) | bytes[at + 1];
    };
    std::size_t at = 0;
    while (at + 2 <= reader.rawSize) {
        const std::uint32_t first = unit(at);
        if (first >= 0xD800 && first < 0xDC00) {
            if (at + 4 > reader.rawSize) {
                if (!ended)
                    break;
                out = PutUtf8(kReplacement, out);
                at += 2;
                continue;
            }
            const std::uint32_t second = unit(at + 2);
            if (second >= 0xDC00 && second < 0xE000) {
                out = PutUtf8(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00), out);
                at += 4;
            } else {
                out = PutUtf8(kReplacement, out);
                at += 2;
            }
            continue;
        }
        out = PutUtf8(first >= 0xDC00 && first < 0xE000 ? kReplacement : first, out);
        at += 2;
    }
    if (ended && at < reader.rawSize) {
        out = PutUtf8(kReplacement, out);  // an odd byte at the end
        at = reader.rawSize;
    }
    std::memmove(reader.raw.data(), reader.raw.data() + at, reader.rawSize - at);
    reader.rawSize -= at;
    return out;
}

// The source through the input's encoding: fills at most size bytes (at least 4) of to, as the
// source does. The first bytes are held until they can't be the start of a byte-order mark.
std::ptrdiff_t ReadDecoded(BatchLineReader& reader, char* to, std::size_t size) {
    while (reader.encoding == InputEncoding::Undecided) {
        const std::ptrdiff_t got =
            reader.source(reader.context, reader.raw.data() + reader.rawSize, 3 - reader.rawSize);
        if (got < 0)
            return got;
        reader.rawSize += static_cast<std::size_t>(got);
        const auto* bytes = reinterpret_cast<const unsigned char*>(reader.raw.data());
        if (got > 0 && MayBeMark(bytes, reader.rawSize) && reader.rawSize < 3)
            continue;
        std::size_t mark = 0;
        reader.encoding = InputEncoding::Bytes;
        if (reader.rawSize >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
            reader.encoding = InputEncoding::Utf16LE;
            mark = 2;
        } else if (reader.rawSize >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
            reader.encoding = InputEncoding::Utf16BE;
            mark = 2;
        } else if (reader.rawSize == 3 && std::memcmp(bytes, kUtf8Mark, 3) == 0) {
            mark = 3;
        }
        std::memmove(reader.raw.data(), reader.raw.data() + mark, reader.rawSize - mark);
        reader.rawSize -= mark;
        // The source is not asked again once it has ended: a terminal would wait for more.
        reader.rawEnded = got == 0;
        if (reader.encoding == InputEncoding::Bytes && reader.rawSize > 0) {
            const std::size_t n = reader.rawSize;
            std::memcpy(to, reader.raw.data(), n);
            reader.rawSize = 0;
            return static_cast<std::ptrdiff_t>(n);
        }
        if (got == 0 && reader.rawSize == 0)
            return 0;
    }
    if (reader.rawEnded)
        return 0;
    if (reader.encoding == InputEncoding::Bytes)
        return reader.source(reader.context, to, size);
    // Two bytes of UTF-16 make at most three of UTF-8, four at most four.
    for (;;) {
        const std::size_t room = std::min(kRawChunk, (size / 3) * 2) + 4 - reader.rawSize;
        const std::ptrdiff_t got =
            reader.source(reader.context, reader.raw.data() + reader.rawSize, room - 4);
        if (got < 0)
            return got;
        reader.rawSize += static_cast<std::size_t>(got);
        reader.rawEnded = got == 0;
        char* end = DecodeUtf16(reader, to, got == 0);
        if (end != to || got == 0)
            return end - to;
    }
}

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
    std::ptrdiff_t got =
        ReadDecoded(reader, reader.buffer.data() + reader.end, kBatchReaderBufferSize - reader.end);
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

// The line [begin, begin + length) found whole; its CR, if it ends in CRLF, dropped.
LineRead TakeLine(BatchLineReader& reader, std::size_t length, std::string_view& line) {
    line = std::string_view(reader.buffer.data() + reader.begin, length);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.size() <= kMaxBatchLineLength)
        return LineRead::Line;
    line = line.substr(0, kMaxBatchLineLength);
    return LineRead::TooLong;
}

}  // namespace

LineRead NextBatchLine(BatchLineReader& reader, std::string_view& line) {
    std::size_t searched = reader.begin;  // no LF in [begin, searched)
    for (;;) {
        const char* lf = static_cast<const char*>(
            std::memchr(reader.buffer.data() + searched, '\n', reader.end - searched));
        if (lf != nullptr) {
            std::size_t length =
                static_cast<std::size_t>(lf - (reader.buffer.data() + reader.begin));
            const LineRead read = TakeLine(reader, length, line);
            reader.begin += length + 1;
            return read;
        }
        searched = reader.end;
        if (reader.end - reader.begin > kLongestOpenLine) {
            // Too long whatever follows: its head stays at the buffer's start for the row, and
            // what comes after is read behind it and dropped up to the next LF.
            std::memmove(reader.buffer.data(), reader.buffer.data() + reader.begin,
                         kMaxBatchLineLength);
            line = std::string_view(reader.buffer.data(), kMaxBatchLineLength);
            for (;;) {
                reader.begin = reader.end = kMaxBatchLineLength;
                if (reader.sourceEnded || reader.sourceFailed)
                    return reader.sourceFailed ? LineRead::ReadError : LineRead::TooLong;
                const std::ptrdiff_t got = ReadDecoded(reader, reader.buffer.data() + reader.end,
                                                       kBatchReaderBufferSize - reader.end);
                if (got < 0) {
                    reader.sourceFailed = true;
                    return LineRead::ReadError;
                }
                if (got == 0) {
                    reader.sourceEnded = true;
                    return LineRead::TooLong;
                }
                reader.end += static_cast<std::size_t>(got);
                const char* end = static_cast<const char*>(std::memchr(
                    reader.buffer.data() + reader.begin, '\n', reader.end - reader.begin));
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
            const LineRead read = TakeLine(reader, reader.end - reader.begin, line);
            reader.begin = reader.end;
            return read;
        }
        searched -= before - reader.begin;
    }
}

namespace {

bool IsSeparator(char c) {
    return IsBlank(c) || c == ',';
}

}  // namespace

std::size_t ReadNumberField(std::string_view line, std::size_t position, bool& ok, double& value) {
    const std::string_view rest(line.data() + position, line.size() - position);
    std::size_t length = ScanRealNumber(rest, ok, value);
    if (length < rest.size() && !IsSeparator(rest[length])) {
        // More than a number: the field goes on to its separator, and is none.
        ok = false;
        while (length < rest.size() && !IsSeparator(rest[length]))
            ++length;
    }
    // The dialog takes no longer token whole.
    if (length > static_cast<std::size_t>(kRealTokenLength))
        ok = false;
    return position + length;
}

bool IsSkippedLine(std::string_view line) {
    std::size_t position = 0;
    while (position < line.size() && IsBlank(line[position]))
        ++position;
    return position == line.size() || line[position] == '#';
}

bool SplitCaseName(std::string_view& line, std::string_view& name, std::string& message) {
    std::size_t position = 0;
    while (position < line.size() && IsBlank(line[position]))
        ++position;
    const std::size_t start = position;
    bool printable = true;
    while (position < line.size() && !IsSeparator(line[position])) {
        const unsigned char c = static_cast<unsigned char>(line[position]);
        printable = printable && c > 32 && c != 127;
        ++position;
    }
    name = line.substr(start, position - start);
    if (name.empty() || !printable) {
        message = name.empty() ? "nazev pripadu chybi: radek zacina carkou"
                               : "nazev pripadu obsahuje ridici znak: ";
        if (!name.empty())
            Quote(name, message);
        return false;
    }
    line.remove_prefix(position);
    return true;
}

LineContent ParseBatchLine(std::string_view line, double (&values)[kVariableCount],
                           std::string& message) {
    if (IsSkippedLine(line))
        return LineContent::Skipped;
    return ParseBatchValues(line, values, message);
}

LineContent ParseBatchValues(std::string_view line, double (&values)[kVariableCount],
                             std::string& message, bool afterName) {
    std::size_t position = 0;
    while (position < line.size() && IsBlank(line[position]))
        ++position;
    if (afterName && position < line.size() && line[position] == ',') {
        ++position;
        while (position < line.size() && IsBlank(line[position]))
            ++position;
        if (position == line.size()) {
            message.clear();
            NameField(1, message);
            message += " je prazdne: za posledni carkou neni hodnota";
            return LineContent::Bad;
        }
    }

    int count = 0;
    while (position < line.size()) {
        const std::size_t start = position;
        const int k = count + 1;
        double value = 0;
        bool ok = false;
        position = ReadNumberField(line, position, ok, value);
        if (position == start) {
            message.clear();
            NameField(k, message);
            message += " je prazdne: chybi hodnota pred carkou nebo za ni";
            return LineContent::Bad;
        }
        if (k <= kVariableCount) {
            if (!ok) {
                const std::string_view field = line.substr(start, position - start);
                message.clear();
                NameField(k, message);
                // The dialog takes at most kRealTokenLength characters as one token, so a
                // longer field is no value it would accept.
                message += field.size() > static_cast<std::size_t>(kRealTokenLength)
                               ? " je delsi nez " + std::to_string(kRealTokenLength) + " znaku: "
                               : " neni konecne realne cislo: ";
                Quote(field, message);
                return LineContent::Bad;
            }
            values[k - 1] = value;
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
