// The batch's input: lines read from a byte source in chunks, at most kMaxBatchLineLength bytes
// each (a longer line is reported and its rest discarded, so memory never grows with it), and the
// thirteen values of one case line, in the order of the variable table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/InputDialog.h"

// Longest line taken, without its line end.
inline constexpr std::size_t kMaxBatchLineLength = 64 * 1024;

// Fills at most size bytes of buffer; returns how many, 0 at the end of the input, or −1 when the
// input can't be read.
using ByteSource = std::ptrdiff_t (*)(void* context, char* buffer, std::size_t size);

// What NextBatchLine found.
enum class LineRead {
    Line,       // a line, without its LF or CRLF
    TooLong,    // a line longer than kMaxBatchLineLength, now skipped up to its end
    End,        // the input has ended
    ReadError,  // the source failed; no more lines
};

// The reader's state: one fixed buffer of which [begin, end) is not yet taken.
struct BatchLineReader {
    ByteSource source;
    void* context;
    std::vector<char> buffer;  // kBatchReaderBufferSize bytes
    std::size_t begin;         // first byte not yet taken
    std::size_t end;           // one past the last byte read
    bool sourceEnded;          // the source said 0: nothing more comes
    bool sourceFailed;         // the source said −1
};

// The buffer holds the longest line, its CR and LF, and a chunk to read into.
inline constexpr std::size_t kBatchReaderBufferSize = 4 * kMaxBatchLineLength;

// Starts reading the source from its beginning; line numbers are the caller's to count.
void OpenLineReader(BatchLineReader& reader, ByteSource source, void* context);

// The next line. line stays valid until the next call. A last line without a line end is a line.
LineRead NextBatchLine(BatchLineReader& reader, std::string_view& line);

// What one line holds.
enum class LineContent {
    Skipped,  // empty, only blanks and tabs, or its first non-blank character is "#"
    Values,   // thirteen numbers
    Bad,      // anything else
};

// Splits the line into values separated by blanks, tabs, or a comma with optional blanks around
// it, and reads each as the input dialog reads a real number (ParseRealNumber, tokens of at most
// kRealTokenLength characters). values[0..12] is set for Values; message says, for Bad, what is
// wrong and where, in Czech without diacritics.
LineContent ParseBatchLine(std::string_view line, double (&values)[kVariableCount],
                           std::string& message);
