// The operations that the dialogue's screens share: the closing read that ends the program, a
// line of blanks, and the blanking of whole rows. The main menu, the input dialog, the
// computation run and the results screen use them; none of them depends on another screen.
#pragma once

#include <cstdint>

namespace prunik::dialogue {

// Waits for one more entry, then ends the program with exit code 0.
[[noreturn]] void FinishProgram();

// Writes 80 blanks at the cursor, without a line end.
void WriteBlankLine();

// Blanks columns 1 to 79 of the rows firstRow to lastRow, cell by cell.
void ClearRows(std::int32_t firstRow, std::int32_t lastRow);

}  // namespace prunik::dialogue
