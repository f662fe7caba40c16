// The program's standard text streams. Every text written to standard output is
// followed by an I/O check, and everything written is on the console before the
// program waits for input and when it ends (a POSIX terminal gets it then, in one
// write a screen); a failed stream, or an error left pending by the console's
// start-up, stops the program with an I/O error message on standard error and a
// non-zero exit status.
#pragma once

#include <cstdint>
#include <string_view>

namespace prunik::console {

// Exit status of a program stopped by an I/O error.
inline constexpr int kIoErrorExitStatus = 1;

// Opens standard input, output and error, checking each; a stream that can't be
// opened stops the program with an I/O error.
void OpenStandardInput();
void OpenStandardOutput();
void OpenStandardError();

// Records the error code of a failed console query of standard output. Nothing
// is reported now: the next I/O check stops the program, saying that standard
// output is not a console.
void SetPendingConsoleError(std::uint32_t errorCode);

// A text that the message for an output that is not a console adds, after a
// "; ", to say how the program works without one. The program sets it at start.
void SetNotAConsoleHint(std::string_view hint);

// Writes text at the console's cursor and checks the stream.
void WriteText(std::string_view text);

// The next character typed, or -1 once standard input has ended. Before it
// waits for the user, everything written goes to the console and is checked.
int ReadInputCharacter();

// Ends the program with the given exit status, once everything written is on
// the console (a failed write stops it with an I/O error instead).
[[noreturn]] void EndProgram(int status);

// Writes "prunik: ", the message and a line end to standard error, then ends
// the program with the given exit status.
[[noreturn]] void StopWithMessage(std::string_view message, int status);

// True when the next character read will be the first of a line not yet read
// from: at the start, and after a line end. A console echoes such a line at
// the cursor where the program waits for it.
bool InputIsBetweenLines();

}  // namespace prunik::console
