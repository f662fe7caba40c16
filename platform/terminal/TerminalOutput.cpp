// The POSIX terminal's held output.
#include "platform/terminal/TerminalOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// Writes as much of the bytes as the terminal takes now: the count written, and in error the
// code of what stopped it (EAGAIN where the terminal takes no more now), 0 where all went out.
// Async-signal-safe.
std::size_t WriteWhatGoes(const HeldOutput& output, const char* data, std::size_t length,
                          int& error) {
    std::size_t done = 0;
    error = 0;
    while (done < length) {
        const ssize_t written = WriteNow(output, data + done, length - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        error = written < 0 ? errno : EIO;
        break;
    }
    return done;
}

// Writes all the bytes of the two parts to a descriptor, waiting for it: inside one write,
// where the descriptor waits, which holds the terminal's lock for writes until it is done; in
// poll where it doesn't. Async-signal-safe.
void WriteAll(int descriptor, const char* first, std::size_t firstLength, const char* second,
              std::size_t secondLength) {
    iovec parts[2] = {{const_cast<char*>(first), firstLength},
                      {const_cast<char*>(second), secondLength}};
    iovec* next = parts;
    int count = 2;
    while (count > 0) {
        if (next->iov_len == 0) {
            ++next;
            --count;
            continue;
        }
        const ssize_t written = ::writev(descriptor, next, count);
        if (written > 0) {
            auto left = static_cast<std::size_t>(written);
            while (left > 0) {
                const std::size_t part = std::min(left, next->iov_len);
                next->iov_base = static_cast<char*>(next->iov_base) + part;
                next->iov_len -= part;
                left -= part;
                if (next->iov_len == 0) {
                    ++next;
                    --count;
                }
            }
        } else if (written < 0 && errno == EAGAIN) {
            pollfd ready{descriptor, POLLOUT, 0};
            ::poll(&ready, 1, -1);
        } else if (written == 0 || errno != EINTR) {
            return;  // the terminal is gone
        }
    }
}

// The state letter of a process (R running, S waiting, Z ended) as /proc has it, 0 where it
// can't be read. Async-signal-safe.
char ProcessState(pid_t process) {
    char path[32] = "/proc/";
    char digits[12];
    std::size_t count = 0;
    for (auto number = static_cast<unsigned long>(process); count == 0 || number > 0; number /= 10)
        digits[count++] = static_cast<char>('0' + number % 10);
    std::size_t at = 6;
    while (count > 0)
        path[at++] = digits[--count];
    std::memcpy(path + at, "/stat", 6);
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    char text[512];
    const ssize_t got = ::read(file, text, sizeof text);
    ::close(file);
    // "pid (name) S ...": the state follows the last parenthesis.
    for (ssize_t i = got - 1; i >= 0; --i)
        if (text[i] == ')')
            return i + 2 < got ? text[i + 2] : 0;
    return 0;
}

// Starts a process with nothing but the system's own calls in it: the program may be in a
// signal handler, with its locks held. Async-signal-safe.
pid_t StartWriter() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    return ::_Fork();
#else
    return ::fork();
#endif
}

// Hands the bytes of the two parts, which the terminal doesn't take now, to a writer: a process
// of the program's own that writes them, waiting for the terminal, and ends. Its write waits
// in the terminal holding the terminal's lock for writes, so that whatever another process (the
// shell after the program's end) writes then comes after it: this returns once the writer
// waits there, or has written all. Nothing where no process can be started: the bytes are
// dropped. Async-signal-safe.
void HandOver(const HeldOutput& output, const char* first, std::size_t firstLength,
              const char* second, std::size_t secondLength) {
    int started[2];
    if (::pipe(started) != 0)
        return;
    const pid_t writer = StartWriter();
    if (writer == 0) {
        // No signal stops or ends it but SIGKILL: it ends once its bytes are out, or once the
        // terminal is gone. SIGTTOU held off lets it write from the background too.
        sigset_t all;
        ::sigfillset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        ::close(started[0]);
        // The program's own descriptor doesn't wait: the terminal is opened again for one that
        // does, where it has a name; standard output itself waits.
        int descriptor = output.shared ? output.descriptor : -1;
        if (descriptor < 0 && output.name[0] != '\0')
            descriptor = ::open(output.name, O_WRONLY | O_NOCTTY);
        if (descriptor < 0)
            descriptor = output.descriptor;
        (void)::write(started[1], "w", 1);
        WriteAll(descriptor, first, firstLength, second, secondLength);
        ::_exit(0);
    }
    ::close(started[1]);
    if (writer > 0) {
        char byte = 0;
        while (::read(started[0], &byte, 1) < 0 && errno == EINTR) {
        }
        for (int polls = 0; polls < kHandOverPolls && ProcessState(writer) == 'R'; ++polls) {
            timespec pause{0, kHandOverPollNanoseconds};
            ::nanosleep(&pause, nullptr);
        }
        ::waitpid(writer, nullptr, WNOHANG);
    }
    ::close(started[0]);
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
    output.name[0] = '\0';
    const char* name = ::ttyname(STDOUT_FILENO);
    if (name == nullptr)
        return;
    if (std::strlen(name) < sizeof output.name)
        std::strcpy(output.name, name);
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

void WriteHeldAndHandOver(HeldOutput& output, const TerminalControl& control, const char* data,
                          std::size_t length) {
    sigset_t outside;
    ::sigprocmask(SIG_BLOCK, &control.writers, &outside);
    const std::size_t start = output.start.load();
    const std::size_t held = output.length.load();
    int error = 0;
    const std::size_t heldOut = WriteWhatGoes(output, output.bytes + start, held - start, error);
    const std::size_t dataOut = error == 0 ? WriteWhatGoes(output, data, length, error) : 0;
    if (error == EAGAIN)
        HandOver(output, output.bytes + start + heldOut, held - start - heldOut, data + dataOut,
                 length - dataOut);
    else if (error != 0)
        KeepError(output, static_cast<std::uint32_t>(error));
    output.start.store(0);
    output.length.store(0);
    ::sigprocmask(SIG_SETMASK, &outside, nullptr);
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
