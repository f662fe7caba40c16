// Reading numbers from the keyboard token by token: characters with a code of 32
// or less are skipped, the token runs to the next such character, and whatever
// follows it on the line is left for the next read.
#pragma once

#include <cstdint>
#include <string_view>

// Longest tokens taken; the rest of a longer run is left for the next read.
inline constexpr int kWholeTokenLength = 32;
inline constexpr int kRealTokenLength = 64;

// What the last read found.
enum class ReadStatus {
    Number,      // a number of the kind asked for
    NotANumber,  // a token that isn't one; the read gave 0
    InputEnded,  // standard input has ended; the read gave 0
};

// Converts a whole-number token: an optional sign and decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X", in the signed 32-bit
// range. Returns false, leaving number alone, for anything else.
bool ParseWholeNumber(std::string_view token, std::int32_t& number);

// Converts a real-number token: an optional sign, digits with an optional "."
// and fraction (at least one digit in all), and an optional exponent after "E"
// or "e" with an optional sign. The value is correctly rounded; a value beyond
// the range of a double is rejected, one below it becomes a zero of its sign.
bool ParseRealNumber(std::string_view token, double& number);

// The next whole number of the input; 0 when the token isn't one or the input
// has ended, as LastReadStatus tells.
std::int32_t ReadWholeNumber();

// The next real number of the input; 0 when the token isn't one or the input
// has ended, as LastReadStatus tells.
double ReadRealNumber();

// What the last ReadWholeNumber or ReadRealNumber found.
ReadStatus LastReadStatus();

// The token that the last read took, empty when the input had ended.
std::string_view LastToken();

// True when the last read's token was typed as a line of its own after the
// read began, so that the console echoed it at the cursor where the read
// began; false for a token left over from a line read before, or typed below
// empty lines.
bool LastTokenOpenedALine();
