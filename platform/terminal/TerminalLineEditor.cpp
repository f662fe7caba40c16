// The POSIX terminal's line editor.
#include "platform/terminal/TerminalLineEditor.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/terminal/TerminalLeave.h"

namespace prunik::platform {

namespace {

// The terminal is the program's to draw on and to read from: after a stop it is taken again
// once the program is in the foreground, with the line input's settings and the screen
// drawn anew. False while the program is in the background, where a read stops it
// (SIGTTIN) until the shell brings it back.
bool TakeTerminal(TerminalControl& control) {
    if (control.continued) {
        control.continued = 0;
        control.taken = 0;
    }
    if (control.taken)
        return true;
    if (control.edited && !InForeground())
        return false;
    if (control.edited)
        SetMode(control.mode);
    control.taken = 1;
    // The screen is drawn whole again, as at a resize.
    control.resized = 1;
    return true;
}

// The shadow dropped rows at its top in a resize: the echo's base drops them too.
void EchoBaseResized(EchoBase& base, const TerminalScreen& screen, int fromTop) {
    if (base.cells.empty())
        return;
    const int height = static_cast<int>(base.cells.size()) / screen.width;
    ResizeCells(base.cells, screen.width, height, screen.height, fromTop,
                base.cells.front().attribute);
    base.cursorY = std::max(0, base.cursorY - fromTop);
}

// Waits for bytes of standard input, drawing the screen again after a resize
// or a stop meanwhile; the count read, or 0 once the input has ended or failed.
std::size_t WaitForInput(LineInputState& input, const Display& display, char* buffer,
                         std::size_t size) {
    TerminalControl& control = display.control;
    const bool isTerminal = display.screen.isTerminal;
    for (;;) {
        const bool ours = !isTerminal || TakeTerminal(control);
        if (ours) {
            if (control.resized && isTerminal) {
                control.resized = 0;
                EchoBaseResized(input.base, display.screen, TakeNewSize(display));
            }
            WriteScreen(display);
            if (display.screen.tooSmall) {
                // Nothing is read meanwhile: keys wait for the screen.
                ::sigsuspend(&control.waitingMask);
                continue;
            }
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            if (::ppoll(&ready, 1, nullptr, isTerminal ? &control.waitingMask : nullptr) < 0) {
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

// The next byte of an input that is no terminal, or -1 once it has ended.
int NextByte(LineInputState& input, const Display& display) {
    char byte = 0;
    if (WaitForInput(input, display, &byte, 1) == 0)
        return -1;
    return static_cast<unsigned char>(byte);
}

bool Is(unsigned char byte, cc_t control) {
    return control != _POSIX_VDISABLE && byte == control;
}

// A signal key, as the terminal's line discipline acts on it: the keys typed ahead dropped
// (unless the user has NOFLSH), the output started again, and the signal sent to the
// terminal's foreground process group, the program's. Where the program catches the signal,
// the terminal is given back first, so that its screen is left before a shell that started
// the program (sh -c, make) can stop or end and the shell that started that one write its
// line: for SIGTSTP the screen is left and taken again when the program goes on, for the
// others for good.
void SignalByKey(LineInputState& input, const Display& display, int signal) {
    if (input.flushAtSignal) {
        input.ahead.clear();
        input.literalPending = false;
        ::tcflush(STDIN_FILENO, TCIFLUSH);
    }
    display.output.stopped = 0;
    TerminalControl& control = display.control;
    if (::sigismember(&control.caught, signal) == 1) {
        if (signal == SIGTSTP) {
            if (control.taken)
                LeaveScreen(display, false, false);
            control.taken = 0;
        } else {
            GiveBackTerminal(display, false, false);
        }
    }
    const pid_t group = ::tcgetpgrp(STDIN_FILENO);
    ::kill(group > 0 ? -group : 0, signal);
}

// A byte from the terminal as the line editor gets it, the terminal's own line discipline
// applied as it arrives: the stop and start keys, the signal keys, the translations of Enter
// and of capitals, none of them for the byte after the literal-next key. -1 for a byte taken
// here.
int Receive(LineInputState& input, const Display& display, unsigned char byte) {
    if (input.lowerCase && byte >= 'A' && byte <= 'Z')
        byte = static_cast<unsigned char>(byte - 'A' + 'a');
    if (input.literalPending) {
        input.literalPending = false;
        if (input.restartOnAny)
            display.output.stopped = 0;
        return byte;
    }
    if (Is(byte, input.stop)) {
        display.output.stopped = 1;
        return -1;
    }
    if (Is(byte, input.start)) {
        display.output.stopped = 0;
        return -1;
    }
    if (Is(byte, input.interrupt) || Is(byte, input.quit) || Is(byte, input.suspend)) {
        SignalByKey(
            input, display,
            Is(byte, input.interrupt) ? SIGINT : (Is(byte, input.quit) ? SIGQUIT : SIGTSTP));
        return -1;
    }
    if (input.restartOnAny)
        display.output.stopped = 0;
    if (byte == '\r' && input.ignoreCr)
        return -1;
    if (byte == '\r' && input.crToNewline)
        byte = '\n';
    else if (byte == '\n' && input.newlineToCr)
        byte = '\r';
    if (Is(byte, input.literalNext))
        input.literalPending = true;
    return byte;
}

// The next key typed, as Receive gives it, or -1 once the input has ended: the screen goes
// out first, drawn again after a resize or a stop meanwhile, unless the output is stopped.
// While the terminal is too small for the screen, keys are taken (a signal key acts) but
// wait for the screen.
int NextKey(LineInputState& input, const Display& display) {
    TerminalControl& control = display.control;
    for (;;) {
        if (TakeTerminal(control)) {
            if (control.resized) {
                control.resized = 0;
                EchoBaseResized(input.base, display.screen, TakeNewSize(display));
            }
            WriteScreen(display);
            if (!display.screen.tooSmall && !input.ahead.empty()) {
                const auto key = static_cast<unsigned char>(input.ahead.front());
                input.ahead.erase(0, 1);
                return key;
            }
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            if (::ppoll(&ready, 1, nullptr, &control.waitingMask) < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
        }
        unsigned char byte = 0;
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // End of file, a hang-up (EIO once the terminal is gone, or for a read from
        // the background where it can't stop the program) or any other failure all
        // end the input.
        if (got <= 0)
            return -1;
        const int key = Receive(input, display, byte);
        if (key < 0)
            continue;
        if (!display.screen.tooSmall && input.ahead.empty())
            return key;
        input.ahead += static_cast<char>(key);
    }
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

// The byte before the line's byte at, as EchoOf takes it: 0 where each byte is a character
// of its own (the user's -iutf8).
unsigned char Before(const LineInputState& input, const std::string& line, std::size_t at) {
    return static_cast<unsigned char>(input.utf8 && at > 0 ? line[at - 1] : 0);
}

// The screen where the line's echo starts is the screen now.
void TakeBase(EchoBase& base, const TerminalScreen& screen) {
    base.cells = screen.cells;
    base.cursorX = screen.cursorX;
    base.cursorY = screen.cursorY;
    base.wrapPending = screen.wrapPending;
    base.scrolls = screen.scrolls;
}

// Echoes the line's bytes from first on at the cursor.
void EchoLine(const LineInputState& input, const Display& display, std::size_t first) {
    const std::string& line = input.line;
    for (std::size_t i = first; i < line.size(); ++i) {
        PutText(display, EchoOf(static_cast<unsigned char>(line[i]), Before(input, line, i),
                                ShadowColumn(display.screen), display.screen.width));
    }
}

// Draws the echo of the line as it stands now: the base, the line echoed on it in the
// shadow alone, and then the cells that differ from the terminal's, or the whole screen
// where the echo scrolled it by another count of rows than the terminal shows.
void ShowLine(const LineInputState& input, const Display& display) {
    TerminalScreen& screen = display.screen;
    const EchoBase& base = input.base;
    TerminalScreen echoed = screen;
    echoed.cells = base.cells;
    echoed.cursorX = base.cursorX;
    echoed.cursorY = base.cursorY;
    echoed.wrapPending = base.wrapPending;
    echoed.scrolls = base.scrolls;
    const std::string& line = input.line;
    for (std::size_t i = 0; i < line.size(); ++i)
        ShadowText(echoed, EchoOf(static_cast<unsigned char>(line[i]), Before(input, line, i),
                                  ShadowColumn(echoed), echoed.width));
    if (echoed.scrolls != screen.scrolls) {
        screen.cells.swap(echoed.cells);
        screen.cursorX = echoed.cursorX;
        screen.cursorY = echoed.cursorY;
        screen.wrapPending = echoed.wrapPending;
        screen.scrolls = echoed.scrolls;
        Redraw(display);
        return;
    }
    DrawChanges(display, echoed.cells);
    PlaceCursor(display, echoed.cursorX, echoed.cursorY, echoed.wrapPending);
}

// Removes the line's last character, the bytes of a UTF-8 sequence together.
void DropCharacter(LineInputState& input) {
    while (!input.line.empty()) {
        const int width = input.widths.back();
        input.line.pop_back();
        input.widths.pop_back();
        if (width > 0)
            break;
    }
}

bool IsBlank(char character) {
    return character == ' ' || character == '\t';
}

// Takes a byte into the line and echoes it, as the terminal's own line mode does.
void AddToLine(LineInputState& input, const Display& display, unsigned char byte) {
    if (input.line.size() >= kLongestLine)
        return;
    const std::string echo = EchoOf(byte, Before(input, input.line, input.line.size()),
                                    ShadowColumn(display.screen), display.screen.width);
    input.line += static_cast<char>(byte);
    input.widths += static_cast<char>(echo.size());
    PutText(display, echo);
}

// Ctrl+V: the next key goes into the line as it is, whatever it would do (Receive leaves it
// as it came). Meanwhile "^" stands where it will be echoed, with the cursor on it. False
// when the input ends first.
bool AddLiteral(LineInputState& input, const Display& display) {
    PutText(display, "^");
    const TerminalScreen& screen = display.screen;
    SetCursor(display, screen.wrapPending ? screen.width - 1 : screen.cursorX - 1, screen.cursorY);
    const int byte = NextKey(input, display);
    if (byte < 0)
        return false;
    if (input.line.size() < kLongestLine) {
        input.widths +=
            static_cast<char>(EchoOf(static_cast<unsigned char>(byte),
                                     Before(input, input.line, input.line.size()), 0, screen.width)
                                  .size());
        input.line += static_cast<char>(byte);
    }
    ShowLine(input, display);
    return true;
}

// Ctrl+R: the key's echo and a line end, and the line echoed again below, where its echo now
// starts.
void Reprint(LineInputState& input, const Display& display, unsigned char byte) {
    PutText(display, EchoOf(byte, 0, ShadowColumn(display.screen), display.screen.width));
    PutText(display, "\n");
    TakeBase(input.base, display.screen);
    EchoLine(input, display, 0);
}

// Edits the next line at the cursor, from the keys typed ahead and then as
// they come; false when the input ends before a line does.
bool EditLine(LineInputState& input, const Display& display) {
    input.line.clear();
    input.widths.clear();
    TakeBase(input.base, display.screen);
    for (;;) {
        const int next = NextKey(input, display);
        if (next < 0)
            return false;
        const auto byte = static_cast<unsigned char>(next);
        if (byte == '\n' || byte == '\r') {
            PutText(display, "\n");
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
        if (Is(byte, input.endOfLine) || Is(byte, input.endOfLine2)) {
            // The user's other line ends: the line with its end, echoed, the cursor after it.
            const std::size_t full = input.line.size();
            AddToLine(input, display, byte);
            input.taken = input.line.size() > full ? input.line : input.line + char(byte);
            return true;
        }
        if (Is(byte, input.erase)) {
            DropCharacter(input);
            ShowLine(input, display);
        } else if (Is(byte, input.kill)) {
            input.line.clear();
            input.widths.clear();
            ShowLine(input, display);
        } else if (Is(byte, input.wordErase)) {
            while (!input.line.empty() && IsBlank(input.line.back()))
                DropCharacter(input);
            while (!input.line.empty() && !IsBlank(input.line.back()))
                DropCharacter(input);
            ShowLine(input, display);
        } else if (Is(byte, input.literalNext)) {
            if (!AddLiteral(input, display))
                return false;
        } else if (Is(byte, input.reprint)) {
            Reprint(input, display, byte);
        } else {
            AddToLine(input, display, byte);
        }
    }
}

// The settings of the line input, made from the user's: no canonical editing, no echo and
// no extensions of the terminal's own, which this layer does itself; no signal keys, no stop
// and start keys and no translations of Enter, which the terminal would act on as the keys
// arrive, before this layer sees a literal-next key ahead of them, and which this layer then
// takes itself (Receive); and no discarding of output at a break's SIGINT. The output's
// translations stay as the user has them, but for those that would change what this layer
// writes: its carriage returns made line feeds, its letters capitals. Clearing IXON also
// starts an output the terminal had stopped.
void EnterLineInputMode(TerminalControl& control) {
    termios mode = control.original;
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN | ISIG));
    mode.c_lflag |= NOFLSH;
    mode.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
    mode.c_oflag &= static_cast<tcflag_t>(~OCRNL);
#ifdef OLCUC
    mode.c_oflag &= static_cast<tcflag_t>(~OLCUC);
#endif
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    control.mode = mode;
    // A program started in the background takes the terminal once it is brought to the
    // foreground.
    if (control.taken)
        SetMode(mode);
}

}  // namespace

void StartLineInput(LineInputState& input, TerminalControl& control) {
    if (::tcgetattr(STDIN_FILENO, &control.original) != 0)
        return;
    control.edited = true;
    const cc_t* keys = control.original.c_cc;
    input.erase = keys[VERASE];
    input.kill = keys[VKILL];
    input.endOfFile = keys[VEOF];
    // Word erase, literal next and reprint are the terminal's extensions: keys only where
    // the user has them on.
    const bool extended = (control.original.c_lflag & IEXTEN) != 0;
    input.wordErase = extended ? keys[VWERASE] : _POSIX_VDISABLE;
    input.literalNext = extended ? keys[VLNEXT] : _POSIX_VDISABLE;
    input.reprint = extended ? keys[VREPRINT] : _POSIX_VDISABLE;
    input.endOfLine = keys[VEOL];
    input.endOfLine2 = extended ? keys[VEOL2] : _POSIX_VDISABLE;
    const tcflag_t local = control.original.c_lflag, in = control.original.c_iflag;
    const bool signals = (local & ISIG) != 0, flow = (in & IXON) != 0;
    input.interrupt = signals ? keys[VINTR] : _POSIX_VDISABLE;
    input.quit = signals ? keys[VQUIT] : _POSIX_VDISABLE;
    input.suspend = signals ? keys[VSUSP] : _POSIX_VDISABLE;
    input.stop = flow ? keys[VSTOP] : _POSIX_VDISABLE;
    input.start = flow ? keys[VSTART] : _POSIX_VDISABLE;
    input.restartOnAny = flow && (in & IXANY) != 0;
    input.flushAtSignal = (local & NOFLSH) == 0;
    input.ignoreCr = (in & IGNCR) != 0;
    input.crToNewline = (in & ICRNL) != 0;
    input.newlineToCr = (in & INLCR) != 0;
#ifdef IUCLC
    input.lowerCase = extended && (in & IUCLC) != 0;
#endif
    input.utf8 = (in & IUTF8) != 0;
    EnterLineInputMode(control);
}

bool InputIsTaken(const LineInputState& input, const TerminalControl& control) {
    return control.edited && input.takenNext < input.taken.size();
}

int ReadInput(LineInputState& input, const Display& display) {
    if (display.control.edited) {
        if (input.takenNext == input.taken.size()) {
            if (input.ended || !EditLine(input, display)) {
                input.ended = true;
                return -1;
            }
            input.takenNext = 0;
        }
        return static_cast<unsigned char>(input.taken[input.takenNext++]);
    }
    // Input from a file or a pipe is taken byte by byte, so that whatever the
    // program leaves unread stays there for the next reader.
    return NextByte(input, display);
}

}  // namespace prunik::platform
