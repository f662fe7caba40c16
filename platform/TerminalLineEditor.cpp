// The POSIX terminal's line editor: standard input, when it is the terminal, in non-canonical
// mode, each line edited and echoed here with the terminal's own erase, kill, word-erase and
// end-of-file characters when the program reads it, as a Windows console's line input does.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/Console.h"
#include "platform/Terminal.h"

namespace {

// Waits for bytes of standard input, drawing the screen again after a resize
// meanwhile; the count read, or 0 once the input has ended or failed.
std::size_t WaitForInput(char* buffer, std::size_t size) {
    for (;;) {
        if (Terminal.resized && Terminal.screen.isTerminal) {
            Terminal.resized = 0;
            TakeNewSize();
        }
        WriteHeld();
        if (Terminal.screen.tooSmall) {
            // Nothing is read meanwhile: keys wait for the screen.
            ::sigsuspend(&Terminal.waitingMask);
            continue;
        }
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        if (::ppoll(&ready, 1, nullptr,
                    Terminal.screen.isTerminal ? &Terminal.waitingMask : nullptr) < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        ssize_t got = ::read(STDIN_FILENO, buffer, size);
        if (got > 0)
            return static_cast<std::size_t>(got);
        // End of file, a hang-up (EIO once the terminal is gone) or any other
        // failure all end the input.
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return 0;
    }
}

// Echoes text of the line input at the cursor, as written text.
void Echo(std::string_view text) {
    PutText(text);
}

// Takes back the last count cells of the echo: blanks in the current colours,
// and the cursor on the first of them.
void EraseEcho(int count) {
    const int width = Terminal.screen.width;
    int end = Terminal.screen.cursorY * width + ShadowColumn();
    int start = std::max(0, end - count);
    std::string sequence;
    for (int cell = start; cell < end;) {
        int x = cell % width, y = cell / width;
        int inRow = std::min(end - cell, width - x);
        sequence += CursorTo(x, y) + "\x1b[" + std::to_string(inRow) + "X";
        for (int i = 0; i < inRow; ++i)
            CellAt(x + i, y) = ShadowCell{' ', Terminal.screen.attribute};
        cell += inRow;
    }
    Emit(sequence);
    SetCursor(start % width, start / width);
}

// Removes the line's last character, the bytes of a UTF-8 sequence together.
void EraseCharacter() {
    int cells = 0;
    while (!Terminal.input.line.empty()) {
        const int width = Terminal.input.widths.back();
        Terminal.input.line.pop_back();
        Terminal.input.widths.pop_back();
        cells += width;
        if (width > 0)
            break;
    }
    if (cells > 0)
        EraseEcho(cells);
}

bool IsBlank(char character) {
    return character == ' ' || character == '\t';
}

// Takes a byte into the line, echoed as a terminal echoes it: a control
// character as ^X, a tab as blanks to the next stop of eight, a character
// beyond ASCII as one "?" for its UTF-8 sequence.
void AddToLine(unsigned char byte) {
    if (Terminal.input.line.size() >= kLongestLine)
        return;
    std::string echo;
    if (byte == '\t') {
        int column = ShadowColumn() % Terminal.screen.width;
        echo.assign(static_cast<std::size_t>(8 - column % 8), ' ');
    } else if (byte < 32 || byte == 127) {
        echo = {'^', static_cast<char>(byte ^ 0x40)};
    } else if (byte >= 0x80 && byte < 0xC0 && !Terminal.input.line.empty() &&
               static_cast<unsigned char>(Terminal.input.line.back()) >= 0x80) {
        echo.clear();  // a continuation byte: its character is shown already
    } else if (byte >= 0x80) {
        echo = "?";
    } else {
        echo = static_cast<char>(byte);
    }
    Terminal.input.line += static_cast<char>(byte);
    Terminal.input.widths += static_cast<char>(echo.size());
    Echo(echo);
}

bool Is(unsigned char byte, cc_t control) {
    return control != _POSIX_VDISABLE && byte == control;
}

// Edits the next line at the cursor, from the keys typed ahead and then as
// they come; false when the input ends before a line does.
bool EditLine() {
    Terminal.input.line.clear();
    Terminal.input.widths.clear();
    for (;;) {
        if (Terminal.input.rawNext == Terminal.input.rawLength) {
            Terminal.input.rawLength = WaitForInput(Terminal.input.raw, sizeof Terminal.input.raw);
            Terminal.input.rawNext = 0;
            if (Terminal.input.rawLength == 0)
                return false;
        }
        auto byte = static_cast<unsigned char>(Terminal.input.raw[Terminal.input.rawNext++]);
        if (byte == '\n' || byte == '\r') {
            Echo("\n");
            Terminal.input.taken = Terminal.input.line + "\n";
            return true;
        }
        if (Is(byte, Terminal.input.endOfFile)) {
            // At the start of a line the input ends; after text, the text is
            // the line, and the cursor stays after its echo.
            if (Terminal.input.line.empty())
                return false;
            Terminal.input.taken = Terminal.input.line;
            return true;
        }
        if (Is(byte, Terminal.input.erase)) {
            EraseCharacter();
        } else if (Is(byte, Terminal.input.kill)) {
            while (!Terminal.input.line.empty())
                EraseCharacter();
        } else if (Is(byte, Terminal.input.wordErase)) {
            while (!Terminal.input.line.empty() && IsBlank(Terminal.input.line.back()))
                EraseCharacter();
            while (!Terminal.input.line.empty() && !IsBlank(Terminal.input.line.back()))
                EraseCharacter();
        } else {
            AddToLine(byte);
        }
    }
}

}  // namespace

// The mode of the line input: no canonical editing and no echo of the
// terminal's own, the signals kept, and no discarding of output at Ctrl+C,
// which the handler then does for the input itself.
void EnterLineInputMode() {
    termios mode = Terminal.input.original;
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    mode.c_lflag |= ISIG | NOFLSH;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

// Takes standard input into this layer's line input when it is a terminal.
void StartLineInput() {
    if (::tcgetattr(STDIN_FILENO, &Terminal.input.original) != 0)
        return;
    Terminal.input.edited = true;
    Terminal.input.erase = Terminal.input.original.c_cc[VERASE];
    Terminal.input.kill = Terminal.input.original.c_cc[VKILL];
    Terminal.input.wordErase = Terminal.input.original.c_cc[VWERASE];
    Terminal.input.endOfFile = Terminal.input.original.c_cc[VEOF];
    EnterLineInputMode();
}

bool PlatformInputIsTaken() {
    return Terminal.input.edited && Terminal.input.takenNext < Terminal.input.taken.size();
}

int PlatformReadInput() {
    if (Terminal.input.edited) {
        if (Terminal.input.takenNext == Terminal.input.taken.size()) {
            if (Terminal.input.ended || !EditLine()) {
                Terminal.input.ended = true;
                return -1;
            }
            Terminal.input.takenNext = 0;
        }
        return static_cast<unsigned char>(Terminal.input.taken[Terminal.input.takenNext++]);
    }
    // Input from a file or a pipe is taken byte by byte, so that whatever the
    // program leaves unread stays there for the next reader.
    char character = 0;
    if (WaitForInput(&character, 1) == 0)
        return -1;
    return static_cast<unsigned char>(character);
}
