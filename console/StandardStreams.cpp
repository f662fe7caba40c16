#include "console/StandardStreams.h"

#include <cstdio>
#include <string>

#include "platform/console/Console.h"

namespace prunik::console {

using namespace platform;

namespace {

// The state of the standard text streams.
struct StreamState {
    bool consoleErrorPending;   // the start-up query of standard output failed
    std::uint32_t pendingCode;  // the operating system's code of that failure
    bool inputEnded;            // a read of standard input found no more characters
    bool betweenLines;          // no character of the next typed line has been read
};

// Said after "standard output is not a console"; empty for none. Kept apart from the stream
// state, which each opening of the input starts afresh: it is the program's, set once.
std::string NotAConsoleHint;

StreamState Streams{};

[[noreturn]] void StopWithIoError(std::uint32_t errorCode, const char* circumstance) {
    // The console gets its colours back before the message, which may go to it.
    PlatformRestoreConsole();
    std::string message = "prunik: I/O error ";
    message += std::to_string(errorCode);
    message += " (";
    message += PlatformErrorText(errorCode);
    message += "): ";
    message += circumstance;
    message += "\n";
    PlatformWriteError(message.data(), message.size());
    PlatformExit(kIoErrorExitStatus);
}

// The platform's opening of a stream, and the check after it with the code it
// gave.
void CheckOpened(StandardStream stream, const char* circumstance) {
    std::uint32_t errorCode = 0;
    if (!PlatformOpen(stream, errorCode))
        StopWithIoError(errorCode, circumstance);
}

// Everything written goes to the console, or the program stops with the error.
void FlushOutput() {
    std::uint32_t errorCode = 0;
    if (!PlatformFlushOutput(errorCode))
        StopWithIoError(errorCode, "writing to standard output failed");
}

}  // namespace

void OpenStandardInput() {
    Streams = StreamState{};
    Streams.betweenLines = true;
    CheckOpened(StandardStream::Input, "standard input can't be opened");
}

void OpenStandardOutput() {
    CheckOpened(StandardStream::Output, "standard output can't be opened");
}

void OpenStandardError() {
    CheckOpened(StandardStream::Error, "standard error can't be opened");
}

void SetPendingConsoleError(std::uint32_t errorCode) {
    Streams.consoleErrorPending = true;
    Streams.pendingCode = errorCode;
}

void SetNotAConsoleHint(std::string_view hint) {
    NotAConsoleHint = hint;
}

void WriteText(std::string_view text) {
    // An error left pending by the console's start-up fails the write before
    // anything reaches the stream, and the check after it reports that error.
    if (Streams.consoleErrorPending) {
        std::string circumstance = "standard output is not a console";
        if (!NotAConsoleHint.empty())
            circumstance += "; " + NotAConsoleHint;
        StopWithIoError(Streams.pendingCode, circumstance.c_str());
    }
    std::uint32_t errorCode = 0;
    if (!PlatformWriteOutput(text.data(), text.size(), errorCode))
        StopWithIoError(errorCode, "writing to standard output failed");
}

int ReadInputCharacter() {
    if (Streams.inputEnded)
        return -1;
    // The screen is whole before the program waits for the user.
    if (!PlatformInputIsTaken())
        FlushOutput();
    int character = PlatformReadInput();
    if (character < 0)
        Streams.inputEnded = true;
    Streams.betweenLines = character == '\n';
    return character;
}

bool InputIsBetweenLines() {
    return Streams.betweenLines;
}

void EndProgram(int status) {
    // The console given back goes out with the last screen, and a write that
    // failed there is reported.
    PlatformRestoreConsole();
    FlushOutput();
    PlatformExit(status);
}

void StopWithMessage(std::string_view message, int status) {
    PlatformRestoreConsole();
    std::string line = "prunik: ";
    line += message;
    line += "\n";
    PlatformWriteError(line.data(), line.size());
    PlatformExit(status);
}

}  // namespace prunik::console
