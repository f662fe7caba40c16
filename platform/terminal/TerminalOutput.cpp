// The POSIX terminal's raw streams: the output held for one write, written without ever
// blocking, and the console services that open, write and name the errors of the standard
// streams.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/console/Console.h"
#include "platform/streams/Descriptor.h"
#include "platform/terminal/Terminal.h"

namespace prunik::platform {

namespace {

// One write of the terminal's descriptor that never waits: the count, or -1 with errno,
// EAGAIN when the terminal takes nothing now (its output stopped, a reader that doesn't
// read). Async-signal-safe.
ssize_t WriteNow(const char* data, std::size_t length) {
    const int descriptor = Terminal.output.descriptor;
    if (!Terminal.output.shared)
        return ::write(descriptor, data, length);
    const int flags = ::fcntl(descriptor, F_GETFL);
    ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    const ssize_t written = ::write(descriptor, data, length);
    const int error = errno;
    ::fcntl(descriptor, F_SETFL, flags);
    errno = error;
    return written;
}

// The milliseconds from now to the deadline, 0 once it has passed. Async-signal-safe.
int MillisecondsBefore(const timespec& deadline) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long left =
        (deadline.tv_sec - now.tv_sec) * 1000LL + (deadline.tv_nsec - now.tv_nsec) / 1'000'000;
    return left > 0 ? static_cast<int>(left) : 0;
}

// Writes the bytes, waiting for the terminal until the deadline; false when the terminal
// failed or took not all by then. Async-signal-safe.
bool WriteBefore(const char* data, std::size_t length, const timespec& deadline) {
    while (length > 0) {
        const ssize_t written = WriteNow(data, length);
        if (written > 0) {
            data += written;
            length -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0 || errno != EAGAIN)
            return false;
        const int wait = MillisecondsBefore(deadline);
        pollfd ready{Terminal.output.descriptor, POLLOUT, 0};
        if (wait == 0 || (::poll(&ready, 1, wait) <= 0 && errno != EINTR))
            return false;
    }
    return true;
}

void KeepError(std::uint32_t errorCode) {
    if (Terminal.output.pendingError == 0)
        Terminal.output.pendingError = errorCode;
}

}  // namespace

void OpenTerminalOutput() {
    if (!Terminal.output.shared && Terminal.output.descriptor > STDERR_FILENO)
        ::close(Terminal.output.descriptor);
    Terminal.output.descriptor = STDOUT_FILENO;
    Terminal.output.shared = true;
    const char* name = ::ttyname(STDOUT_FILENO);
    if (name == nullptr)
        return;
    const int own = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {
    }, standard{};
    if (own >= 0 && ::fstat(own, &opened) == 0 && ::fstat(STDOUT_FILENO, &standard) == 0 &&
        opened.st_rdev == standard.st_rdev) {
        Terminal.output.descriptor = own;
        Terminal.output.shared = false;
    } else if (own >= 0) {
        ::close(own);
    }
}

bool WriteHeld() {
    if (Terminal.screen.stale && !Terminal.screen.tooSmall && Terminal.taken)
        Redraw();
    for (;;) {
        sigset_t outside;
        ::sigprocmask(SIG_BLOCK, &Terminal.writers, &outside);
        const std::size_t start = Terminal.output.start.load();
        const std::size_t length = Terminal.output.length.load();
        // While the terminal is the shell's (the program stopped or in the background)
        // nothing is written: the screen is drawn whole from the shadow once the program
        // takes the terminal again.
        if (start == length || !Terminal.taken) {
            Terminal.output.start.store(0);
            Terminal.output.length.store(0);
            ::sigprocmask(SIG_SETMASK, &outside, nullptr);
            return true;
        }
        const ssize_t written = WriteNow(Terminal.output.bytes + start, length - start);
        const int error = written < 0 ? errno : EIO;
        if (written > 0)
            Terminal.output.start.store(start + static_cast<std::size_t>(written));
        if (written == 0 || (written < 0 && error != EINTR && error != EAGAIN)) {
            // The terminal failed: what is held can't go out.
            Terminal.output.start.store(0);
            Terminal.output.length.store(0);
            ::sigprocmask(SIG_SETMASK, &outside, nullptr);
            KeepError(static_cast<std::uint32_t>(error));
            return false;
        }
        ::sigprocmask(SIG_SETMASK, &outside, nullptr);
        if (written < 0 && error == EAGAIN) {
            // Waits for room with the handlers' signals let through: one that ends the
            // program writes the rest itself, from where this write stopped.
            pollfd ready{Terminal.output.descriptor, POLLOUT, 0};
            ::ppoll(&ready, 1, nullptr, &outside);
        }
    }
}

void WriteHeldBefore(const char* data, std::size_t length, const timespec& deadline) {
    const std::size_t start = Terminal.output.start.load();
    const std::size_t held = Terminal.output.length.load();
    if (WriteBefore(Terminal.output.bytes + start, held - start, deadline))
        WriteBefore(data, length, deadline);
    Terminal.output.start.store(held);
}

void Hold(const char* data, std::size_t length) {
    while (length > 0) {
        if (Terminal.output.length.load() == kOutputCapacity)
            WriteHeld();
        const std::size_t at = Terminal.output.length.load();
        const std::size_t part = std::min(length, kOutputCapacity - at);
        std::memcpy(Terminal.output.bytes + at, data, part);
        Terminal.output.length.store(at + part);
        data += part;
        length -= part;
    }
}

void Emit(std::string_view sequence) {
    if (Shrunk()) {
        Terminal.screen.stale = true;
        return;
    }
    Hold(sequence.data(), sequence.size());
}

bool PlatformOpen(StandardStream stream, std::uint32_t& errorCode) {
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

}  // namespace prunik::platform
