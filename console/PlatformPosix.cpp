// The console services on a POSIX terminal, as VT/ANSI sequences written to the
// terminal behind standard output. The screen buffer is the terminal's screen:
// its size is the terminal's size, and the initial attribute is taken to be
// light grey on black, the console's default. A terminal wider than the
// program's 80 columns keeps the screens in its first 80: this layer wraps the
// text there as an 80-column terminal would.
//
// The terminal is made to behave as the Windows console does:
// - Its line input echoes a line when the program reads it, at the cursor
//   where the read waits, not when the keys arrive: standard input, when it is
//   the terminal, is switched to non-canonical mode, and this layer edits the
//   line itself with the terminal's own erase, kill, word-erase and
//   end-of-file characters. Ctrl+C and Ctrl+\ stay signals.
// - What the program writes is held and goes out in one write when the
//   program is about to wait for the user or ends.
// - A shadow of the screen's cells is kept, so that the screen can be drawn
//   again: after the terminal is resized (a terminal too small for the
//   screens gets a one-line notice meanwhile) and after a suspended program
//   is resumed.
// - At the end, by the program's own exit or by SIGINT, SIGQUIT, SIGTERM or
//   SIGHUP, the terminal gets its own colours and mode back, and the cursor
//   goes to the start of a row below every row of the program's text.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "console/ColumnWrap.h"
#include "console/Platform.h"
#include "console/TerminalSize.h"

namespace {

// Attribute a terminal is taken to start with: light grey on black.
constexpr std::uint16_t kInitialAttribute = 0x07;
// Size used when the terminal reports none (a pseudo-terminal nobody sized).
constexpr std::int16_t kDefaultWidth = 80;
constexpr std::int16_t kDefaultHeight = 25;
// The rows the screens need, as the program's start requires of a console; a
// terminal made smaller than 80 columns by this many rows gets the notice.
constexpr std::int16_t kRowsNeeded = 23;

// Bytes of typed input taken from the terminal at once.
constexpr std::size_t kInputChunk = 4096;
// Longest line the line input takes, as a terminal's own line discipline.
constexpr std::size_t kLongestLine = 4095;
// Output held for one write: several screens.
constexpr std::size_t kOutputCapacity = 1 << 16;

constexpr char kResetAttributes[] = "\x1b[0m";
constexpr char kLineEnd[] = "\r\n";

struct ShadowCell {
    char character;
    std::uint8_t attribute;
};

// What this layer knows about the terminal.
struct TerminalState {
    bool isTerminal;             // the buffer query succeeded on standard output
    std::int16_t width, height;  // the screen as the program uses it: at most 80 wide
    std::int16_t terminalWidth;  // the terminal's own width
    std::uint32_t bufferCells;   // the cells of the buffer the program was told of
    std::uint8_t attribute;      // the attribute the terminal draws in now
    // The shadow: the cells as the terminal shows them, row by row, and the
    // cursor; wrapPending once the last column is written and the next
    // character goes to the start of the next row.
    std::vector<ShadowCell> cells;
    int cursorX, cursorY;
    bool wrapPending;
    bool tooSmall;  // the terminal shows the notice instead of the screen
};

TerminalState Terminal{};

// The line input, when standard input is the terminal.
struct LineInputState {
    bool edited;       // this layer edits and echoes the lines
    termios original;  // the terminal's mode before the program
    cc_t erase, kill, wordErase, endOfFile;
    char raw[kInputChunk];  // bytes from the terminal not yet edited
    std::size_t rawLength, rawNext;
    std::string line;    // the line being edited
    std::string widths;  // the cells that each byte of it took on the screen
    std::string taken;   // the line the program reads now
    std::size_t takenNext;
    bool ended;  // the input has ended
};

LineInputState Input{};

// The output held for the terminal. Appended to by the program, written out by
// it or by a signal handler, which reads only what the length covers.
char Held[kOutputCapacity];
std::atomic<std::size_t> HeldLength{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free);
// The code of a failed write that no caller has been told of yet.
std::uint32_t PendingWriteError = 0;

// Set once the terminal has been given back; read by the signal handlers.
volatile sig_atomic_t Restored = 0;
// Set by the handlers: the terminal's size changed; the program was resumed.
volatile sig_atomic_t Resized = 0;
// The signal mask while the program waits for keys: SIGWINCH let through.
sigset_t WaitingMask;

// Writes bytes to the terminal, all of them unless it fails; async-signal-safe.
bool WriteAll(const char* data, std::size_t length, std::uint32_t& errorCode) {
    while (length > 0) {
        ssize_t written = ::write(STDOUT_FILENO, data, length);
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

// Writes out the held output; a failure is kept for the next caller to report.
bool WriteHeld() {
    std::size_t length = HeldLength.load();
    if (length == 0)
        return true;
    std::uint32_t errorCode = 0;
    bool written = WriteAll(Held, length, errorCode);
    HeldLength.store(0);
    if (!written && PendingWriteError == 0)
        PendingWriteError = errorCode;
    return written;
}

// Adds bytes to the held output, writing it out first when they don't fit.
void Hold(const char* data, std::size_t length) {
    if (HeldLength.load() + length > kOutputCapacity)
        WriteHeld();
    if (length > kOutputCapacity) {
        std::uint32_t errorCode = 0;
        if (!WriteAll(data, length, errorCode) && PendingWriteError == 0)
            PendingWriteError = errorCode;
        return;
    }
    std::size_t at = HeldLength.load();
    std::memcpy(Held + at, data, length);
    HeldLength.store(at + length);
}

void Emit(const std::string& sequence) {
    Hold(sequence.data(), sequence.size());
}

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

// The cursor sequence for 0-based (x, y) into a buffer of at least 32 bytes.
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

// ---- The shadow, following the terminal cell for cell --------------------

ShadowCell& CellAt(int x, int y) {
    return Terminal.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(Terminal.width) +
                          static_cast<std::size_t>(x)];
}

// A line feed: one row down, or the screen up by one at the bottom row, the
// new row blank in the current colours as a VT terminal makes it.
void ShadowLineFeed() {
    if (Terminal.cursorY + 1 < Terminal.height) {
        ++Terminal.cursorY;
        return;
    }
    auto width = static_cast<std::ptrdiff_t>(Terminal.width);
    std::copy(Terminal.cells.begin() + width, Terminal.cells.end(), Terminal.cells.begin());
    std::fill(Terminal.cells.end() - width, Terminal.cells.end(),
              ShadowCell{' ', Terminal.attribute});
}

// Text as the terminal puts it on the screen, line ends as CR LF.
void ShadowText(std::string_view text) {
    for (char character : text) {
        if (character == '\n' || character == '\r') {
            Terminal.cursorX = 0;
            Terminal.wrapPending = false;
            if (character == '\n')
                ShadowLineFeed();
            continue;
        }
        if (Terminal.wrapPending) {
            Terminal.cursorX = 0;
            Terminal.wrapPending = false;
            ShadowLineFeed();
        }
        CellAt(Terminal.cursorX, Terminal.cursorY) = ShadowCell{character, Terminal.attribute};
        if (Terminal.cursorX + 1 == Terminal.width)
            Terminal.wrapPending = true;
        else
            ++Terminal.cursorX;
    }
}

// The cursor's column as the wrap counts it: width while a wrap is pending.
int ShadowColumn() {
    return Terminal.wrapPending ? Terminal.width : Terminal.cursorX;
}

// The screen's number of rows changes: rows go at the bottom, blank ones
// below the cursor first, and then at the top so that the cursor stays on
// the screen; new rows come in blank at the bottom.
void ShadowResize(std::int16_t height) {
    const auto width = static_cast<std::size_t>(Terminal.width);
    int drop = Terminal.height - height;
    int fromTop = drop > 0 ? std::max(0, Terminal.cursorY - (height - 1)) : 0;
    std::vector<ShadowCell> cells(
        width * static_cast<std::size_t>(height),
        ShadowCell{' ',
                   Terminal.cells.empty() ? Terminal.attribute : Terminal.cells.front().attribute});
    for (int y = 0; y < height && y + fromTop < Terminal.height; ++y)
        std::copy_n(
            Terminal.cells.begin() +
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y + fromTop) * width),
            width,
            cells.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width));
    Terminal.cells.swap(cells);
    Terminal.cursorY -= fromTop;
    Terminal.height = height;
}

// ---- Sequences, with the shadow kept along -------------------------------

// Blanks count cells from (x, y) row by row in the terminal's current colours,
// keeping the cursor where it is. The whole screen is one erase, which also
// drops the scrollback, as the console's buffer has no rows beyond it.
void EraseCells(std::uint32_t count, int x, int y) {
    std::uint32_t screenCells =
        static_cast<std::uint32_t>(Terminal.width) * static_cast<std::uint32_t>(Terminal.height);
    if (x == 0 && y == 0 && (count >= screenCells || count >= Terminal.bufferCells)) {
        std::fill(Terminal.cells.begin(), Terminal.cells.end(),
                  ShadowCell{' ', Terminal.attribute});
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
        for (std::uint32_t i = 0; i < cells; ++i)
            CellAt(x + static_cast<int>(i), y) = ShadowCell{' ', Terminal.attribute};
        count -= cells;
        x = 0;
        ++y;
    }
    sequence +=
        "\x1b"
        "8";  // restore the cursor
    Emit(sequence);
}

void SetAttribute(std::uint8_t attribute) {
    Terminal.attribute = attribute;
    Emit(SgrFor(attribute));
}

void SetCursor(int x, int y) {
    Emit(CursorTo(x, y));
    Terminal.cursorX = x;
    Terminal.cursorY = y;
    Terminal.wrapPending = false;
}

// Text at the cursor, wrapped at the program's width.
void PutText(std::string_view text) {
    // On a terminal of 80 columns its own wrap is the one wanted and the text
    // goes out as it is; the shadow follows the wrap all the same.
    std::string wrapped;
    int column = ShadowColumn();
    WrapAtColumn(text, Terminal.width, WrapStyle::Deferred, kLineEnd, column, wrapped);
    ShadowText(wrapped);
    if (Terminal.terminalWidth > Terminal.width)
        Hold(wrapped.data(), wrapped.size());
    else
        Hold(text.data(), text.size());
}

// Draws the shadow on the terminal: the whole screen erased in the colours of
// its first cell, then every cell that differs from a blank in them, the
// blanks by erasing as the program made them, and the cursor where it was.
void Redraw() {
    const std::uint8_t ground = Terminal.cells.front().attribute;
    std::string out = SgrFor(ground) + "\x1b[2J";
    std::uint8_t drawing = ground;
    for (int y = 0; y < Terminal.height; ++y) {
        int x = 0;
        while (x < Terminal.width) {
            const ShadowCell first = CellAt(x, y);
            if (first.character == ' ' && first.attribute == ground) {
                ++x;
                continue;
            }
            const bool blank = first.character == ' ';
            int end = x;
            std::string text;
            while (end < Terminal.width && CellAt(end, y).attribute == first.attribute &&
                   (CellAt(end, y).character == ' ') == blank) {
                text += CellAt(end, y).character;
                ++end;
            }
            out += CursorTo(x, y);
            if (first.attribute != drawing) {
                out += SgrFor(first.attribute);
                drawing = first.attribute;
            }
            out += blank ? "\x1b[" + std::to_string(end - x) + "X" : text;
            x = end;
        }
    }
    if (Terminal.wrapPending && Terminal.terminalWidth == Terminal.width) {
        // Writing the last column again leaves the terminal's wrap pending.
        const ShadowCell last = CellAt(Terminal.width - 1, Terminal.cursorY);
        out += CursorTo(Terminal.width - 1, Terminal.cursorY) + SgrFor(last.attribute) +
               last.character;
        drawing = last.attribute;
    } else {
        out += CursorTo(ShadowColumn(), Terminal.cursorY);
    }
    if (drawing != Terminal.attribute)
        out += SgrFor(Terminal.attribute);
    Emit(out);
}

// The notice of a terminal too small for the screens, on its first row.
void ShowTooSmall(int columns, int rows) {
    std::string notice = "Prunik needs at least " + std::to_string(kConsoleColumns) + " x " +
                         std::to_string(kRowsNeeded) + "; the terminal is " +
                         std::to_string(columns) + " x " + std::to_string(rows) + ".";
    if (static_cast<int>(notice.size()) > columns)
        notice.resize(static_cast<std::size_t>(columns > 1 ? columns - 1 : 0));
    Emit(std::string(kResetAttributes) + "\x1b[2J\x1b[3J\x1b[H" + notice);
}

// The terminal's size changed: the screen drawn again at its new size, or the
// notice while it is too small. The shadow keeps the screen meanwhile.
void TakeNewSize() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return;
    const std::int16_t columns = TerminalCells(size.ws_col, kDefaultWidth);
    const std::int16_t rows = TerminalCells(size.ws_row, kDefaultHeight);
    Terminal.tooSmall = columns < Terminal.width || columns < kConsoleColumns || rows < kRowsNeeded;
    if (Terminal.tooSmall) {
        ShowTooSmall(columns, rows);
        return;
    }
    Terminal.terminalWidth = columns;
    if (rows != Terminal.height)
        ShadowResize(rows);
    Redraw();
}

// ---- The end -------------------------------------------------------------

// The terminal's colours back, and the cursor at the start of a row below
// every row of the program's text, so that the shell's prompt comes there.
// Async-signal-safe: the shadow is only read.
void LeaveScreen(bool afterSignal) {
    char sequence[64];
    std::size_t length = sizeof kResetAttributes - 1;
    std::memcpy(sequence, kResetAttributes, length);
    int target = 0;
    for (int y = 0; y < Terminal.height; ++y)
        for (int x = 0; x < Terminal.width; ++x)
            if (CellAt(x, y).character != ' ') {
                target = y + 1;
                break;
            }
    int below = Terminal.cursorY + (Terminal.cursorX > 0 || Terminal.wrapPending ? 1 : 0);
    // Without this layer's line input the terminal echoed the key that sent
    // the signal, where the program can't see.
    if (afterSignal && !Input.edited)
        below = Terminal.cursorY + 1;
    target = std::max(target, below);
    if (Terminal.tooSmall || target == Terminal.cursorY + 1) {
        // The notice's row stands alone on the screen, the cursor after it.
        std::memcpy(sequence + length, kLineEnd, sizeof kLineEnd - 1);
        length += sizeof kLineEnd - 1;
    } else if (target > Terminal.cursorY && target < Terminal.height) {
        length += PutCursorTo(sequence + length, 0, target);
    } else if (target > Terminal.cursorY) {
        // Below the bottom row: the screen goes up by one.
        length += PutCursorTo(sequence + length, 0, Terminal.height - 1);
        std::memcpy(sequence + length, kLineEnd, sizeof kLineEnd - 1);
        length += sizeof kLineEnd - 1;
    }
    // With the rest of the screen in one write; a failure is kept for the
    // program's end to report.
    Hold(sequence, length);
    WriteHeld();
    if (Input.edited)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &Input.original);
}

void GiveBackTerminal(bool afterSignal) {
    if (!Terminal.isTerminal || Restored)
        return;
    Restored = 1;
    LeaveScreen(afterSignal);
}

// The mode of the line input: no canonical editing and no echo of the
// terminal's own, the signals kept, and no discarding of output at Ctrl+C,
// which the handler then does for the input itself.
void EnterLineInputMode() {
    termios mode = Input.original;
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
    mode.c_lflag |= ISIG | NOFLSH;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

// The signals that end a terminal program. Each gives the terminal back and
// then ends the program by the same signal, so that its parent sees how it
// ended (a shell reports 128 + the signal's number).
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// Without this layer's line input the terminal sends SIGINT for Ctrl+C and
// then discards the output not yet shown, and the handler may run in between:
// it waits this long before it writes, so that what it writes comes after.
constexpr long kKeyboardSignalSettleNanoseconds = 20'000'000;

void OnEndingSignal(int signal) {
    if (Input.edited && (signal == SIGINT || signal == SIGQUIT)) {
        // What a terminal's line discipline does at the key: typed-ahead
        // input is dropped, so that the shell doesn't get it.
        ::tcflush(STDIN_FILENO, TCIFLUSH);
    } else if (signal == SIGINT) {
        timespec settle{0, kKeyboardSignalSettleNanoseconds};
        ::nanosleep(&settle, nullptr);
    }
    GiveBackTerminal(true);
    // The handler was reset to the default on entry, and the signal isn't
    // blocked inside it: raising it again ends the program.
    ::raise(signal);
}

void OnResize(int) {
    Resized = 1;
}

void CatchSignal(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

// Ctrl+Z: the terminal is given back while the program is stopped, and taken
// again, with the screen drawn anew, when it goes on.
void OnSuspend(int) {
    int savedErrno = errno;
    LeaveScreen(false);
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t suspend;
    ::sigemptyset(&suspend);
    ::sigaddset(&suspend, SIGTSTP);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &suspend, nullptr);  // stops here until SIGCONT
    CatchSignal(SIGTSTP, OnSuspend, 0);
    EnterLineInputMode();
    Resized = 1;
    errno = savedErrno;
}

bool IsIgnored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN;
}

void CatchSignals() {
    for (int signal : kEndingSignals) {
        // A signal ignored by whoever started the program (nohup, a shell's
        // background job) stays ignored.
        if (!IsIgnored(signal))
            CatchSignal(signal, OnEndingSignal, SA_RESETHAND | SA_NODEFER);
    }
    if (Input.edited && !IsIgnored(SIGTSTP))
        CatchSignal(SIGTSTP, OnSuspend, 0);
    // SIGWINCH is let through only while the program waits for keys, where
    // the screen is drawn again for it.
    CatchSignal(SIGWINCH, OnResize, 0);
    sigset_t resize;
    ::sigemptyset(&resize);
    ::sigaddset(&resize, SIGWINCH);
    ::sigprocmask(SIG_BLOCK, &resize, &WaitingMask);
    ::sigdelset(&WaitingMask, SIGWINCH);
}

// ---- The line input ------------------------------------------------------

// Waits for bytes of standard input, drawing the screen again after a resize
// meanwhile; the count read, or 0 once the input has ended or failed.
std::size_t WaitForInput(char* buffer, std::size_t size) {
    for (;;) {
        if (Resized && Terminal.isTerminal) {
            Resized = 0;
            TakeNewSize();
        }
        WriteHeld();
        if (Terminal.tooSmall) {
            // Nothing is read meanwhile: keys wait for the screen.
            ::sigsuspend(&WaitingMask);
            continue;
        }
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        if (::ppoll(&ready, 1, nullptr, Terminal.isTerminal ? &WaitingMask : nullptr) < 0) {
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
    const int width = Terminal.width;
    int end = Terminal.cursorY * width + ShadowColumn();
    int start = std::max(0, end - count);
    std::string sequence;
    for (int cell = start; cell < end;) {
        int x = cell % width, y = cell / width;
        int inRow = std::min(end - cell, width - x);
        sequence += CursorTo(x, y) + "\x1b[" + std::to_string(inRow) + "X";
        for (int i = 0; i < inRow; ++i)
            CellAt(x + i, y) = ShadowCell{' ', Terminal.attribute};
        cell += inRow;
    }
    Emit(sequence);
    SetCursor(start % width, start / width);
}

// Removes the line's last character, the bytes of a UTF-8 sequence together.
void EraseCharacter() {
    int cells = 0;
    while (!Input.line.empty()) {
        const int width = Input.widths.back();
        Input.line.pop_back();
        Input.widths.pop_back();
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
    if (Input.line.size() >= kLongestLine)
        return;
    std::string echo;
    if (byte == '\t') {
        int column = ShadowColumn() % Terminal.width;
        echo.assign(static_cast<std::size_t>(8 - column % 8), ' ');
    } else if (byte < 32 || byte == 127) {
        echo = {'^', static_cast<char>(byte ^ 0x40)};
    } else if (byte >= 0x80 && byte < 0xC0 && !Input.line.empty() &&
               static_cast<unsigned char>(Input.line.back()) >= 0x80) {
        echo.clear();  // a continuation byte: its character is shown already
    } else if (byte >= 0x80) {
        echo = "?";
    } else {
        echo = static_cast<char>(byte);
    }
    Input.line += static_cast<char>(byte);
    Input.widths += static_cast<char>(echo.size());
    Echo(echo);
}

bool Is(unsigned char byte, cc_t control) {
    return control != _POSIX_VDISABLE && byte == control;
}

// Edits the next line at the cursor, from the keys typed ahead and then as
// they come; false when the input ends before a line does.
bool EditLine() {
    Input.line.clear();
    Input.widths.clear();
    for (;;) {
        if (Input.rawNext == Input.rawLength) {
            Input.rawLength = WaitForInput(Input.raw, sizeof Input.raw);
            Input.rawNext = 0;
            if (Input.rawLength == 0)
                return false;
        }
        auto byte = static_cast<unsigned char>(Input.raw[Input.rawNext++]);
        if (byte == '\n' || byte == '\r') {
            Echo("\n");
            Input.taken = Input.line + "\n";
            return true;
        }
        if (Is(byte, Input.endOfFile)) {
            // At the start of a line the input ends; after text, the text is
            // the line, and the cursor stays after its echo.
            if (Input.line.empty())
                return false;
            Input.taken = Input.line;
            return true;
        }
        if (Is(byte, Input.erase)) {
            EraseCharacter();
        } else if (Is(byte, Input.kill)) {
            while (!Input.line.empty())
                EraseCharacter();
        } else if (Is(byte, Input.wordErase)) {
            while (!Input.line.empty() && IsBlank(Input.line.back()))
                EraseCharacter();
            while (!Input.line.empty() && !IsBlank(Input.line.back()))
                EraseCharacter();
        } else {
            AddToLine(byte);
        }
    }
}

// Takes standard input into this layer's line input when it is a terminal.
void StartLineInput() {
    if (::tcgetattr(STDIN_FILENO, &Input.original) != 0)
        return;
    Input.edited = true;
    Input.erase = Input.original.c_cc[VERASE];
    Input.kill = Input.original.c_cc[VKILL];
    Input.wordErase = Input.original.c_cc[VWERASE];
    Input.endOfFile = Input.original.c_cc[VEOF];
    EnterLineInputMode();
}

}  // namespace

bool PlatformOpenInput(std::uint32_t& errorCode) {
    if (::fcntl(STDIN_FILENO, F_GETFD) != -1)
        return true;
    errorCode = static_cast<std::uint32_t>(errno);
    return false;
}
bool PlatformOpenOutput(std::uint32_t& errorCode) {
    if (::fcntl(STDOUT_FILENO, F_GETFD) != -1)
        return true;
    errorCode = static_cast<std::uint32_t>(errno);
    return false;
}
bool PlatformOpenError(std::uint32_t& errorCode) {
    if (::fcntl(STDERR_FILENO, F_GETFD) != -1)
        return true;
    errorCode = static_cast<std::uint32_t>(errno);
    return false;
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
    Terminal = TerminalState{};
    Terminal.isTerminal = true;
    Terminal.terminalWidth = TerminalCells(size.ws_col, kDefaultWidth);
    Terminal.width =
        Terminal.terminalWidth < kConsoleColumns ? Terminal.terminalWidth : kConsoleColumns;
    Terminal.height = TerminalCells(size.ws_row, kDefaultHeight);
    Terminal.bufferCells =
        static_cast<std::uint32_t>(Terminal.width) * static_cast<std::uint32_t>(Terminal.height);
    Terminal.attribute = kInitialAttribute;
    Terminal.cells.assign(Terminal.bufferCells, ShadowCell{' ', kInitialAttribute});
    StartLineInput();
    CatchSignals();
    info = PlatformBufferInfo{Terminal.width, Terminal.height, Terminal.height, kInitialAttribute};
    return true;
}

void PlatformSetAttribute(PlatformHandle, std::uint8_t attribute) {
    if (Terminal.isTerminal)
        SetAttribute(attribute);
}

void PlatformSetCursor(PlatformHandle, std::int16_t x, std::int16_t y) {
    if (!Terminal.isTerminal || x < 0 || y < 0 || x >= Terminal.width || y >= Terminal.height)
        return;
    SetCursor(x, y);
}

void PlatformFillCharacter(PlatformHandle, char character, std::uint32_t count, std::int16_t x,
                           std::int16_t y) {
    if (!Terminal.isTerminal || x < 0 || y < 0 || x >= Terminal.width || y >= Terminal.height)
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
        for (; column < Terminal.width && count > 0; ++column, --count) {
            sequence += character;
            CellAt(column, row) = ShadowCell{character, Terminal.attribute};
        }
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
    if (!Terminal.isTerminal || x < 0 || y < 0 || x >= Terminal.width || y >= Terminal.height)
        return;
    // A terminal can't recolour cells in place. The fills of this program
    // follow a fill with blanks, so erasing the cells again in the new colours
    // gives the same screen; the terminal's own colours are put back after.
    const std::uint8_t drawing = Terminal.attribute;
    SetAttribute(attribute);
    EraseCells(count, x, y);
    SetAttribute(drawing);
}

bool PlatformWriteOutput(const char* text, std::size_t length, std::uint32_t& errorCode) {
    if (!Terminal.isTerminal) {
        // No terminal to hold a screen for: the text goes out as it is.
        return WriteAll(text, length, errorCode);
    }
    PutText(std::string_view(text, length));
    if (PendingWriteError != 0) {
        errorCode = PendingWriteError;
        PendingWriteError = 0;
        return false;
    }
    return true;
}

bool PlatformFlushOutput(std::uint32_t& errorCode) {
    WriteHeld();
    if (PendingWriteError == 0)
        return true;
    errorCode = PendingWriteError;
    PendingWriteError = 0;
    return false;
}

bool PlatformInputIsTaken() {
    return Input.edited && Input.takenNext < Input.taken.size();
}

int PlatformReadInput() {
    if (Input.edited) {
        if (Input.takenNext == Input.taken.size()) {
            if (Input.ended || !EditLine()) {
                Input.ended = true;
                return -1;
            }
            Input.takenNext = 0;
        }
        return static_cast<unsigned char>(Input.taken[Input.takenNext++]);
    }
    // Input from a file or a pipe is taken byte by byte, so that whatever the
    // program leaves unread stays there for the next reader.
    char character = 0;
    if (WaitForInput(&character, 1) == 0)
        return -1;
    return static_cast<unsigned char>(character);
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
