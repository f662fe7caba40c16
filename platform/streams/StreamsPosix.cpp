// The standard streams and files on POSIX: descriptors written and read with the system's own
// calls, a read or write interrupted by a signal taken up again, but a read not by a stop
// (Stops.h).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/stops/StopsWait.h"
#include "platform/streams/Descriptor.h"
#include "platform/streams/Streams.h"

namespace prunik::platform {

namespace {

// Writes what it can of length bytes to descriptor: the count written, all of them unless it
// fails, and then the error code.
std::size_t WriteAll(int descriptor, const char* data, std::size_t length,
                     std::uint32_t& errorCode) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t written = ::write(descriptor, data + done, length - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            errorCode = static_cast<std::uint32_t>(written < 0 ? errno : EIO);
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    return done;
}

}  // namespace

bool PlatformWrite(StandardStream stream, const char* data, std::size_t length,
                   std::uint32_t& errorCode) {
    return WriteAll(Descriptor(stream), data, length, errorCode) == length;
}

bool PlatformWriteOutput(const char* data, std::size_t length, std::size_t& written,
                         std::uint32_t& errorCode) {
    written = WriteAll(Descriptor(StandardStream::Output), data, length, errorCode);
    return written == length;
}

bool PlatformTakeBackOutput(std::uint64_t count) {
    const int descriptor = Descriptor(StandardStream::Output);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // The file must end where the writes did: one opened for reading and writing (1<>) may hold
    // more after them, which is not the program's to cut.
    const off_t at = ::lseek(descriptor, 0, SEEK_CUR);
    if (at < 0 || at != status.st_size || static_cast<std::uint64_t>(at) < count)
        return false;
    const off_t end = at - static_cast<off_t>(count);
    return ::ftruncate(descriptor, end) == 0 && ::lseek(descriptor, end, SEEK_SET) == end;
}

void PlatformFileSizeLimitAsWriteError() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

bool PlatformIsTerminal(StandardStream stream) {
    return ::isatty(Descriptor(stream)) == 1;
}

bool PlatformIsBrokenPipe(std::uint32_t errorCode) {
    return errorCode == EPIPE;
}

const char* PlatformEndOfInputKeys() {
    return "Ctrl+D";
}

// POSIX has no text mode: every stream is bytes already.
void PlatformSetBinaryStreams() {}

void PlatformReadAhead(PlatformFile& file) {
#ifdef F_SETPIPE_SZ
    // Only ever larger: a pipe a user made larger stays so. A refusal (the user's pipes are at
    // their limit of buffers) leaves the pipe as it was, which reads as before, only slower.
    const int descriptor = ::fileno(file.stream);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISFIFO(status.st_mode))
        return;
    const int size = ::fcntl(descriptor, F_GETPIPE_SZ);
    if (size >= 0 && static_cast<std::size_t>(size) < kPipeAheadBytes)
        ::fcntl(descriptor, F_SETPIPE_SZ, static_cast<int>(kPipeAheadBytes));
#else
    (void)file;
#endif
}

std::ptrdiff_t PlatformReadSome(PlatformFile& file, char* buffer, std::size_t size,
                                std::uint32_t& errorCode) {
    const int descriptor = ::fileno(file.stream);
    for (;;) {
        if (!WaitForInputOrStop(descriptor)) {
            errorCode = EINTR;
            return -1;
        }
        const ssize_t got = ::read(descriptor, buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            errorCode = static_cast<std::uint32_t>(errno);
        return got;
    }
}

}  // namespace prunik::platform
