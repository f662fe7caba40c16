// The POSIX terminal's escape sequences.
#include "platform/terminal/TerminalSequences.h"

namespace prunik::platform {

namespace {

// A decimal number into a buffer, without the library; async-signal-safe.
std::size_t PutNumber(char* out, int number) {
    char digits[12];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = digits[count - 1 - i];
    return count;
}

// SGR colour index of a console colour nibble: the console has blue in bit 0
// and red in bit 2, SGR the other way round; green stays in bit 1.
int SgrColour(int nibble) {
    return ((nibble & 1) << 2) | (nibble & 2) | ((nibble & 4) >> 2);
}

}  // namespace

std::size_t PutCursorTo(char* out, int x, int y) {
    std::size_t length = 0;
    out[length++] = '\x1b';
    out[length++] = '[';
    length += PutNumber(out + length, y + 1);
    out[length++] = ';';
    length += PutNumber(out + length, x + 1);
    out[length++] = 'H';
    return length;
}

std::string CursorTo(int x, int y) {
    char sequence[32];
    return std::string(sequence, PutCursorTo(sequence, x, y));
}

std::string SgrFor(std::uint8_t attribute) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x0F;
    // The intensity bit selects the bright colours 90-97 and 100-107.
    int fg = ((foreground & 8) ? 90 : 30) + SgrColour(foreground);
    int bg = ((background & 8) ? 100 : 40) + SgrColour(background);
    return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

}  // namespace prunik::platform
