#include "dialogue/DialogueOperations.h"

#include <string>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "dialogue/NumberReading.h"

namespace prunik::dialogue {

using namespace console;

namespace {

constexpr const char* kBlankLine =
    "                                                                                ";
static_assert(std::char_traits<char>::length(kBlankLine) == 80);

// The last column that ClearRows blanks; column 80 is left alone, so that a
// blank there can't move the console's cursor to the next row.
constexpr std::int16_t kLastClearedColumn = 79;

constexpr int kExitSuccess = 0;

}  // namespace

void FinishProgram() {
    // Any entry ends the program, a whole number or not; so does the end of
    // the input.
    (void)ReadWholeNumber();
    EndProgram(kExitSuccess);
}

void WriteBlankLine() {
    WriteText(kBlankLine);
}

void ClearRows(std::int32_t firstRow, std::int32_t lastRow) {
    for (std::int32_t row = firstRow; row <= lastRow; ++row) {
        for (std::int16_t column = 1; column <= kLastClearedColumn; ++column) {
            MoveCursor(column, static_cast<std::int16_t>(row));
            WriteText(" ");
        }
    }
}

}  // namespace prunik::dialogue
