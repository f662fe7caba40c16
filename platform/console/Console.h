// The console services that the console module is compiled against: the standard streams as
// the console uses them, and the buffer query, attribute, cursor and fills on the standard
// output handle. One implementation is linked, chosen at build time: the Windows console
// services (ConsoleWindows.cpp), VT/ANSI sequences on a POSIX terminal (Terminal*.cpp), or the
// in-memory test console (console/TestConsole.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/streams/Streams.h"

namespace prunik::platform {

// The console's width as the program uses it. The screens are laid out for 80
// columns: a wider console is used as one of 80, its first 80 columns showing
// the screens, with text wrapped at column 80 as an 80-column console wraps it.
inline constexpr std::int16_t kConsoleColumns = 80;

// Whatever the platform uses to name the standard output (a HANDLE, a file
// descriptor, a test buffer), widened to one integer type.
using PlatformHandle = std::intptr_t;

// What the screen-buffer query reports.
struct PlatformBufferInfo {
    std::int16_t width;          // buffer width in cells, at most kConsoleColumns
    std::int16_t height;         // buffer height in cells
    std::int16_t visibleHeight;  // rows that the console shows at once, at most height
    std::uint16_t attribute;     // the console's current character attribute
};

// Opens a standard stream for the console's use; false, with the operating
// system's error code, when the stream can't be used.
bool PlatformOpen(StandardStream stream, std::uint32_t& errorCode);

// The handle behind the standard output stream, once it is open.
PlatformHandle PlatformOutputHandle();

// Reads the screen buffer's size and attribute. On failure returns false and
// gives the operating system's error code. A buffer wider than kConsoleColumns
// is reported, filled and written as one of that width: cells are counted row
// by row in the first kConsoleColumns columns, a fill of the whole buffer
// blanks all of the console's own, and text wraps at the last of them.
bool PlatformQueryBuffer(PlatformHandle handle, PlatformBufferInfo& info, std::uint32_t& errorCode);

// The console services. Failures are silent: the console module reports none.
void PlatformSetAttribute(PlatformHandle handle, std::uint8_t attribute);
void PlatformSetCursor(PlatformHandle handle, std::int16_t x, std::int16_t y);
// Write one character, or one attribute, into count consecutive cells from
// cell (x, y), continuing row by row.
void PlatformFillCharacter(PlatformHandle handle, char character, std::uint32_t count,
                           std::int16_t x, std::int16_t y);
void PlatformFillAttribute(PlatformHandle handle, std::uint8_t attribute, std::uint32_t count,
                           std::int16_t x, std::int16_t y);

// Writes text to standard output. A Windows console gets it at once; a POSIX
// terminal gets it with the rest of the screen at the next PlatformFlushOutput
// (or sooner, when the screen outgrows the layer's buffer). Returns false, with
// the error code, when the stream failed.
bool PlatformWriteOutput(const char* text, std::size_t length, std::uint32_t& errorCode);

// Gives the console everything written and not yet shown, in one write where
// the console takes it. Returns false, with the error code, when the stream
// failed, also for a write of the console services since the last flush.
bool PlatformFlushOutput(std::uint32_t& errorCode);

// True when the next PlatformReadInput has its byte without waiting for the
// user: the rest of a line already taken.
bool PlatformInputIsTaken();

// The next byte of standard input, or -1 once the stream has ended or failed.
// A line is taken from the console's line input when its first byte is read,
// and the console echoes it then, at the cursor.
int PlatformReadInput();

// Writes a message to standard error (best effort): on a real console the one
// write of the streams (PlatformWrite), which the test console keeps instead.
void PlatformWriteError(const char* text, std::size_t length);

// The operating system's text for an error code, for messages.
const char* PlatformErrorText(std::uint32_t errorCode);

// Gives the console back as it was before the program: its own colours (and,
// on a POSIX terminal, its own mode), and the cursor at the start of a row, so
// that whatever comes next (the shell's prompt) starts on a fresh line below the
// last screen; on a POSIX terminal below every row that holds the program's
// text. Writes out what is held. Does nothing the second time, or when standard
// output is not a console. Ending the program does it, and so does a signal or
// console event that ends it.
void PlatformRestoreConsole();

// Ends the program with the given exit status, after PlatformRestoreConsole.
[[noreturn]] void PlatformExit(int status);

}  // namespace prunik::platform
