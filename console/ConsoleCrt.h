// The console screen module: a text window over the console screen buffer and a
// current text attribute, with colour changes, window-relative cursor placement
// and clearing. It writes no text; the dialogue writes through the standard
// output stream at the cursor placed here, in the attribute set here.
#pragma once

#include <cstdint>

#include "platform/console/Console.h"

namespace prunik::console {

// A rectangle of screen-buffer cells, inclusive and 0-based.
struct ConsoleRect {
    std::int16_t left, top, right, bottom;
};

struct ConsoleSize {
    std::int16_t width, height;
};

// The module's state; all zero before initialisation.
struct ConsoleCrtFields {
    // The text window; after initialisation the whole screen buffer, never changed.
    ConsoleRect TextWindow;
    // Attribute for colour changes and clearing: low nibble foreground, high
    // nibble background; in a nibble bit 0 is blue, 1 green, 2 red, 3 intensity.
    std::uint8_t CurrentAttribute;
    // Size of the console screen buffer in cells; a wider console counts as
    // kConsoleColumns wide.
    ConsoleSize BufferSize;
    // Rows of the buffer that the console shows at once: the terminal's rows,
    // or the height of a Windows console's window over a taller buffer.
    std::int16_t VisibleRows;
    // The handle behind standard output, the target of every console call.
    platform::PlatformHandle OutputHandle;
};

extern ConsoleCrtFields ConsoleCrt;

// Opens the standard streams and reads the screen buffer. When standard output
// is not a console, the fields other than OutputHandle stay zero and the error
// waits for the first write's I/O check.
void InitConsole();

// Only the low four bits of the colour count.
void SetTextColor(std::uint8_t colour);
void SetTextBackground(std::uint8_t colour);

// Column and row are 1-based and relative to the text window; a position
// outside the window leaves the cursor where it was.
void MoveCursor(std::int16_t column, std::int16_t row);

// Blanks the text window in CurrentAttribute and puts the cursor in its
// top-left cell.
void ClearScreen();

// Sets the console cursor to a 0-based buffer cell, unchecked.
void SetBufferCursor(std::int16_t x, std::int16_t y);

}  // namespace prunik::console
