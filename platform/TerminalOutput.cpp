// The POSIX terminal's raw streams: the output held for one write, and the console services
// that open, write and name the errors of the standard streams.
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/Console.h"
#include "platform/Descriptor.h"
#include "platform/Terminal.h"

// Gathers the layer's output in one shared buffer and sends it to standard output in a single
// write. Hold and Emit append, and WriteHeld empties the buffer. As some callers ignore its
// result, a failure waits in pendingError until PlatformWriteOutput or PlatformFlushOutput reports
// and clears it.
bool WriteHeld() {
    std::size_t length = Terminal.output.length.load();
    if (length == 0)
        return true;
    std::uint32_t errorCode = 0;
    bool written = PlatformWrite(StandardStream::Output, Terminal.output.bytes, length, errorCode);
    // Emptied after a failure too: Hold relies on finding the whole buffer free.
    Terminal.output.length.store(0);
    // The first unreported error is kept; later ones don't replace it.
    if (!written && Terminal.output.pendingError == 0)
        Terminal.output.pendingError = errorCode;
    return written;
}

void Hold(const char* data, std::size_t length) {
    if (Terminal.output.length.load() + length > kOutputCapacity)
        WriteHeld();
    // Too long to hold even in an empty buffer; what was held went out just above, so the order
    // stays.
    if (length > kOutputCapacity) {
        std::uint32_t errorCode = 0;
        if (!PlatformWrite(StandardStream::Output, data, length, errorCode) &&
            Terminal.output.pendingError == 0)
            Terminal.output.pendingError = errorCode;
        return;
    }
    std::size_t at = Terminal.output.length.load();
    std::memcpy(Terminal.output.bytes + at, data, length);
    // Stored after the copy, so that a signal handler interrupting it never writes bytes not yet
    // in place.
    Terminal.output.length.store(at + length);
}

void Emit(const std::string& sequence) {
    Hold(sequence.data(), sequence.size());
}

bool PlatformOpen(StandardStream stream, std::uint32_t& errorCode) {
    // Opens nothing: reading the descriptor's flags fails when it is closed.
    if (::fcntl(Descriptor(stream), F_GETFD) != -1)
        return true;
    errorCode = static_cast<std::uint32_t>(errno);
    return false;
}

PlatformHandle PlatformOutputHandle() {
    return Descriptor(StandardStream::Output);
}

bool PlatformWriteOutput(const char* text, std::size_t length, std::uint32_t& errorCode) {
    if (!Terminal.screen.isTerminal) {
        // No terminal to hold a screen for: the text goes out as it is.
        return PlatformWrite(StandardStream::Output, text, length, errorCode);
    }
    PutText(std::string_view(text, length));
    // The error may come from an earlier write, and success may only mean that the text is held.
    if (Terminal.output.pendingError != 0) {
        errorCode = Terminal.output.pendingError;
        Terminal.output.pendingError = 0;
        return false;
    }
    return true;
}

bool PlatformFlushOutput(std::uint32_t& errorCode) {
    WriteHeld();
    if (Terminal.output.pendingError == 0)
        return true;
    errorCode = Terminal.output.pendingError;
    Terminal.output.pendingError = 0;
    return false;
}

void PlatformWriteError(const char* text, std::size_t length) {
    std::uint32_t ignored = 0;
    PlatformWrite(StandardStream::Error, text, length, ignored);
}

const char* PlatformErrorText(std::uint32_t errorCode) {
    return std::strerror(static_cast<int>(errorCode));
}
