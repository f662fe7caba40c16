#include "dialogue/NumberReading.h"

#include <string>

#include "console/StandardStreams.h"

namespace prunik::dialogue {

using namespace cases;
using namespace console;

namespace {

// Codes up to the blank separate tokens: blanks, line ends, control characters.
constexpr int kLastSeparatorCode = 32;

// What the last read found, and what it took.
struct LastReadRecord {
    ReadStatus status = ReadStatus::Number;
    std::string token;
    bool openedALine = false;
};

LastReadRecord Last;

// Takes the next token of at most maxLength characters; false when the input
// ends before one starts.
bool ReadToken(int maxLength, std::string& token) {
    token.clear();
    bool openedALine = InputIsBetweenLines();
    int character = ReadInputCharacter();
    while (character >= 0 && character <= kLastSeparatorCode) {
        // An empty line moved the console's echo one row down.
        if (character == '\n')
            openedALine = false;
        character = ReadInputCharacter();
    }
    Last.openedALine = openedALine;
    if (character < 0)
        return false;
    for (;;) {
        token += static_cast<char>(character);
        if (static_cast<int>(token.size()) == maxLength)
            break;
        character = ReadInputCharacter();
        // The separator after a token is taken with it, as the console's
        // reader does; the next read skips separators anyway.
        if (character < 0 || character <= kLastSeparatorCode)
            break;
    }
    return true;
}

}  // namespace

std::int32_t ReadWholeNumber() {
    if (!ReadToken(kWholeTokenLength, Last.token)) {
        Last.status = ReadStatus::InputEnded;
        return 0;
    }
    std::int32_t number = 0;
    Last.status =
        ParseWholeNumber(Last.token, number) ? ReadStatus::Number : ReadStatus::NotANumber;
    return Last.status == ReadStatus::Number ? number : 0;
}

double ReadRealNumber() {
    if (!ReadToken(kRealTokenLength, Last.token)) {
        Last.status = ReadStatus::InputEnded;
        return 0.0;
    }
    double number = 0.0;
    Last.status = ParseRealNumber(Last.token, number) ? ReadStatus::Number : ReadStatus::NotANumber;
    return Last.status == ReadStatus::Number ? number : 0.0;
}

ReadStatus LastReadStatus() {
    return Last.status;
}

std::string_view LastToken() {
    return Last.token;
}

bool LastTokenOpenedALine() {
    return Last.openedALine;
}

}  // namespace prunik::dialogue
