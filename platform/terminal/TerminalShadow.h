// The POSIX terminal's shadow of its screen: the cells as the program made them, followed as
// text goes out, and the sequences that draw them again after a resize, a stop or an edit, or
// that leave the screen at the end. Functions of the screen given them; they write nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prunik::platform {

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

ShadowCell& CellAt(TerminalScreen& screen, int x, int y);
// Async-signal-safe.
const ShadowCell& CellAt(const TerminalScreen& screen, int x, int y);
// Text as the terminal puts it on the screen, wrapped at the program's width, line ends as
// CR LF, onto the screen's shadow.
void ShadowText(TerminalScreen& screen, std::string_view text);
// The cursor's column as the wrap counts it: width while a wrap is pending.
int ShadowColumn(const TerminalScreen& screen);
// The shadow's number of rows changes; the rows it drops at its top, which an echo's base
// drops too.
int ShadowResize(TerminalScreen& screen, std::int16_t height);
// Drops and adds rows of cells of the given width as ShadowResize did.
void ResizeCells(std::vector<ShadowCell>& cells, int width, int height, int newHeight, int fromTop,
                 std::uint8_t ground);
// True while the terminal shows only some of the shadow's rows.
bool Shrunk(const TerminalScreen& screen);

// The sequence that draws the shadow on the terminal, or the rows of it that a shrunk terminal
// shows; the shadow is no longer stale after it.
std::string RedrawSequence(TerminalScreen& screen);
// The sequence that draws the cells of target (the shadow's size) that differ from the shadow,
// which then holds them.
std::string ChangesSequence(TerminalScreen& screen, const std::vector<ShadowCell>& target);
// The sequence that puts the cursor at (x, y) of the shadow, with the wrap pending there or
// not, as the shadow then has it.
std::string CursorPlacement(TerminalScreen& screen, int x, int y, bool wrapPending);
// Into a buffer of at least 64 bytes, the sequence that leaves the screen: the terminal's
// colours back, and the cursor at the start of a row below every row of the program's text,
// so that the shell's prompt comes there; keyEchoed where the terminal echoed a key after the
// cursor where the program can't see. Its length. Async-signal-safe: the shadow is only read.
std::size_t PutLeaveSequence(const TerminalScreen& screen, bool keyEchoed, char* out);

}  // namespace prunik::platform
