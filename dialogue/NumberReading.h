// Reading numbers from the keyboard token by token: characters with a code of 32
// or less are skipped, the token runs to the next such character, and whatever
// follows it on the line is left for the next read.
#pragma once

#include <cstdint>
#include <string_view>

// The tokens' grammar and their conversion, which the batch shares.
#include "case/NumberGrammar.h"

namespace prunik::dialogue {

// What the last read found.
enum class ReadStatus {
    Number,      // a number of the kind asked for
    NotANumber,  // a token that isn't one; the read gave 0
    InputEnded,  // standard input has ended; the read gave 0
};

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

}  // namespace prunik::dialogue
