// The batch's input lines: read from a byte source in chunks, at most kMaxBatchLineLength bytes
// each (a longer line is reported and its rest discarded, so memory never grows with it); what a
// line holds is BatchValues.h's. A line ends in LF, CR LF or CR alone. A UTF-8 byte-order mark at
// the start is skipped; UTF-16, LE or BE, with its byte-order mark or recognised by the zero bytes
// of its first two characters, is read as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prunik::batch {

// Longest line taken, without its line end.
inline constexpr std::size_t kMaxBatchLineLength = 64 * 1024;

// A case's name (--id) that a row carries ends within the first kMaxBatchNameLength bytes of its
// line, as every name of a line taken does: a line too long carries the name it begins with when
// the name ends there. A name that goes on is no name the row could carry whole.
inline constexpr std::size_t kMaxBatchNameLength = kMaxBatchLineLength;

// What the reader keeps of a line too long: its first kMaxBatchNameLength bytes and the one
// after them, which tells whether a name ends within them.
inline constexpr std::size_t kBatchLongLineHead = kMaxBatchNameLength + 1;

// Fills at most size bytes of buffer; returns how many, 0 at the end of the input, or −1 when the
// input can't be read.
using ByteSource = std::ptrdiff_t (*)(void* context, char* buffer, std::size_t size);

// What NextBatchLine found.
enum class LineRead {
    Line,       // a line, without its line end
    TooLong,    // a line longer than kMaxBatchLineLength, now skipped up to its end; line is its
                // first kBatchLongLineHead bytes
    End,        // the input has ended
    ReadError,  // the source failed; no more lines
};

// How the input's bytes are taken, as its first bytes tell.
enum class InputEncoding {
    Undecided,  // nothing read yet, or only the start of a byte-order mark
    Bytes,      // as they are (ASCII, or UTF-8 after its byte-order mark)
    Utf16LE,    // UTF-16 after FF FE, or whose first two characters end in a zero byte
    Utf16BE,    // UTF-16 after FE FF, or whose first two characters begin with a zero byte
};

// The reader's state: one fixed buffer of which [begin, end) is not yet taken.
struct BatchLineReader {
    ByteSource source;
    void* context;
    std::vector<char> buffer;  // kBatchReaderBufferSize bytes
    std::size_t begin;         // first byte not yet taken
    std::size_t end;           // one past the last byte read
    std::size_t lf;            // where the search for an LF stopped: at one, or at end
    std::size_t cr;            // the same for a CR
    bool lfMayFollow;          // the last line ended in a CR as the bytes held did: an LF that
                               // comes first is the rest of its CR LF
    bool sourceEnded;          // the source said 0: nothing more comes
    bool sourceFailed;         // the source said −1
    InputEncoding encoding;
    std::vector<char> raw;  // the first bytes, held until they tell the encoding, and then
                            // UTF-16 bytes read and not yet turned into UTF-8
    std::size_t rawSize;    // how many of raw's bytes are held
    bool rawEnded;          // the source ended while bytes were held
};

// The buffer holds the longest line, its line end, and a chunk to read into.
inline constexpr std::size_t kBatchReaderBufferSize = 4 * kMaxBatchLineLength;

// Starts reading the source from its beginning; line numbers are the caller's to count.
void OpenLineReader(BatchLineReader& reader, ByteSource source, void* context);

// The next line. line stays valid until the next call. A last line without a line end is a line.
LineRead NextBatchLine(BatchLineReader& reader, std::string_view& line);

}  // namespace prunik::batch
