// The POSIX terminal's line editor: standard input, when it is the terminal, in non-canonical
// mode, each line edited and echoed here with the terminal's own editing characters when the
// program reads it, as a Windows console's line input does. An edit leaves the screen that
// the line typed plainly gives: the echo of what is left is drawn again from the screen where
// the echo started, across a scroll the echo caused and a pending wrap at the last column.
// Only the bytes of the lines read are taken from the terminal: the rest stays there for the
// next reader (the shell, after the program's closing entry).
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/console/Console.h"
#include "platform/terminal/Terminal.h"

namespace prunik::platform {

namespace {

// Sets the terminal's settings; the program is not stopped for it in the background.
void SetMode(const termios& mode) {
    sigset_t old;
    HoldOffStops(old);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The terminal is the program's to draw on and to read from: after a stop it is taken again
// once the program is in the foreground, with the line input's settings and the screen
// drawn anew. False while the program is in the background, where a read stops it
// (SIGTTIN) until the shell brings it back.
bool TakeTerminal() {
    if (Terminal.continued) {
        Terminal.continued = 0;
        Terminal.taken = 0;
    }
    if (Terminal.taken)
        return true;
    if (Terminal.input.edited && !InForeground())
        return false;
    if (Terminal.input.edited)
        SetMode(Terminal.input.mode);
    Terminal.taken = 1;
    // The screen is drawn whole again, as at a resize.
    Terminal.resized = 1;
    return true;
}

// Waits for bytes of standard input, drawing the screen again after a resize
// or a stop meanwhile; the count read, or 0 once the input has ended or failed.
std::size_t WaitForInput(char* buffer, std::size_t size) {
    for (;;) {
        const bool ours = !Terminal.screen.isTerminal || TakeTerminal();
        if (ours) {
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
        }
        ssize_t got = ::read(STDIN_FILENO, buffer, size);
        if (got > 0)
            return static_cast<std::size_t>(got);
        // End of file, a hang-up (EIO once the terminal is gone, or for a read from
        // the background where it can't stop the program) or any other failure all
        // end the input.
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return 0;
    }
}

// The next byte typed, or -1 once the input has ended.
int NextByte() {
    char byte = 0;
    if (WaitForInput(&byte, 1) == 0)
        return -1;
    return static_cast<unsigned char>(byte);
}

// A byte's echo as a terminal echoes it at the given column: a control character as ^X, a
// tab as blanks to the next stop of eight, a character beyond ASCII as one "?" for its UTF-8
// sequence (previous is the byte before it in the line, 0 for none).
std::string EchoOf(unsigned char byte, unsigned char previous, int column, int width) {
    if (byte == '\t')
        return std::string(static_cast<std::size_t>(8 - (column % width) % 8), ' ');
    if (byte < 32 || byte == 127)
        return {'^', static_cast<char>(byte ^ 0x40)};
    if (byte >= 0x80 && byte < 0xC0 && previous >= 0x80)
        return "";  // a continuation byte: its character is shown already
    if (byte >= 0x80)
        return "?";
    return std::string(1, static_cast<char>(byte));
}

// The screen where the line's echo starts is the screen now.
void TakeBase() {
    EchoBase& base = Terminal.input.base;
    base.cells = Terminal.screen.cells;
    base.cursorX = Terminal.screen.cursorX;
    base.cursorY = Terminal.screen.cursorY;
    base.wrapPending = Terminal.screen.wrapPending;
    base.scrolls = Terminal.screen.scrolls;
}

// Echoes the line's bytes from first on at the cursor.
void EchoLine(std::size_t first) {
    const std::string& line = Terminal.input.line;
    for (std::size_t i = first; i < line.size(); ++i) {
        const auto previous = static_cast<unsigned char>(i > 0 ? line[i - 1] : 0);
        PutText(EchoOf(static_cast<unsigned char>(line[i]), previous, ShadowColumn(),
                       Terminal.screen.width));
    }
}

// Draws the echo of the line as it stands now: the base, the line echoed on it in the
// shadow alone, and then the cells that differ from the terminal's, or the whole screen
// where the echo scrolled it by another count of rows than the terminal shows.
void ShowLine() {
    const EchoBase& base = Terminal.input.base;
    TerminalScreen echoed = Terminal.screen;
    echoed.cells = base.cells;
    echoed.cursorX = base.cursorX;
    echoed.cursorY = base.cursorY;
    echoed.wrapPending = base.wrapPending;
    echoed.scrolls = base.scrolls;
    const std::string& line = Terminal.input.line;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto previous = static_cast<unsigned char>(i > 0 ? line[i - 1] : 0);
        ShadowText(echoed, EchoOf(static_cast<unsigned char>(line[i]), previous,
                                  ShadowColumn(echoed), echoed.width));
    }
    if (echoed.scrolls != Terminal.screen.scrolls) {
        Terminal.screen.cells.swap(echoed.cells);
        Terminal.screen.cursorX = echoed.cursorX;
        Terminal.screen.cursorY = echoed.cursorY;
        Terminal.screen.wrapPending = echoed.wrapPending;
        Terminal.screen.scrolls = echoed.scrolls;
        Redraw();
        return;
    }
    DrawChanges(echoed.cells);
    PlaceCursor(echoed.cursorX, echoed.cursorY, echoed.wrapPending);
}

// Removes the line's last character, the bytes of a UTF-8 sequence together.
void DropCharacter() {
    while (!Terminal.input.line.empty()) {
        const int width = Terminal.input.widths.back();
        Terminal.input.line.pop_back();
        Terminal.input.widths.pop_back();
        if (width > 0)
            break;
    }
}

bool IsBlank(char character) {
    return character == ' ' || character == '\t';
}

// Takes a byte into the line and echoes it, as the terminal's own line mode does.
void AddToLine(unsigned char byte) {
    if (Terminal.input.line.size() >= kLongestLine)
        return;
    const auto previous =
        static_cast<unsigned char>(Terminal.input.line.empty() ? 0 : Terminal.input.line.back());
    const std::string echo = EchoOf(byte, previous, ShadowColumn(), Terminal.screen.width);
    Terminal.input.line += static_cast<char>(byte);
    Terminal.input.widths += static_cast<char>(echo.size());
    PutText(echo);
}

bool Is(unsigned char byte, cc_t control) {
    return control != _POSIX_VDISABLE && byte == control;
}

// Ctrl+V: the next byte goes into the line as it is, whatever it would do. Meanwhile "^"
// stands where it will be echoed, with the cursor on it, and the terminal's own signal and
// flow-control keys and its translations of Enter are off too. False when the input ends
// first.
bool AddLiteral() {
    PutText("^");
    const TerminalScreen& screen = Terminal.screen;
    SetCursor(screen.wrapPending ? screen.width - 1 : screen.cursorX - 1, screen.cursorY);
    termios literal = Terminal.input.mode;
    literal.c_lflag &= static_cast<tcflag_t>(~ISIG);
    constexpr tcflag_t kSpecialInput = IXON | ICRNL | INLCR | IGNCR;
    literal.c_iflag &= static_cast<tcflag_t>(~kSpecialInput);
    const bool keysAreSpecial = (Terminal.input.mode.c_lflag & ISIG) != 0 ||
                                (Terminal.input.mode.c_iflag & kSpecialInput) != 0;
    if (keysAreSpecial)
        SetMode(literal);
    const int byte = NextByte();
    if (keysAreSpecial && Terminal.taken)
        SetMode(Terminal.input.mode);
    if (byte < 0)
        return false;
    if (Terminal.input.line.size() < kLongestLine) {
        const auto previous = static_cast<unsigned char>(
            Terminal.input.line.empty() ? 0 : Terminal.input.line.back());
        Terminal.input.widths += static_cast<char>(
            EchoOf(static_cast<unsigned char>(byte), previous, 0, Terminal.screen.width).size());
        Terminal.input.line += static_cast<char>(byte);
    }
    ShowLine();
    return true;
}

// Ctrl+R: the key's echo and a line end, and the line echoed again below, where its echo now
// starts.
void Reprint(unsigned char byte) {
    PutText(EchoOf(byte, 0, ShadowColumn(), Terminal.screen.width));
    PutText("\n");
    TakeBase();
    EchoLine(0);
}

// Edits the next line at the cursor, from the keys typed ahead and then as
// they come; false when the input ends before a line does.
bool EditLine() {
    LineInputState& input = Terminal.input;
    input.line.clear();
    input.widths.clear();
    TakeBase();
    for (;;) {
        const int next = NextByte();
        if (next < 0)
            return false;
        const auto byte = static_cast<unsigned char>(next);
        if (byte == '\n' || byte == '\r') {
            PutText("\n");
            input.taken = input.line + "\n";
            return true;
        }
        if (Is(byte, input.endOfFile)) {
            // At the start of a line the input ends; after text, the text is
            // the line, and the cursor stays after its echo.
            if (input.line.empty())
                return false;
            input.taken = input.line;
            return true;
        }
        if (Is(byte, input.erase)) {
            DropCharacter();
            ShowLine();
        } else if (Is(byte, input.kill)) {
            input.line.clear();
            input.widths.clear();
            ShowLine();
        } else if (Is(byte, input.wordErase)) {
            while (!input.line.empty() && IsBlank(input.line.back()))
                DropCharacter();
            while (!input.line.empty() && !IsBlank(input.line.back()))
                DropCharacter();
            ShowLine();
        } else if (Is(byte, input.literalNext)) {
            if (!AddLiteral())
                return false;
        } else if (Is(byte, input.reprint)) {
            Reprint(byte);
        } else {
            AddToLine(byte);
        }
    }
}

}  // namespace

// The settings of the line input, made from the user's: no canonical editing, no echo and
// no extensions of the terminal's own, which this layer does itself, and no discarding of
// output at Ctrl+C, which the handler then does for the input itself. The signal keys stay
// as the user has them; the output's translations too, but for those that would change
// what this layer writes: its carriage returns made line feeds, its letters capitals.
void EnterLineInputMode() {
    termios mode = Terminal.input.original;
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    mode.c_lflag |= NOFLSH;
    mode.c_oflag &= static_cast<tcflag_t>(~OCRNL);
#ifdef OLCUC
    mode.c_oflag &= static_cast<tcflag_t>(~OLCUC);
#endif
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    Terminal.input.mode = mode;
    // A program started in the background takes the terminal once it is brought to the
    // foreground.
    if (Terminal.taken)
        SetMode(mode);
}

void EchoBaseResized(int fromTop) {
    EchoBase& base = Terminal.input.base;
    if (base.cells.empty())
        return;
    const int height = static_cast<int>(base.cells.size()) / Terminal.screen.width;
    ResizeCells(base.cells, Terminal.screen.width, height, Terminal.screen.height, fromTop,
                base.cells.front().attribute);
    base.cursorY = std::max(0, base.cursorY - fromTop);
}

// Takes standard input into this layer's line input when it is a terminal.
void StartLineInput() {
    LineInputState& input = Terminal.input;
    if (::tcgetattr(STDIN_FILENO, &input.original) != 0)
        return;
    input.edited = true;
    const cc_t* keys = input.original.c_cc;
    input.erase = keys[VERASE];
    input.kill = keys[VKILL];
    input.endOfFile = keys[VEOF];
    // Word erase, literal next and reprint are the terminal's extensions: keys only where
    // the user has them on.
    const bool extended = (input.original.c_lflag & IEXTEN) != 0;
    input.wordErase = extended ? keys[VWERASE] : _POSIX_VDISABLE;
    input.literalNext = extended ? keys[VLNEXT] : _POSIX_VDISABLE;
    input.reprint = extended ? keys[VREPRINT] : _POSIX_VDISABLE;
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
    return NextByte();
}

}  // namespace prunik::platform
