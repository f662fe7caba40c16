// The console services on a POSIX terminal, as VT/ANSI sequences written to the
// terminal behind standard output. The screen buffer is the terminal's screen:
// its size is the terminal's size, and the initial attribute is taken to be
// light grey on black, the console's default.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/Platform.h"

namespace {

// Attribute a terminal is taken to start with: light grey on black.
constexpr std::uint16_t kInitialAttribute = 0x07;
// Size used when the terminal reports none (a pseudo-terminal nobody sized).
constexpr std::int16_t kDefaultWidth = 80;
constexpr std::int16_t kDefaultHeight = 25;

// What this layer knows about the terminal.
struct TerminalState {
    bool isTerminal;             // the buffer query succeeded on standard output
    std::int16_t width, height;  // the terminal's size in cells
    std::uint8_t attribute;      // the attribute the terminal draws in now
};

TerminalState Terminal{};

// Writes a control sequence straight to the terminal; the text stream's own
// check sees any failure at its next write.
void Emit(const std::string& sequence) {
    const char* data = sequence.data();
    std::size_t left = sequence.size();
    while (left > 0) {
        ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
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
    Terminal.width = size.ws_col > 0 ? static_cast<std::int16_t>(size.ws_col) : kDefaultWidth;
    Terminal.height = size.ws_row > 0 ? static_cast<std::int16_t>(size.ws_row) : kDefaultHeight;
    Terminal.attribute = kInitialAttribute;
    info = PlatformBufferInfo{Terminal.width, Terminal.height, kInitialAttribute};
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

int PlatformReadInput() {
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

void PlatformExit(int status) {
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
