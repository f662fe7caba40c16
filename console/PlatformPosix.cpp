// The console services on a POSIX terminal, as VT/ANSI sequences written to the
// terminal behind standard output. The screen buffer is the terminal's screen:
// its size is the terminal's size, and the initial attribute is taken to be
// light grey on black, the console's default. A terminal wider than the
// program's 80 columns keeps the screens in its first 80: this layer wraps the
// text there as an 80-column terminal would. At the end, by the program's own
// exit or by SIGINT, SIGTERM or SIGHUP, the terminal gets its own colours back.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "console/ColumnWrap.h"
#include "console/Platform.h"

namespace {

// Attribute a terminal is taken to start with: light grey on black.
constexpr std::uint16_t kInitialAttribute = 0x07;
// Size used when the terminal reports none (a pseudo-terminal nobody sized).
constexpr std::int16_t kDefaultWidth = 80;
constexpr std::int16_t kDefaultHeight = 25;

// Bytes of typed input taken from the terminal at once: one line or more.
constexpr std::size_t kInputChunk = 4096;

// Sent when the program ends: the terminal's own colours.
constexpr char kResetAttributes[] = "\x1b[0m";
constexpr char kLineEnd[] = "\r\n";

// What this layer knows about the terminal.
struct TerminalState {
    bool isTerminal;             // the buffer query succeeded on standard output
    std::int16_t width, height;  // the screen as the program uses it: at most 80 wide
    std::int16_t terminalWidth;  // the terminal's own width
    std::uint8_t attribute;      // the attribute the terminal draws in now
    // The cursor's 0-based column as this layer last placed it or wrote to it,
    // and the terminal's echo of typed lines moved it; width while a wrap is
    // pending after the last column.
    int column;
    bool inputEchoes;         // standard input is this kind of terminal, echoing lines
    char input[kInputChunk];  // typed input taken but not yet read
    std::size_t inputLength, inputNext;
};

TerminalState Terminal{};

// Set once the terminal has been given back; read by the signal handler.
volatile sig_atomic_t Restored = 0;

// Writes raw bytes to the terminal; async-signal-safe. Failures are dropped:
// this is the last word to a terminal that may be gone.
void EmitRaw(const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t written = ::write(STDOUT_FILENO, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

// The terminal's colours back, and the cursor at the start of a row: after a
// signal always, since the terminal echoed the key that sent it where the
// program can't see. Async-signal-safe.
void GiveBackTerminal(bool afterSignal) {
    if (!Terminal.isTerminal || Restored)
        return;
    Restored = 1;
    // One write: the colours and the line end arrive together or not at all.
    char sequence[sizeof kResetAttributes + sizeof kLineEnd];
    std::size_t length = sizeof kResetAttributes - 1;
    std::memcpy(sequence, kResetAttributes, length);
    if (afterSignal || Terminal.column != 0) {
        std::memcpy(sequence + length, kLineEnd, sizeof kLineEnd - 1);
        length += sizeof kLineEnd - 1;
    }
    EmitRaw(sequence, length);
}

// The signals that end a terminal program. Each gives the terminal back and
// then ends the program by the same signal, so that its parent sees how it
// ended (a shell reports 128 + the signal's number).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The terminal sends SIGINT for Ctrl+C and then discards the output not yet
// shown, and the handler may run in between: it waits this long before it
// writes, so that what it writes comes after the discard.
constexpr long kKeyboardSignalSettleNanoseconds = 20'000'000;

void OnEndingSignal(int signal) {
    if (signal == SIGINT) {
        timespec settle{0, kKeyboardSignalSettleNanoseconds};
        ::nanosleep(&settle, nullptr);
    }
    GiveBackTerminal(true);
    // The handler was reset to the default on entry, and the signal isn't
    // blocked inside it: raising it again ends the program.
    ::raise(signal);
}

void CatchEndingSignals() {
    for (int signal : kEndingSignals) {
        struct sigaction current {};
        // A signal ignored by whoever started the program (nohup, a shell's
        // background job) stays ignored.
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnEndingSignal;
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

// Writes a control sequence straight to the terminal; the text stream's own
// check sees any failure at its next write.
void Emit(const std::string& sequence) {
    EmitRaw(sequence.data(), sequence.size());
}

// SGR colour index of a console colour nibble: the console has blue in bit 0
// and red in bit 2, SGR the other way round; green stays in bit 1.
int SgrColour(int nibble) {
    return ((nibble & 1) << 2) | (nibble & 2) | ((nibble & 4) >> 2);
}

std::string SgrFor(std::uint8_t attribute) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x0F;
    // The intensity bit selects the bright colours 90-97 and 100-107.
    int fg = ((foreground & 8) ? 90 : 30) + SgrColour(foreground);
    int bg = ((background & 8) ? 100 : 40) + SgrColour(background);
    return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

std::string CursorTo(int x, int y) {
    return "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
}

// Blanks count cells from (x, y) row by row in the terminal's current colours,
// keeping the cursor where it is. The whole screen is one erase, which also
// drops the scrollback, as the console's buffer has no rows beyond it.
void EraseCells(std::uint32_t count, int x, int y) {
    std::uint32_t screenCells =
        static_cast<std::uint32_t>(Terminal.width) * static_cast<std::uint32_t>(Terminal.height);
    if (x == 0 && y == 0 && count >= screenCells) {
        Emit("\x1b[2J\x1b[3J");
        return;
    }
    std::string sequence =
        "\x1b"
        "7";  // save the cursor (and its colours)
    while (count > 0 && y < Terminal.height) {
        std::uint32_t inRow = static_cast<std::uint32_t>(Terminal.width - x);
        std::uint32_t cells = count < inRow ? count : inRow;
        sequence += CursorTo(x, y) + "\x1b[" + std::to_string(cells) + "X";
        count -= cells;
        x = 0;
        ++y;
    }
    sequence +=
        "\x1b"
        "8";  // restore the cursor
    Emit(sequence);
}

// A standard stream is there when its descriptor is open; a closed one gives
// EBADF.
bool IsOpen(int descriptor, std::uint32_t& errorCode) {
    if (::fcntl(descriptor, F_GETFD) != -1)
        return true;
    errorCode = static_cast<std::uint32_t>(errno);
    return false;
}

}  // namespace

bool PlatformOpenInput(std::uint32_t& errorCode) {
    return IsOpen(STDIN_FILENO, errorCode);
}
bool PlatformOpenOutput(std::uint32_t& errorCode) {
    return IsOpen(STDOUT_FILENO, errorCode);
}
bool PlatformOpenError(std::uint32_t& errorCode) {
    return IsOpen(STDERR_FILENO, errorCode);
}

PlatformHandle PlatformOutputHandle() {
    return STDOUT_FILENO;
}

bool PlatformQueryBuffer(PlatformHandle handle, PlatformBufferInfo& info,
                         std::uint32_t& errorCode) {
    winsize size{};
    if (::ioctl(static_cast<int>(handle), TIOCGWINSZ, &size) != 0) {
        errorCode = static_cast<std::uint32_t>(errno);
        return false;
    }
    Terminal.isTerminal = true;
    Terminal.terminalWidth =
        size.ws_col > 0 ? static_cast<std::int16_t>(size.ws_col) : kDefaultWidth;
    Terminal.width =
        Terminal.terminalWidth < kConsoleColumns ? Terminal.terminalWidth : kConsoleColumns;
    Terminal.height = size.ws_row > 0 ? static_cast<std::int16_t>(size.ws_row) : kDefaultHeight;
    Terminal.attribute = kInitialAttribute;
    termios mode{};
    Terminal.inputEchoes =
        ::tcgetattr(STDIN_FILENO, &mode) == 0 && (mode.c_lflag & ECHO) && (mode.c_lflag & ICANON);
    CatchEndingSignals();
    info = PlatformBufferInfo{Terminal.width, Terminal.height, Terminal.height, kInitialAttribute};
    return true;
}

void PlatformSetAttribute(PlatformHandle, std::uint8_t attribute) {
    if (!Terminal.isTerminal)
        return;
    Terminal.attribute = attribute;
    Emit(SgrFor(attribute));
}

void PlatformSetCursor(PlatformHandle, std::int16_t x, std::int16_t y) {
    if (!Terminal.isTerminal || x < 0 || y < 0 || x >= Terminal.width || y >= Terminal.height)
        return;
    Emit(CursorTo(x, y));
    Terminal.column = x;
}

void PlatformFillCharacter(PlatformHandle, char character, std::uint32_t count, std::int16_t x,
                           std::int16_t y) {
    if (!Terminal.isTerminal || x < 0 || y < 0 || x >= Terminal.width)
        return;
    if (character == ' ') {
        EraseCells(count, x, y);
        return;
    }
    // Any other character is written out; the cursor is kept where it was.
    std::string sequence =
        "\x1b"
        "7";
    int column = x, row = y;
    while (count > 0 && row < Terminal.height) {
        sequence += CursorTo(column, row);
        int inRow = Terminal.width - column;
        for (; inRow > 0 && count > 0; --inRow, --count)
            sequence += character;
        column = 0;
        ++row;
    }
    sequence +=
        "\x1b"
        "8";
    Emit(sequence);
}

void PlatformFillAttribute(PlatformHandle, std::uint8_t attribute, std::uint32_t count,
                           std::int16_t x, std::int16_t y) {
    if (!Terminal.isTerminal || x < 0 || y < 0 || x >= Terminal.width)
        return;
    // A terminal can't recolour cells in place. The fills of this program
    // follow a fill with blanks, so erasing the cells again in the new colours
    // gives the same screen; the terminal's own colours are put back after.
    Emit(SgrFor(attribute));
    EraseCells(count, x, y);
    Emit(SgrFor(Terminal.attribute));
}

bool PlatformWriteOutput(const char* text, std::size_t length, std::uint32_t& errorCode) {
    // On a terminal of 80 columns its own wrap is the one wanted and the text
    // goes out as it is; the wrap is followed all the same, for the column.
    std::string wrapped;
    if (Terminal.isTerminal) {
        WrapAtColumn(std::string_view(text, length), Terminal.width, WrapStyle::Deferred, kLineEnd,
                     Terminal.column, wrapped);
        if (Terminal.terminalWidth > Terminal.width) {
            text = wrapped.data();
            length = wrapped.size();
        }
    }
    while (length > 0) {
        ssize_t written = ::write(STDOUT_FILENO, text, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            errorCode = static_cast<std::uint32_t>(errno);
            return false;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Takes what the terminal has of typed input: a whole line, once the user has
// ended it. The terminal echoed it at the cursor, and its Enter took the
// cursor to the start of the next row.
bool TakeTypedLine() {
    for (;;) {
        ssize_t got = ::read(STDIN_FILENO, Terminal.input, sizeof Terminal.input);
        if (got > 0) {
            Terminal.inputLength = static_cast<std::size_t>(got);
            Terminal.inputNext = 0;
            if (Terminal.input[got - 1] == '\n')
                Terminal.column = 0;
            else  // ended by Ctrl+D: the echo stops after the text
                Terminal.column += static_cast<int>(got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return false;
    }
}

int PlatformReadInput() {
    if (Terminal.inputEchoes) {
        if (Terminal.inputNext == Terminal.inputLength && !TakeTypedLine())
            return -1;
        return static_cast<unsigned char>(Terminal.input[Terminal.inputNext++]);
    }
    // Input from a file or a pipe is taken byte by byte, so that whatever the
    // program leaves unread stays there for the next reader.
    unsigned char character = 0;
    for (;;) {
        ssize_t got = ::read(STDIN_FILENO, &character, 1);
        if (got == 1)
            return character;
        // End of file, a hang-up (EIO once the terminal is gone) or any other
        // failure all end the input.
        if (got < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

void PlatformWriteError(const char* text, std::size_t length) {
    while (length > 0) {
        ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written <= 0) {
            if (written < 0 && errno == EINTR)
                continue;
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

const char* PlatformErrorText(std::uint32_t errorCode) {
    return std::strerror(static_cast<int>(errorCode));
}

void PlatformRestoreConsole() {
    GiveBackTerminal(false);
}

void PlatformExit(int status) {
    PlatformRestoreConsole();
    std::exit(status);
}

void PlatformSetBinaryStreams() {}

std::ptrdiff_t PlatformReadSome(std::FILE* stream, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(::fileno(stream), buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

bool PlatformErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}
