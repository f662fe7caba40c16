// The console services on a POSIX terminal, as VT/ANSI sequences written to the terminal
// behind standard output: the parts of that layer and the one state they share. The screen
// buffer is the terminal's screen: its size is the terminal's size, and the initial attribute
// is taken to be light grey on black, the console's default. A terminal wider than the
// program's 80 columns keeps the screens in its first 80: this layer wraps the text there as
// an 80-column terminal would.
//
// The terminal is made to behave as the Windows console does:
// - Its line input echoes a line when the program reads it, at the cursor where the read
//   waits, not when the keys arrive: standard input, when it is the terminal, is switched to
//   non-canonical mode, and this layer edits the line itself with the terminal's own erase,
//   kill, word-erase and end-of-file characters (TerminalLineEditor.cpp). Ctrl+C and
//   Ctrl+\ stay signals.
// - What the program writes is held and goes out in one write when the program is about to
//   wait for the user or ends (TerminalOutput.cpp).
// - A shadow of the screen's cells is kept (TerminalShadow.cpp), so that the screen can be
//   drawn again: after the terminal is resized (a terminal too small for the screens gets a
//   one-line notice meanwhile) and after a suspended program is resumed (TerminalScreen.cpp).
// - At the end, by the program's own exit or by SIGINT, SIGQUIT, SIGTERM or SIGHUP, the
//   terminal gets its own colours and mode back, and the cursor goes to the start of a row
//   below every row of the program's text (TerminalEnds.cpp).
// The sequences themselves are built in TerminalSequences.cpp.
#pragma once

#include <signal.h>
#include <termios.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Attribute a terminal is taken to start with: light grey on black.
inline constexpr std::uint16_t kInitialAttribute = 0x07;
// Size used when the terminal reports none (a pseudo-terminal nobody sized).
inline constexpr std::int16_t kDefaultWidth = 80;
inline constexpr std::int16_t kDefaultHeight = 25;
// The rows the screens need, as the program's start requires of a console; a terminal made
// smaller than 80 columns by this many rows gets the notice.
inline constexpr std::int16_t kRowsNeeded = 23;

// Bytes of typed input taken from the terminal at once.
inline constexpr std::size_t kInputChunk = 4096;
// Longest line the line input takes, as a terminal's own line discipline.
inline constexpr std::size_t kLongestLine = 4095;
// Output held for one write: several screens.
inline constexpr std::size_t kOutputCapacity = 1 << 16;

inline constexpr char kResetAttributes[] = "\x1b[0m";
inline constexpr char kLineEnd[] = "\r\n";

struct ShadowCell {
    char character;
    std::uint8_t attribute;
};

// The screen as this layer knows it.
struct TerminalScreen {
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

// The line input, when standard input is the terminal.
struct LineInputState {
    bool edited;                             // this layer edits and echoes the lines
    termios original;                        // the terminal's mode before the program
    cc_t erase, kill, wordErase, endOfFile;  // the terminal's editing characters
    char raw[kInputChunk];                   // bytes from the terminal not yet edited
    std::size_t rawLength, rawNext;          // raw's bytes read, and the next one to edit
    std::string line;                        // the line being edited
    std::string widths;                      // the cells that each byte of it took on the screen
    std::string taken;                       // the line the program reads now
    std::size_t takenNext;                   // the next byte of taken that the program reads
    bool ended;                              // the input has ended
};

// The output held for the terminal. Appended to by the program, written out by it or by a
// signal handler, which reads only what the length covers.
struct HeldOutput {
    char bytes[kOutputCapacity];      // the output not yet written
    std::atomic<std::size_t> length;  // how many of bytes it is
    static_assert(std::atomic<std::size_t>::is_always_lock_free);
    // The code of a failed write that no caller has been told of yet.
    std::uint32_t pendingError;
};

// The whole of the layer's state, which its signal handlers read too.
struct TerminalState {
    TerminalScreen screen;  // the screen and its shadow; a buffer query starts it afresh
    LineInputState input;   // the line editor's
    HeldOutput output;      // what goes out in the next write
    // Set once the terminal has been given back; read by the signal handlers.
    volatile sig_atomic_t restored;
    // Set by the handlers: the terminal's size changed; the program was resumed.
    volatile sig_atomic_t resized;
    // The signal mask while the program waits for keys: SIGWINCH let through.
    sigset_t waitingMask;
};

extern TerminalState Terminal;

// ---- TerminalOutput.cpp: the held output --------------------------------

// Writes out the held output; a failure is kept for the next caller to report.
bool WriteHeld();
// Adds bytes to the held output, writing it out first when they don't fit.
void Hold(const char* data, std::size_t length);
void Emit(const std::string& sequence);

// ---- TerminalSequences.cpp: the escape sequences ------------------------

// The cursor sequence for 0-based (x, y) into a buffer of at least 32 bytes; its length.
// Async-signal-safe.
std::size_t PutCursorTo(char* out, int x, int y);
std::string CursorTo(int x, int y);
// The sequence that draws in a console attribute.
std::string SgrFor(std::uint8_t attribute);

// ---- TerminalShadow.cpp: the shadow, following the terminal cell for cell -

ShadowCell& CellAt(int x, int y);
// Text as the terminal puts it on the screen, line ends as CR LF.
void ShadowText(std::string_view text);
// The cursor's column as the wrap counts it: width while a wrap is pending.
int ShadowColumn();
// The screen's number of rows changes.
void ShadowResize(std::int16_t height);
// Draws the shadow on the terminal.
void Redraw();

// ---- TerminalScreen.cpp: the screen's sequences, with the shadow kept along -

void SetAttribute(std::uint8_t attribute);
void SetCursor(int x, int y);
// Text at the cursor, wrapped at the program's width.
void PutText(std::string_view text);
// The terminal's size changed: the screen drawn again at its new size, or the notice while it
// is too small.
void TakeNewSize();

// ---- TerminalLineEditor.cpp: the line input -----------------------------

// Takes standard input into this layer's line input when it is a terminal.
void StartLineInput();
// The mode of the line input, set again after the program was suspended.
void EnterLineInputMode();

// ---- TerminalEnds.cpp: the ends and the signals -------------------------

// Catches the signals that end the program, suspend it, or resize its terminal.
void CatchSignals();
