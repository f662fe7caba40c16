// The console services of a Windows console, on the handle behind the standard
// output stream. Standard output is switched to binary mode, so that a line end
// written is the single line-feed character that the console acts on. A console
// wider than the program's 80 columns keeps the screens in its first 80: this
// layer wraps the text there as an 80-column console would. At the end, by the
// program's own exit, Ctrl+C or the closing of the window, the console gets the
// attribute back that it had at the start.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console/ColumnWrap.h"
#include "platform/console/Console.h"
#include "platform/streams/Descriptor.h"

namespace prunik::platform {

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

// What this layer knows about the console.
struct ConsoleState {
    bool isConsole;          // the buffer query succeeded on standard output
    HANDLE output;           // the console's screen buffer
    SHORT width;             // the buffer's width as the program uses it: at most 80
    SHORT consoleWidth;      // the buffer's own width
    SHORT height;            // the buffer's height
    WORD startAttribute;     // the attribute the console had at the start
    volatile LONG restored;  // set once the console has been given back
};

ConsoleState Console{};

// Where the console's cursor stands now; (0, 0) when it can't be asked.
COORD CursorNow() {
    CONSOLE_SCREEN_BUFFER_INFO buffer;
    if (!GetConsoleScreenBufferInfo(Console.output, &buffer))
        return Cell(0, 0);
    return buffer.dwCursorPosition;
}

// Fills count cells from (x, y) of the buffer as the program sees it, row by
// row in its first width columns; the whole of it is the whole console.
template <typename Fill>
void FillCells(std::uint32_t count, std::int16_t x, std::int16_t y, Fill fill) {
    const std::uint32_t programCells =
        static_cast<std::uint32_t>(Console.width) * static_cast<std::uint32_t>(Console.height);
    if (Console.width == Console.consoleWidth || (x == 0 && y == 0 && count >= programCells)) {
        if (Console.width != Console.consoleWidth)
            count = static_cast<std::uint32_t>(Console.consoleWidth) *
                    static_cast<std::uint32_t>(Console.height);
        fill(count, Cell(x, y));
        return;
    }
    while (count > 0 && y < Console.height) {
        std::uint32_t inRow = static_cast<std::uint32_t>(Console.width - x);
        std::uint32_t cells = count < inRow ? count : inRow;
        fill(cells, Cell(x, y));
        count -= cells;
        x = 0;
        ++y;
    }
}

// Writes straight to the console's stream and flushes it.
void WriteRaw(const char* text, std::size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
}

void GiveBackConsole() {
    if (!Console.isConsole || InterlockedExchange(&Console.restored, 1) != 0)
        return;
    SetConsoleTextAttribute(Console.output, Console.startAttribute);
    if (CursorNow().X != 0)
        WriteRaw("\n", 1);
}

// Ctrl+C, Ctrl+Break and the closing of the window end the program as the
// console's default would, with the console given back first.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            GiveBackConsole();
            ExitProcess(STATUS_CONTROL_C_EXIT);
        default:
            return FALSE;
    }
}

// Standard output is fully buffered and flushed after every text, so that a
// text reaches the console in one write. Left to itself the runtime leaves a
// console's stream unbuffered and writes it a character at a time.
constexpr std::size_t kOutputBufferSize = 4096;

}  // namespace

// A stream the runtime can't set up has no usable handle behind it; the
// runtime's own errno is no Windows error code, so that is the code reported.
// Standard input and error stay in text mode: the console's line input then
// ends with a single line feed, and Ctrl+Z at the start of a line ends the
// input.
bool PlatformOpen(StandardStream stream, std::uint32_t& errorCode) {
    bool usable = Descriptor(stream) >= 0;
    if (usable && stream == StandardStream::Output)
        usable = _setmode(_fileno(stdout), _O_BINARY) != -1 &&
                 std::setvbuf(stdout, nullptr, _IOFBF, kOutputBufferSize) == 0;
    if (!usable)
        errorCode = ERROR_INVALID_HANDLE;
    return usable;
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
    Console.isConsole = true;
    Console.output = AsHandle(handle);
    Console.consoleWidth = buffer.dwSize.X;
    Console.width = buffer.dwSize.X < kConsoleColumns ? buffer.dwSize.X : kConsoleColumns;
    Console.height = buffer.dwSize.Y;
    Console.startAttribute = buffer.wAttributes;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    const SHORT windowRows = static_cast<SHORT>(buffer.srWindow.Bottom - buffer.srWindow.Top + 1);
    info = PlatformBufferInfo{Console.width, Console.height,
                              windowRows < Console.height ? windowRows : Console.height,
                              buffer.wAttributes};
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
    FillCells(count, x, y, [handle, character](std::uint32_t cells, COORD start) {
        DWORD written = 0;
        FillConsoleOutputCharacterA(AsHandle(handle), character, cells, start, &written);
    });
}

void PlatformFillAttribute(PlatformHandle handle, std::uint8_t attribute, std::uint32_t count,
                           std::int16_t x, std::int16_t y) {
    FillCells(count, x, y, [handle, attribute](std::uint32_t cells, COORD start) {
        DWORD written = 0;
        FillConsoleOutputAttribute(AsHandle(handle), attribute, cells, start, &written);
    });
}

bool PlatformWriteOutput(const char* text, std::size_t length, std::uint32_t& errorCode) {
    // A console of 80 columns wraps by itself; a wider one gets the line ends
    // that an 80-column one would make, from wherever its cursor stands now.
    std::string wrapped;
    if (Console.isConsole && Console.consoleWidth > Console.width) {
        int column = CursorNow().X;
        WrapAtColumn(std::string_view(text, length), Console.width, WrapStyle::AtOnce, "\n", column,
                     wrapped);
        text = wrapped.data();
        length = wrapped.size();
    }
    std::size_t written = std::fwrite(text, 1, length, stdout);
    if (written != length || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        errorCode = static_cast<std::uint32_t>(GetLastError());
        return false;
    }
    return true;
}

// Every text is flushed as it is written.
bool PlatformFlushOutput(std::uint32_t&) {
    return true;
}

// The runtime's buffer of the line read is its own; the flush before a read
// costs nothing, so the answer is always no.
bool PlatformInputIsTaken() {
    return false;
}

int PlatformReadInput() {
    int character = std::getchar();
    return character == EOF ? -1 : character;
}

void PlatformWriteError(const char* text, std::size_t length) {
    std::uint32_t ignored = 0;
    PlatformWrite(StandardStream::Error, text, length, ignored);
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

void PlatformRestoreConsole() {
    GiveBackConsole();
}

void PlatformExit(int status) {
    PlatformRestoreConsole();
    std::exit(status);
}

}  // namespace prunik::platform
