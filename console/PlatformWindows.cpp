// The console services of a Windows console, on the handle behind the standard
// output stream. Standard output is switched to binary mode, so that a line end
// written is the single line-feed character that the console acts on.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "console/Platform.h"

namespace {

HANDLE AsHandle(PlatformHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

COORD Cell(std::int16_t x, std::int16_t y) {
    COORD cell;
    cell.X = x;
    cell.Y = y;
    return cell;
}

// The text of the last error message, kept for the caller to print.
char ErrorText[256];

// Standard output is fully buffered and flushed after every text, so that a
// text reaches the console in one write. Left to itself the runtime leaves a
// console's stream unbuffered and writes it a character at a time.
constexpr std::size_t kOutputBufferSize = 4096;

// A stream the runtime can't set up has no usable handle behind it; the
// runtime's own errno is no Windows error code, so that is the code reported.
bool Opened(bool usable, std::uint32_t& errorCode) {
    if (!usable)
        errorCode = ERROR_INVALID_HANDLE;
    return usable;
}

}  // namespace

// Standard input stays in text mode: the console's line input then ends with a
// single line feed, and Ctrl+Z at the start of a line ends the input.
bool PlatformOpenInput(std::uint32_t& errorCode) {
    return Opened(_fileno(stdin) >= 0, errorCode);
}

bool PlatformOpenOutput(std::uint32_t& errorCode) {
    return Opened(_fileno(stdout) >= 0 && _setmode(_fileno(stdout), _O_BINARY) != -1 &&
                      std::setvbuf(stdout, nullptr, _IOFBF, kOutputBufferSize) == 0,
                  errorCode);
}

bool PlatformOpenError(std::uint32_t& errorCode) {
    return Opened(_fileno(stderr) >= 0, errorCode);
}

PlatformHandle PlatformOutputHandle() {
    return _get_osfhandle(_fileno(stdout));
}

bool PlatformQueryBuffer(PlatformHandle handle, PlatformBufferInfo& info,
                         std::uint32_t& errorCode) {
    CONSOLE_SCREEN_BUFFER_INFO buffer;
    if (!GetConsoleScreenBufferInfo(AsHandle(handle), &buffer)) {
        errorCode = static_cast<std::uint32_t>(GetLastError());
        return false;
    }
    info = PlatformBufferInfo{buffer.dwSize.X, buffer.dwSize.Y, buffer.wAttributes};
    return true;
}

void PlatformSetAttribute(PlatformHandle handle, std::uint8_t attribute) {
    SetConsoleTextAttribute(AsHandle(handle), attribute);
}

void PlatformSetCursor(PlatformHandle handle, std::int16_t x, std::int16_t y) {
    SetConsoleCursorPosition(AsHandle(handle), Cell(x, y));
}

void PlatformFillCharacter(PlatformHandle handle, char character, std::uint32_t count,
                           std::int16_t x, std::int16_t y) {
    DWORD written = 0;
    FillConsoleOutputCharacterA(AsHandle(handle), character, count, Cell(x, y), &written);
}

void PlatformFillAttribute(PlatformHandle handle, std::uint8_t attribute, std::uint32_t count,
                           std::int16_t x, std::int16_t y) {
    DWORD written = 0;
    FillConsoleOutputAttribute(AsHandle(handle), attribute, count, Cell(x, y), &written);
}

bool PlatformWriteOutput(const char* text, std::size_t length, std::uint32_t& errorCode) {
    std::size_t written = std::fwrite(text, 1, length, stdout);
    if (written != length || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        errorCode = static_cast<std::uint32_t>(GetLastError());
        return false;
    }
    return true;
}

int PlatformReadInput() {
    int character = std::getchar();
    return character == EOF ? -1 : character;
}

void PlatformWriteError(const char* text, std::size_t length) {
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
}

const char* PlatformErrorText(std::uint32_t errorCode) {
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, errorCode, 0, ErrorText, sizeof ErrorText, nullptr);
    // The system's texts end with a line end, which the message has its own of.
    while (length > 0 && (ErrorText[length - 1] == '\n' || ErrorText[length - 1] == '\r' ||
                          ErrorText[length - 1] == ' ' || ErrorText[length - 1] == '.'))
        ErrorText[--length] = '\0';
    if (length == 0)
        return "unknown error";
    return ErrorText;
}

void PlatformExit(int status) {
    std::exit(status);
}

void PlatformSetBinaryStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

std::ptrdiff_t PlatformReadSome(std::FILE* stream, char* buffer, std::size_t size) {
    // A read is at most one chunk of the batch's reader, far below the unsigned range.
    return _read(_fileno(stream), buffer, static_cast<unsigned>(size));
}

// _isatty also says yes for NUL and other character devices; a console has a console mode.
bool PlatformErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
