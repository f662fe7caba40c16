// The POSIX terminal's held output.
#include "platform/terminal/TerminalOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace prunik::platform {

namespace {

// One write of the terminal's descriptor that never waits: the count, or -1 with errno,
// EAGAIN when the terminal takes nothing now (its output stopped, a reader that doesn't
// read). Async-signal-safe.
ssize_t WriteNow(const HeldOutput& output, const char* data, std::size_t length) {
    const int descriptor = output.descriptor;
    if (!output.shared)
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
bool WriteBefore(const HeldOutput& output, const char* data, std::size_t length,
                 const timespec& deadline) {
    while (length > 0) {
        const ssize_t written = WriteNow(output, data, length);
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
        pollfd ready{output.descriptor, POLLOUT, 0};
        if (wait == 0 || (::poll(&ready, 1, wait) <= 0 && errno != EINTR))
            return false;
    }
    return true;
}

void KeepError(HeldOutput& output, std::uint32_t errorCode) {
    if (output.pendingError == 0)
        output.pendingError = errorCode;
}

}  // namespace

void OpenTerminalOutput(HeldOutput& output) {
    if (!output.shared && output.descriptor > STDERR_FILENO)
        ::close(output.descriptor);
    output.descriptor = STDOUT_FILENO;
    output.shared = true;
    const char* name = ::ttyname(STDOUT_FILENO);
    if (name == nullptr)
        return;
    const int own = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {
    }, standard{};
    if (own >= 0 && ::fstat(own, &opened) == 0 && ::fstat(STDOUT_FILENO, &standard) == 0 &&
        opened.st_rdev == standard.st_rdev) {
        output.descriptor = own;
        output.shared = false;
    } else if (own >= 0) {
        ::close(own);
    }
}

bool WriteHeld(HeldOutput& output, const TerminalControl& control) {
    for (;;) {
        sigset_t outside;
        ::sigprocmask(SIG_BLOCK, &control.writers, &outside);
        const std::size_t start = output.start.load();
        const std::size_t length = output.length.load();
        // While the terminal is the shell's (the program stopped or in the background)
        // nothing is written: the screen is drawn whole from the shadow once the program
        // takes the terminal again.
        if (start == length || !control.taken) {
            output.start.store(0);
            output.length.store(0);
            ::sigprocmask(SIG_SETMASK, &outside, nullptr);
            return true;
        }
        if (output.stopped) {
            ::sigprocmask(SIG_SETMASK, &outside, nullptr);
            return true;
        }
        const ssize_t written = WriteNow(output, output.bytes + start, length - start);
        const int error = written < 0 ? errno : EIO;
        if (written > 0)
            output.start.store(start + static_cast<std::size_t>(written));
        if (written == 0 || (written < 0 && error != EINTR && error != EAGAIN)) {
            // The terminal failed: what is held can't go out.
            output.start.store(0);
            output.length.store(0);
            ::sigprocmask(SIG_SETMASK, &outside, nullptr);
            KeepError(output, static_cast<std::uint32_t>(error));
            return false;
        }
        ::sigprocmask(SIG_SETMASK, &outside, nullptr);
        if (written < 0 && error == EAGAIN) {
            // Waits for room with the handlers' signals let through: one that ends the
            // program writes the rest itself, from where this write stopped.
            pollfd ready{output.descriptor, POLLOUT, 0};
            ::ppoll(&ready, 1, nullptr, &outside);
        }
    }
}

void WriteHeldBefore(HeldOutput& output, const char* data, std::size_t length,
                     const timespec& deadline) {
    const std::size_t start = output.start.load();
    const std::size_t held = output.length.load();
    if (WriteBefore(output, output.bytes + start, held - start, deadline))
        WriteBefore(output, data, length, deadline);
    output.start.store(held);
}

void Hold(HeldOutput& output, const TerminalControl& control, const char* data,
          std::size_t length) {
    while (length > 0) {
        if (output.length.load() == kOutputCapacity && output.stopped) {
            output.start.store(0);
            output.length.store(0);
            output.dropped = true;
        }
        if (output.length.load() == kOutputCapacity)
            WriteHeld(output, control);
        const std::size_t at = output.length.load();
        const std::size_t part = std::min(length, kOutputCapacity - at);
        std::memcpy(output.bytes + at, data, part);
        output.length.store(at + part);
        data += part;
        length -= part;
    }
}

bool TakeWriteError(HeldOutput& output, std::uint32_t& errorCode) {
    if (output.pendingError == 0)
        return false;
    errorCode = output.pendingError;
    output.pendingError = 0;
    return true;
}

}  // namespace prunik::platform
