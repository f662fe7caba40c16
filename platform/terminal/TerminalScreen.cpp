// The console services on the POSIX terminal's screen: the buffer query that starts the layer,
// the attribute, the cursor, the fills and the text, each sent as its sequences with the shadow
// kept along, and the screen drawn anew when the terminal's size changes.
#include <signal.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <string>

#include "platform/console/ColumnWrap.h"
#include "platform/console/Console.h"
#include "platform/console/TerminalSize.h"
#include "platform/terminal/Terminal.h"

namespace prunik::platform {

TerminalState Terminal{};

namespace {

// Blanks count cells from (x, y) row by row in the terminal's current colours,
// keeping the cursor where it is. The whole screen is one erase, which also
// drops the scrollback, as the console's buffer has no rows beyond it.
void EraseCells(std::uint32_t count, int x, int y) {
    std::uint32_t screenCells = static_cast<std::uint32_t>(Terminal.screen.width) *
                                static_cast<std::uint32_t>(Terminal.screen.height);
    if (x == 0 && y == 0 && (count >= screenCells || count >= Terminal.screen.bufferCells)) {
        std::fill(Terminal.screen.cells.begin(), Terminal.screen.cells.end(),
                  ShadowCell{' ', Terminal.screen.attribute});
        Emit("\x1b[2J\x1b[3J");
        return;
    }
    std::string sequence =
        "\x1b"
        "7";  // save the cursor (and its colours)
    while (count > 0 && y < Terminal.screen.height) {
        std::uint32_t inRow = static_cast<std::uint32_t>(Terminal.screen.width - x);
        std::uint32_t cells = count < inRow ? count : inRow;
        sequence += CursorTo(x, y) + "\x1b[" + std::to_string(cells) + "X";
        for (std::uint32_t i = 0; i < cells; ++i)
            CellAt(x + static_cast<int>(i), y) = ShadowCell{' ', Terminal.screen.attribute};
        count -= cells;
        x = 0;
        ++y;
    }
    sequence +=
        "\x1b"
        "8";  // restore the cursor
    Emit(sequence);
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

}  // namespace

void SetAttribute(std::uint8_t attribute) {
    Terminal.screen.attribute = attribute;
    Emit(SgrFor(attribute));
}

void SetCursor(int x, int y) {
    Emit(CursorTo(x, y));
    Terminal.screen.cursorX = x;
    Terminal.screen.cursorY = y;
    Terminal.screen.wrapPending = false;
}

// Text at the cursor, wrapped at the program's width.
void PutText(std::string_view text) {
    // On a terminal of 80 columns its own wrap is the one wanted and the text
    // goes out as it is; the shadow follows the wrap all the same.
    std::string wrapped;
    if (Terminal.screen.terminalWidth > Terminal.screen.width) {
        int column = ShadowColumn();
        WrapAtColumn(text, Terminal.screen.width, WrapStyle::Deferred, kLineEnd, column, wrapped);
        text = wrapped;
    }
    ShadowText(text);
    // Each line end gets its carriage return here: the user's terminal may add none
    // (stty -onlcr, -opost, raw).
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    Emit(out);
}

// The terminal's size changed: the screen drawn again at its new size, or the
// notice while it is too small. The shadow keeps the screen meanwhile.
void TakeNewSize() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return;
    const std::int16_t columns = TerminalCells(size.ws_col, kDefaultWidth);
    const std::int16_t rows = TerminalCells(size.ws_row, kDefaultHeight);
    Terminal.screen.tooSmall =
        columns < Terminal.screen.width || columns < kConsoleColumns || rows < kRowsNeeded;
    if (Terminal.screen.tooSmall) {
        ShowTooSmall(columns, rows);
        return;
    }
    Terminal.screen.terminalWidth = columns;
    Terminal.screen.terminalRows = rows;
    // The shadow keeps every row of the program's buffer however few the terminal shows, so
    // that the screen comes back whole when the terminal grows again; a taller terminal
    // gives it rows at the bottom.
    const std::int16_t height = std::max(rows, Terminal.screen.bufferRows);
    if (height != Terminal.screen.height) {
        // The handlers read the shadow: they wait while it changes.
        sigset_t outside;
        ::sigprocmask(SIG_BLOCK, &Terminal.writers, &outside);
        const int fromTop = ShadowResize(height);
        EchoBaseResized(fromTop);
        ::sigprocmask(SIG_SETMASK, &outside, nullptr);
    }
    Redraw();
}

bool PlatformQueryBuffer(PlatformHandle handle, PlatformBufferInfo& info,
                         std::uint32_t& errorCode) {
    winsize size{};
    if (::ioctl(static_cast<int>(handle), TIOCGWINSZ, &size) != 0) {
        errorCode = static_cast<std::uint32_t>(errno);
        return false;
    }
    Terminal.screen = TerminalScreen{};
    Terminal.screen.isTerminal = true;
    Terminal.screen.terminalWidth = TerminalCells(size.ws_col, kDefaultWidth);
    Terminal.screen.width = Terminal.screen.terminalWidth < kConsoleColumns
                                ? Terminal.screen.terminalWidth
                                : kConsoleColumns;
    Terminal.screen.height = TerminalCells(size.ws_row, kDefaultHeight);
    Terminal.screen.terminalRows = Terminal.screen.bufferRows = Terminal.screen.height;
    Terminal.screen.bufferCells = static_cast<std::uint32_t>(Terminal.screen.width) *
                                  static_cast<std::uint32_t>(Terminal.screen.height);
    Terminal.screen.attribute = kInitialAttribute;
    Terminal.screen.cells.assign(Terminal.screen.bufferCells, ShadowCell{' ', kInitialAttribute});
    Terminal.taken = InForeground() ? 1 : 0;
    OpenTerminalOutput();
    StartLineInput();
    CatchSignals();
    info = PlatformBufferInfo{Terminal.screen.width, Terminal.screen.height, Terminal.screen.height,
                              kInitialAttribute};
    return true;
}

void PlatformSetAttribute(PlatformHandle, std::uint8_t attribute) {
    if (Terminal.screen.isTerminal)
        SetAttribute(attribute);
}

void PlatformSetCursor(PlatformHandle, std::int16_t x, std::int16_t y) {
    if (!Terminal.screen.isTerminal || x < 0 || y < 0 || x >= Terminal.screen.width ||
        y >= Terminal.screen.height)
        return;
    SetCursor(x, y);
}

void PlatformFillCharacter(PlatformHandle, char character, std::uint32_t count, std::int16_t x,
                           std::int16_t y) {
    if (!Terminal.screen.isTerminal || x < 0 || y < 0 || x >= Terminal.screen.width ||
        y >= Terminal.screen.height)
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
    while (count > 0 && row < Terminal.screen.height) {
        sequence += CursorTo(column, row);
        for (; column < Terminal.screen.width && count > 0; ++column, --count) {
            sequence += character;
            CellAt(column, row) = ShadowCell{character, Terminal.screen.attribute};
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
    if (!Terminal.screen.isTerminal || x < 0 || y < 0 || x >= Terminal.screen.width ||
        y >= Terminal.screen.height)
        return;
    // A terminal can't recolour cells in place. The fills of this program
    // follow a fill with blanks, so erasing the cells again in the new colours
    // gives the same screen; the terminal's own colours are put back after.
    const std::uint8_t drawing = Terminal.screen.attribute;
    SetAttribute(attribute);
    EraseCells(count, x, y);
    SetAttribute(drawing);
}

}  // namespace prunik::platform
