// The in-memory test console: a screen buffer with a character and an attribute
// per cell and a cursor, which behaves as the Windows console does. Written text
// lands at the cursor and wraps at the right edge; the bottom row scrolls; typed
// lines are scripted and echoed at the cursor when the program reads them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace prunik::console {

// Thrown where the program would end, carrying its exit status.
struct TestConsoleExit {
    int status;
};

// Thrown when the program keeps going long after the input has ended, reading
// again and again or writing screen after screen: the sign of a loop that
// would never stop.
struct TestConsoleRunaway {};

// Thrown when the program waits for a line after the last scripted one, if
// the script was set to stop there: the screen is then the one the user sees
// while the program waits.
struct TestConsoleWaiting {};

// A fresh console of the given size in light grey on black (0x07), with no
// typed lines. The program sees a console unless notConsoleError is non-zero,
// in which case the buffer query fails with that code.
void TestConsoleReset(int width, int height, std::uint32_t notConsoleError = 0);

// The rows that the console shows at once, as a Windows console's window over
// a taller buffer does; all of the buffer's rows after a reset.
void TestConsoleSetVisibleRows(int rows);

// From the next write on, writing to standard output fails with this code.
void TestConsoleFailWrites(std::uint32_t errorCode);

// What follows the last scripted line: the end of the input (the default), or
// a user who types nothing more (TestConsoleWaiting is thrown).
enum class ScriptEnd { EndOfInput, Waiting };
void TestConsoleSetScriptEnd(ScriptEnd end);

// Queues one line typed at the keyboard (without its Enter).
void TestConsoleType(std::string_view line);

// The screen, by 1-based column and row.
char TestConsoleCharAt(int column, int row);
std::uint8_t TestConsoleAttributeAt(int column, int row);
std::string TestConsoleRowText(int row);
int TestConsoleCursorColumn();
int TestConsoleCursorRow();

// The attribute the console writes in now.
std::uint8_t TestConsoleAttribute();

// Everything the program wrote to standard output, and to standard error.
const std::string& TestConsoleOutput();
const std::string& TestConsoleErrorOutput();

// How many typed lines the program has taken, and how many fill calls it made.
int TestConsoleLinesRead();
int TestConsoleFillCalls();

// Text written after this call: lets a test look at one stage's output alone.
void TestConsoleMarkOutput();
std::string TestConsoleOutputSinceMark();

}  // namespace prunik::console
