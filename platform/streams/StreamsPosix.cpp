// The standard streams and files on POSIX: descriptors written and read with the system's own
// calls, a read interrupted by a signal taken up again, but not by a stop (Stops.h).
#include <unistd.h>

#include <cerrno>

#include "platform/stops/StopsWait.h"
#include "platform/streams/Descriptor.h"
#include "platform/streams/Streams.h"

namespace prunik::platform {

bool PlatformWrite(StandardStream stream, const char* data, std::size_t length,
                   std::uint32_t& errorCode) {
    const int descriptor = Descriptor(stream);
    while (length > 0) {
        const ssize_t written = ::write(descriptor, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            errorCode = static_cast<std::uint32_t>(written < 0 ? errno : EIO);
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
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
