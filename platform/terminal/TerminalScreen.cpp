// The console's drawing on the POSIX terminal's screen.
#include "platform/terminal/TerminalScreen.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/console/ColumnWrap.h"
#include "platform/console/Console.h"
#include "platform/console/TerminalSize.h"
#include "platform/terminal/TerminalSequences.h"

namespace prunik::platform {

namespace {

// Blanks count cells from (x, y) row by row in the terminal's current colours,
// keeping the cursor where it is. The whole screen is one erase, which also
// drops the scrollback, as the console's buffer has no rows beyond it.
void EraseCells(const Display& display, std::uint32_t count, int x, int y) {
    TerminalScreen& screen = display.screen;
    std::uint32_t screenCells =
        static_cast<std::uint32_t>(screen.width) * static_cast<std::uint32_t>(screen.height);
    if (x == 0 && y == 0 && (count >= screenCells || count >= screen.bufferCells)) {
        std::fill(screen.cells.begin(), screen.cells.end(), ShadowCell{' ', screen.attribute});
        Emit(display, "\x1b[2J\x1b[3J");
        return;
    }
    std::string sequence =
        "\x1b"
        "7";  // save the cursor (and its colours)
    while (count > 0 && y < screen.height) {
        std::uint32_t inRow = static_cast<std::uint32_t>(screen.width - x);
        std::uint32_t cells = count < inRow ? count : inRow;
        sequence += CursorTo(x, y) + "\x1b[" + std::to_string(cells) + "X";
        for (std::uint32_t i = 0; i < cells; ++i)
            CellAt(screen, x + static_cast<int>(i), y) = ShadowCell{' ', screen.attribute};
        count -= cells;
        x = 0;
        ++y;
    }
    sequence +=
        "\x1b"
        "8";  // restore the cursor
    Emit(display, sequence);
}

// The notice of a terminal too small for the screens, on its first row.
void ShowTooSmall(const Display& display, int columns, int rows) {
    std::string notice = "Prunik needs at least " + std::to_string(kConsoleColumns) + " x " +
                         std::to_string(kRowsNeeded) + "; the terminal is " +
                         std::to_string(columns) + " x " + std::to_string(rows) + ".";
    if (static_cast<int>(notice.size()) > columns)
        notice.resize(static_cast<std::size_t>(columns > 1 ? columns - 1 : 0));
    Emit(display, std::string(kResetAttributes) + "\x1b[2J\x1b[3J\x1b[H" + notice);
}

}  // namespace

void StartScreen(TerminalScreen& screen, std::int16_t columns, std::int16_t rows) {
    screen = TerminalScreen{};
    screen.isTerminal = true;
    screen.terminalWidth = columns;
    screen.width = screen.terminalWidth < kConsoleColumns ? screen.terminalWidth : kConsoleColumns;
    screen.height = rows;
    screen.terminalRows = screen.bufferRows = screen.height;
    screen.bufferCells =
        static_cast<std::uint32_t>(screen.width) * static_cast<std::uint32_t>(screen.height);
    screen.attribute = kInitialAttribute;
    screen.cells.assign(screen.bufferCells, ShadowCell{' ', kInitialAttribute});
}

void Emit(const Display& display, std::string_view sequence) {
    if (Shrunk(display.screen)) {
        display.screen.stale = true;
        return;
    }
    Hold(display.output, display.control, sequence.data(), sequence.size());
}

void SetAttribute(const Display& display, std::uint8_t attribute) {
    display.screen.attribute = attribute;
    Emit(display, SgrFor(attribute));
}

void SetCursor(const Display& display, int x, int y) {
    Emit(display, CursorTo(x, y));
    display.screen.cursorX = x;
    display.screen.cursorY = y;
    display.screen.wrapPending = false;
}

void PutText(const Display& display, std::string_view text) {
    TerminalScreen& screen = display.screen;
    // On a terminal of 80 columns its own wrap is the one wanted and the text
    // goes out as it is; the shadow follows the wrap all the same.
    std::string wrapped;
    if (screen.terminalWidth > screen.width) {
        int column = ShadowColumn(screen);
        WrapAtColumn(text, screen.width, WrapStyle::Deferred, kLineEnd, column, wrapped);
        text = wrapped;
    }
    ShadowText(screen, text);
    // Each line end gets its carriage return here: the user's terminal may add none
    // (stty -onlcr, -opost, raw).
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    Emit(display, out);
}

void FillCharacter(const Display& display, char character, std::uint32_t count, int x, int y) {
    TerminalScreen& screen = display.screen;
    if (character == ' ') {
        EraseCells(display, count, x, y);
        return;
    }
    // Any other character is written out; the cursor is kept where it was.
    std::string sequence =
        "\x1b"
        "7";
    int column = x, row = y;
    while (count > 0 && row < screen.height) {
        sequence += CursorTo(column, row);
        for (; column < screen.width && count > 0; ++column, --count) {
            sequence += character;
            CellAt(screen, column, row) = ShadowCell{character, screen.attribute};
        }
        column = 0;
        ++row;
    }
    sequence +=
        "\x1b"
        "8";
    Emit(display, sequence);
}

void FillAttribute(const Display& display, std::uint8_t attribute, std::uint32_t count, int x,
                   int y) {
    // A terminal can't recolour cells in place. The fills of this program
    // follow a fill with blanks, so erasing the cells again in the new colours
    // gives the same screen; the terminal's own colours are put back after.
    const std::uint8_t drawing = display.screen.attribute;
    SetAttribute(display, attribute);
    EraseCells(display, count, x, y);
    SetAttribute(display, drawing);
}

void Redraw(const Display& display) {
    const std::string out = RedrawSequence(display.screen);
    Hold(display.output, display.control, out.data(), out.size());
}

void DrawChanges(const Display& display, const std::vector<ShadowCell>& target) {
    Emit(display, ChangesSequence(display.screen, target));
}

void PlaceCursor(const Display& display, int x, int y, bool wrapPending) {
    Emit(display, CursorPlacement(display.screen, x, y, wrapPending));
}

// The shadow keeps the screen meanwhile.
int TakeNewSize(const Display& display) {
    TerminalScreen& screen = display.screen;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    const std::int16_t columns = TerminalCells(size.ws_col, kDefaultWidth);
    const std::int16_t rows = TerminalCells(size.ws_row, kDefaultHeight);
    screen.tooSmall = columns < screen.width || columns < kConsoleColumns || rows < kRowsNeeded;
    if (screen.tooSmall) {
        ShowTooSmall(display, columns, rows);
        return 0;
    }
    screen.terminalWidth = columns;
    screen.terminalRows = rows;
    // The shadow keeps every row of the program's buffer however few the terminal shows, so
    // that the screen comes back whole when the terminal grows again; a taller terminal
    // gives it rows at the bottom.
    const std::int16_t height = std::max(rows, screen.bufferRows);
    int fromTop = 0;
    if (height != screen.height) {
        // The handlers read the shadow: they wait while it changes.
        sigset_t outside;
        ::sigprocmask(SIG_BLOCK, &display.control.writers, &outside);
        fromTop = ShadowResize(screen, height);
        ::sigprocmask(SIG_SETMASK, &outside, nullptr);
    }
    Redraw(display);
    return fromTop;
}

void DrawWhereLost(const Display& display) {
    TerminalScreen& screen = display.screen;
    HeldOutput& output = display.output;
    if (output.dropped) {
        // What is held draws on a screen the terminal doesn't show: the shadow replaces it,
        // or the notice of a terminal too small, which a resize shows again.
        output.dropped = false;
        output.start.store(0);
        output.length.store(0);
        screen.stale = true;
        if (screen.tooSmall)
            display.control.resized = 1;
    }
    if (screen.stale && !screen.tooSmall && display.control.taken)
        Redraw(display);
}

bool WriteScreen(const Display& display) {
    if (display.output.stopped)
        return true;
    DrawWhereLost(display);
    return WriteHeld(display.output, display.control);
}

}  // namespace prunik::platform
