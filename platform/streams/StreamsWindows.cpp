// The standard streams and files on Windows, through the C runtime's descriptors, whose errors
// it numbers as errno values: the runtime keeps each stream's text or binary mode, so that
// standard error's line ends become CR LF as the runtime's own writes make them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>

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
        const std::size_t left = length - done;
        const unsigned chunk = left < INT_MAX ? static_cast<unsigned>(left) : INT_MAX;
        const int written = _write(descriptor, data + done, chunk);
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
    if (descriptor < 0)
        return false;
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    LARGE_INTEGER size{}, at{}, none{};
    // A disk file that ends where the writes did, as on POSIX.
    if (GetFileType(file) != FILE_TYPE_DISK || GetFileSizeEx(file, &size) == 0 ||
        SetFilePointerEx(file, none, &at, FILE_CURRENT) == 0 || at.QuadPart != size.QuadPart ||
        static_cast<std::uint64_t>(at.QuadPart) < count)
        return false;
    LARGE_INTEGER end{};
    end.QuadPart = at.QuadPart - static_cast<LONGLONG>(count);
    return SetFilePointerEx(file, end, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(file) != 0;
}

void PlatformFileSizeLimitAsWriteError() {}

// _isatty also says yes for NUL and other character devices; a console has a console mode.
bool PlatformIsTerminal(StandardStream stream) {
    const DWORD handles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(handles[static_cast<int>(stream)]), &mode) != 0;
}

const char* PlatformEndOfInputKeys() {
    return "Ctrl+Z and Enter";
}

// The runtime says EINVAL for a write to a pipe whose reader has closed it.
bool PlatformIsBrokenPipe(std::uint32_t errorCode) {
    return errorCode == EPIPE || errorCode == EINVAL;
}

void PlatformSetBinaryStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

// A Windows pipe's buffer is fixed when it is made, by its writer.
void PlatformReadAhead(PlatformFile&) {}

// The console's end of input: Ctrl+Z at the start of a line, then Enter, which a binary read
// gets as its bytes.
constexpr char kConsoleEnd = '\x1A';

std::ptrdiff_t PlatformReadSome(PlatformFile& file, char* buffer, std::size_t size,
                                std::uint32_t& errorCode) {
    const int descriptor = _fileno(file.stream);
    // A read is at most one chunk of the batch's reader, far below the unsigned range.
    const int got = _read(descriptor, buffer, static_cast<unsigned>(size));
    if (got < 0)
        errorCode = static_cast<std::uint32_t>(errno);
    DWORD mode = 0;
    if (got > 0 && buffer[0] == kConsoleEnd &&
        GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), &mode) != 0)
        return 0;
    return got;
}

}  // namespace prunik::platform
