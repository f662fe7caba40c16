// A second, independent statement of what the number readers accept, for the
// fuzzer and its corpus test: tokens are runs of bytes above the blank, whole
// and real tokens are matched by regular expressions, and values come from the
// C library's strtoll, strtoull and strtod (the program never changes the C
// locale, so "." is the decimal point).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prunik::fuzz {

enum class OracleStatus { Number, NotANumber, InputEnded };

// What one read should give.
struct OracleRead {
    OracleStatus status;
    std::int32_t whole;  // for a whole read that found a number, else 0
    double real;         // for a real read that found a number, else 0
    // For a read that found a token: the 1-based line it lies on, which is
    // also how many lines the reader may have taken by then.
    int line;
};

// Longest token of each kind; a longer run of bytes is cut there, and the rest
// starts the next token.
inline constexpr std::size_t kOracleWholeLength = 32;
inline constexpr std::size_t kOracleRealLength = 64;

// The grammar and the conversion of a single token.
bool OracleWholeToken(std::string_view token, std::int32_t& value);
bool OracleRealToken(std::string_view token, double& value);

// The input as the reader sees it: the typed lines, each followed by its line
// end, and a position in them.
struct OracleInput {
    std::vector<std::string> lines;
    std::size_t line = 0;    // index of the line being read
    std::size_t column = 0;  // next byte of that line; its size is the line end
};

// Splits bytes into typed lines at each line feed; what follows the last line
// feed (if anything) is one more line.
OracleInput OracleInputFrom(std::string_view bytes);

// The next read of the kind asked for, advancing the input.
OracleRead OracleNextRead(OracleInput& input, bool whole);

}  // namespace prunik::fuzz
