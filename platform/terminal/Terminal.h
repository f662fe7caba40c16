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
//   kill, word-erase, literal-next, reprint and end-of-file characters, an edit leaving the
//   screen that the line typed plainly gives (TerminalLineEditor.cpp). It takes from the
//   terminal only the bytes of the lines it reads. The user's settings are the starting
//   point: their signal keys stay signals or characters as they were, and this layer writes
//   its own carriage returns.
// - What the program writes is held and goes out in one write when the program is about to
//   wait for the user or ends (TerminalOutput.cpp), through a descriptor that never blocks,
//   so that a signal can always end the program.
// - A shadow of the screen's cells is kept (TerminalShadow.cpp), so that the screen can be
//   drawn again: after the terminal is resized (a terminal too small for the screens gets a
//   one-line notice meanwhile, one with fewer rows than the screen shows the rows around the
//   cursor) and after the program was stopped and goes on (TerminalScreen.cpp).
// - At the end, by the program's own exit or by a signal that ends it, the terminal gets its
//   own colours and settings back, and the cursor goes to the start of a row below every row
//   of the program's text (TerminalEnds.cpp). Stopped by Ctrl+Z it gives the terminal back;
//   stopped by any signal, it takes the terminal again and draws the screen anew once it is
//   in the foreground again.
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

namespace prunik::platform {

// Attribute a terminal is taken to start with: light grey on black.
inline constexpr std::uint16_t kInitialAttribute = 0x07;
// Size used when the terminal reports none (a pseudo-terminal nobody sized).
inline constexpr std::int16_t kDefaultWidth = 80;
inline constexpr std::int16_t kDefaultHeight = 25;
// The rows the screens need, as the program's start requires of a console; a terminal made
// smaller than 80 columns by this many rows gets the notice.
inline constexpr std::int16_t kRowsNeeded = 23;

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
    std::int16_t width, height;  // the shadow's size: at most 80 wide, and as tall as the
                                 // terminal, but never below the buffer the program was told of
    std::int16_t terminalWidth;  // the terminal's own width
    std::int16_t terminalRows;   // the terminal's own rows: fewer than height after a shrink
    std::int16_t bufferRows;     // the rows of the buffer the program was told of
    std::uint32_t bufferCells;   // the cells of that buffer
    std::uint8_t attribute;      // the attribute the terminal draws in now
    // The shadow: the cells as the program made them, row by row, and the
    // cursor; wrapPending once the last column is written and the next
    // character goes to the start of the next row.
    std::vector<ShadowCell> cells;
    int cursorX, cursorY;
    bool wrapPending;
    std::uint32_t scrolls;  // times the shadow went up a row at its bottom, ever
    // A terminal with fewer rows than the shadow shows the rows from top on, the cursor's
    // among them, drawn from the shadow whenever the output goes out; stale until then.
    int top;
    bool stale;
    bool tooSmall;  // the terminal shows the notice instead of the screen
};

// The screen where a line's echo starts: what an edit of the line draws the echo of what
// is left over again.
struct EchoBase {
    std::vector<ShadowCell> cells;  // the shadow's cells then
    int cursorX, cursorY;           // its cursor then
    bool wrapPending;               // its pending wrap then
    std::uint32_t scrolls;          // its count of scrolls then
};

// The line input, when standard input is the terminal.
struct LineInputState {
    bool edited;       // this layer edits and echoes the lines
    termios original;  // the terminal's settings before the program, given back at every end
    termios mode;      // the settings of the line input, made from them
    cc_t erase, kill, endOfFile;  // the terminal's editing characters
    // Those of the terminal's extensions (IEXTEN), _POSIX_VDISABLE where the user has none.
    cc_t wordErase, literalNext, reprint;
    std::string line;       // the line being edited
    std::string widths;     // the cells that each byte of it took on the screen: 0 for the
                            // continuation bytes of a UTF-8 character
    EchoBase base;          // the screen where the line's echo starts
    std::string taken;      // the line the program reads now
    std::size_t takenNext;  // the next byte of taken that the program reads
    bool ended;             // the input has ended
};

// The output held for the terminal. Appended to by the program, written out by it or by a
// signal handler, which reads only what the length covers and starts where the last write
// stopped: the program's write and its count of what went out happen with the handlers'
// signals blocked, so that no byte goes out twice.
struct HeldOutput {
    char bytes[kOutputCapacity];      // the output held
    std::atomic<std::size_t> start;   // how many of bytes went out already
    std::atomic<std::size_t> length;  // how many of bytes are held
    static_assert(std::atomic<std::size_t>::is_always_lock_free);
    // The code of a failed write that no caller has been told of yet.
    std::uint32_t pendingError;
    // The terminal's descriptor for writing, opened apart from standard output so that it
    // can be non-blocking alone; standard output itself where it can't be (then shared: made
    // non-blocking for each write and given back its flags after).
    int descriptor;
    bool shared;
};

// The whole of the layer's state, which its signal handlers read too.
struct TerminalState {
    TerminalScreen screen;  // the screen and its shadow; a buffer query starts it afresh
    LineInputState input;   // the line editor's
    HeldOutput output;      // what goes out in the next write
    // Set once the terminal has been given back for good; read by the signal handlers.
    volatile sig_atomic_t restored;
    // Set while the terminal is the program's: its settings and its screen. Cleared when it
    // is given back at Ctrl+Z and when the program goes on after any stop, taken again by
    // the line input once the program is in the foreground.
    volatile sig_atomic_t taken;
    // Set by the handlers: the terminal's size changed; the program went on after a stop.
    volatile sig_atomic_t resized;
    volatile sig_atomic_t continued;
    // The signal mask while the program waits for keys: SIGWINCH let through.
    sigset_t waitingMask;
    // The signals whose handlers write to the terminal, blocked around each write of the
    // program's.
    sigset_t writers;
    // The ending signals that the program catches: those not ignored when it started.
    sigset_t caught;
};

extern TerminalState Terminal;

// ---- TerminalOutput.cpp: the held output --------------------------------

// Opens the terminal's descriptor for writing (HeldOutput::descriptor).
void OpenTerminalOutput();
// Writes out the held output, waiting for the terminal to take it, the screen of a shrunk
// terminal drawn first; a failure is kept for the next caller to report.
bool WriteHeld();
// Writes out the held output and then length bytes of data, waiting for the terminal no
// longer than until the deadline (CLOCK_MONOTONIC); what it hasn't taken by then is dropped.
// Async-signal-safe, for the handlers, which the program's writes can't be inside.
void WriteHeldBefore(const char* data, std::size_t length, const timespec& deadline);
// Adds bytes to the held output, writing it out first when they don't fit.
void Hold(const char* data, std::size_t length);
// Adds the sequence that draws on the screen; while the terminal shows only part of the
// shadow, nothing: the shadow is drawn whole at the next write instead.
void Emit(std::string_view sequence);

// ---- TerminalSequences.cpp: the escape sequences ------------------------

// The cursor sequence for 0-based (x, y) into a buffer of at least 32 bytes; its length.
// Async-signal-safe.
std::size_t PutCursorTo(char* out, int x, int y);
std::string CursorTo(int x, int y);
// The sequence that draws in a console attribute.
std::string SgrFor(std::uint8_t attribute);

// ---- TerminalShadow.cpp: the shadow, following the terminal cell for cell -

ShadowCell& CellAt(int x, int y);
// Text as the terminal puts it on the screen, wrapped at the program's width, line ends as
// CR LF; onto the given screen's shadow alone, or the layer's.
void ShadowText(TerminalScreen& screen, std::string_view text);
void ShadowText(std::string_view text);
// The cursor's column as the wrap counts it: width while a wrap is pending.
int ShadowColumn(const TerminalScreen& screen);
int ShadowColumn();
// The shadow's number of rows changes; the rows it drops at its top, which an echo's base
// drops too.
int ShadowResize(std::int16_t height);
// Drops and adds rows of cells of the given width as ShadowResize did.
void ResizeCells(std::vector<ShadowCell>& cells, int width, int height, int newHeight, int fromTop,
                 std::uint8_t ground);
// True while the terminal shows only some of the shadow's rows.
bool Shrunk();
// Draws the shadow on the terminal, or the rows of it that a shrunk terminal shows.
void Redraw();
// Draws the cells of target (the shadow's size) that differ from the shadow, which then
// holds them.
void DrawChanges(const std::vector<ShadowCell>& target);
// Puts the cursor at (x, y) of the shadow, with the wrap pending there or not.
void PlaceCursor(int x, int y, bool wrapPending);

// ---- TerminalScreen.cpp: the screen's sequences, with the shadow kept along -

void SetAttribute(std::uint8_t attribute);
void SetCursor(int x, int y);
// Text at the cursor, wrapped at the program's width, each line end with its carriage
// return.
void PutText(std::string_view text);
// The terminal's size changed: the screen drawn again at its new size, or the notice while it
// is too small.
void TakeNewSize();

// ---- TerminalLineEditor.cpp: the line input -----------------------------

// Takes standard input into this layer's line input when it is a terminal.
void StartLineInput();
// The settings of the line input, set again when the program takes the terminal back.
void EnterLineInputMode();
// The shadow dropped rows at its top in a resize: the echo's base drops them too.
void EchoBaseResized(int fromTop);

// ---- TerminalEnds.cpp: the ends and the signals -------------------------

// Catches the signals that end the program, stop it, or resize its terminal.
void CatchSignals();
// True while the program's process group is the terminal's foreground one, or the terminal
// has no job control. Async-signal-safe.
bool InForeground();
// Blocks SIGTTOU, which would stop a program that sets the terminal or writes to it from
// the background, into old; the caller sets old back.
void HoldOffStops(sigset_t& old);

}  // namespace prunik::platform
