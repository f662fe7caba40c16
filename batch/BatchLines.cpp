#include "batch/BatchLines.h"

#include <algorithm>
#include <cstring>

namespace prunik::batch {

namespace {

// UTF-16 bytes read at a time.
constexpr std::size_t kRawChunk = 64 * 1024;

}  // namespace

void OpenLineReader(BatchLineReader& reader, ByteSource source, void* context) {
    reader.source = source;
    reader.context = context;
    reader.buffer.resize(kBatchReaderBufferSize);
    reader.begin = reader.end = 0;
    reader.lf = reader.cr = 0;
    reader.lfMayFollow = false;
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

// The bytes that tell UTF-16 without a byte-order mark: two characters below U+0100, each a
// zero byte and one that is not, the zero after it (little-endian) or before it (big-endian).
// Text of numbers has no zero byte otherwise, so two such characters leave no doubt.
constexpr std::size_t kUtf16Probe = 4;

// True while the first size bytes are those of UTF-16 text of the given byte order whose
// characters are below U+0100.
bool LooksLikeUtf16(const unsigned char* bytes, std::size_t size, bool little) {
    for (std::size_t k = 0; k < size; ++k)
        if ((bytes[k] == 0) != ((k % 2 == 1) == little))
            return false;
    return true;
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

// The most bytes of UTF-8 that one step of DecodeUtf16 writes: a surrogate pair's four.
constexpr std::size_t kLongestUtf8 = 4;

// Turns the UTF-16 bytes held in raw into UTF-8 at out, while at least kLongestUtf8 bytes are
// left before outEnd, keeping an incomplete unit or a high surrogate whose pair has not come yet,
// unless the input has ended. Returns the end of what it wrote.
char* DecodeUtf16(BatchLineReader& reader, char* out, const char* outEnd, bool ended) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(reader.raw.data());
    const bool little = reader.encoding == InputEncoding::Utf16LE;
    auto unit = [&](std::size_t at) -> std::uint32_t {
        return little ? bytes[at] | (bytes[at + 1] << 8) : (bytes[at] << 8) | bytes[at + 1];
    };
    std::size_t at = 0;
    while (at + 2 <= reader.rawSize && static_cast<std::size_t>(outEnd - out) >= kLongestUtf8) {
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
    if (ended && at + 1 == reader.rawSize &&
        static_cast<std::size_t>(outEnd - out) >= kLongestUtf8) {
        out = PutUtf8(kReplacement, out);  // an odd byte at the end
        at = reader.rawSize;
    }
    std::memmove(reader.raw.data(), reader.raw.data() + at, reader.rawSize - at);
    reader.rawSize -= at;
    return out;
}

// Decides how the input's bytes are taken from its first ones, held in raw until they can't be
// the start of a byte-order mark, nor of UTF-16 without one; a mark is dropped then. False, with
// nothing decided, when the source failed.
bool DecideEncoding(BatchLineReader& reader) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(reader.raw.data());
    for (;;) {
        const std::size_t held = reader.rawSize;
        const bool undecided = (MayBeMark(bytes, held) && held < 3) ||
                               (held < kUtf16Probe && (LooksLikeUtf16(bytes, held, true) ||
                                                       LooksLikeUtf16(bytes, held, false)));
        if (!undecided || reader.rawEnded)
            break;
        const std::ptrdiff_t got =
            reader.source(reader.context, reader.raw.data() + held, kRawChunk - held);
        if (got < 0)
            return false;
        reader.rawSize += static_cast<std::size_t>(got);
        // The source is not asked again once it has ended: a terminal would wait for more.
        reader.rawEnded = got == 0;
    }
    std::size_t mark = 0;
    reader.encoding = InputEncoding::Bytes;
    if (reader.rawSize >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        reader.encoding = InputEncoding::Utf16LE;
        mark = 2;
    } else if (reader.rawSize >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        reader.encoding = InputEncoding::Utf16BE;
        mark = 2;
    } else if (reader.rawSize >= 3 && std::memcmp(bytes, kUtf8Mark, 3) == 0) {
        mark = 3;
    } else if (reader.rawSize >= kUtf16Probe && LooksLikeUtf16(bytes, kUtf16Probe, true)) {
        reader.encoding = InputEncoding::Utf16LE;
    } else if (reader.rawSize >= kUtf16Probe && LooksLikeUtf16(bytes, kUtf16Probe, false)) {
        reader.encoding = InputEncoding::Utf16BE;
    }
    std::memmove(reader.raw.data(), reader.raw.data() + mark, reader.rawSize - mark);
    reader.rawSize -= mark;
    return true;
}

// The source through the input's encoding: fills at most size bytes (at least kLongestUtf8) of
// to, as the source does.
std::ptrdiff_t ReadDecoded(BatchLineReader& reader, char* to, std::size_t size) {
    if (reader.encoding == InputEncoding::Undecided && !DecideEncoding(reader))
        return -1;
    if (reader.encoding == InputEncoding::Bytes) {
        // What the decision held goes first.
        if (reader.rawSize > 0) {
            const std::size_t n = std::min(size, reader.rawSize);
            std::memcpy(to, reader.raw.data(), n);
            std::memmove(reader.raw.data(), reader.raw.data() + n, reader.rawSize - n);
            reader.rawSize -= n;
            return static_cast<std::ptrdiff_t>(n);
        }
        return reader.rawEnded ? 0 : reader.source(reader.context, to, size);
    }
    for (;;) {
        char* end = DecodeUtf16(reader, to, to + size, reader.rawEnded);
        if (end != to || reader.rawEnded)
            return end - to;
        // What is held makes no character yet: at most a unit and a half, and more comes. Two
        // bytes of UTF-16 make at most three of UTF-8, so what is read is bounded by size.
        const std::size_t room = std::min(kRawChunk, (size / 3) * 2);
        const std::ptrdiff_t got = reader.source(
            reader.context, reader.raw.data() + reader.rawSize,
            room > reader.rawSize ? room - reader.rawSize : kLongestUtf8 - reader.rawSize);
        if (got < 0)
            return got;
        reader.rawSize += static_cast<std::size_t>(got);
        reader.rawEnded = got == 0;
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
        // Where the searches for line ends stopped moves with the bytes.
        reader.lf = reader.lf > reader.begin ? reader.lf - reader.begin : 0;
        reader.cr = reader.cr > reader.begin ? reader.cr - reader.begin : 0;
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

// The first byte c at or after begin, or end when none is held. at is where the last search for
// c stopped: at c, or at end when there was none; each byte is searched once for each of LF and
// CR, however the lines end.
std::size_t NextOf(const BatchLineReader& reader, char c, std::size_t& at) {
    if (at < reader.begin)
        at = reader.begin;
    if (at < reader.end && reader.buffer[at] == c)
        return at;
    const void* found = std::memchr(reader.buffer.data() + at, c, reader.end - at);
    at = found != nullptr
             ? static_cast<std::size_t>(static_cast<const char*>(found) - reader.buffer.data())
             : reader.end;
    return at;
}

// The first line end (LF or CR) at or after begin, or end when none is held.
std::size_t NextLineEnd(BatchLineReader& reader) {
    const std::size_t lf = NextOf(reader, '\n', reader.lf);
    if (lf == reader.begin)
        return lf;
    return std::min(lf, NextOf(reader, '\r', reader.cr));
}

// Moves begin past the line end at at: an LF, a CR, or a CR and the LF after it, which may come
// with the next read.
void PassLineEnd(BatchLineReader& reader, std::size_t at) {
    reader.begin = at + 1;
    if (reader.buffer[at] != '\r')
        return;
    if (reader.begin < reader.end)
        reader.begin += reader.buffer[reader.begin] == '\n' ? 1 : 0;
    else
        reader.lfMayFollow = true;
}

// The line [begin, begin + length) found whole.
LineRead TakeLine(BatchLineReader& reader, std::size_t length, std::string_view& line) {
    line = std::string_view(reader.buffer.data() + reader.begin, length);
    if (line.size() <= kMaxBatchLineLength)
        return LineRead::Line;
    line = line.substr(0, kBatchLongLineHead);
    return LineRead::TooLong;
}

// A line longer than kMaxBatchLineLength whose end is not held: its head (kBatchLongLineHead
// bytes, no more than are held) stays at the buffer's start for the row, and what comes after is
// read behind it and dropped up to the line's end.
LineRead SkipLongLine(BatchLineReader& reader, std::string_view& line) {
    std::memmove(reader.buffer.data(), reader.buffer.data() + reader.begin, kBatchLongLineHead);
    line = std::string_view(reader.buffer.data(), kBatchLongLineHead);
    for (;;) {
        reader.begin = reader.end = reader.lf = reader.cr = kBatchLongLineHead;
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
        const std::size_t at = NextLineEnd(reader);
        if (at < reader.end) {
            PassLineEnd(reader, at);
            return LineRead::TooLong;
        }
    }
}

}  // namespace

LineRead NextBatchLine(BatchLineReader& reader, std::string_view& line) {
    if (reader.lfMayFollow) {
        // The last line ended in a CR at the end of what was held: an LF now is its CRLF's.
        reader.lfMayFollow = false;
        if (reader.begin < reader.end || Refill(reader))
            reader.begin += reader.buffer[reader.begin] == '\n' ? 1 : 0;
    }
    for (;;) {
        const std::size_t at = NextLineEnd(reader);
        if (at < reader.end) {
            const LineRead read = TakeLine(reader, at - reader.begin, line);
            PassLineEnd(reader, at);
            return read;
        }
        if (reader.end - reader.begin > kMaxBatchLineLength)
            return SkipLongLine(reader, line);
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
    }
}

}  // namespace prunik::batch
