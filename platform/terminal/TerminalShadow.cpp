// The POSIX terminal's shadow of its screen: the cells as the program made them, followed as
// text goes out, so that the screen can be drawn again after a resize, a stop or an edit.
#include <algorithm>
#include <string>

#include "platform/console/ColumnWrap.h"
#include "platform/terminal/Terminal.h"

namespace prunik::platform {

namespace {

ShadowCell& CellOf(TerminalScreen& screen, int x, int y) {
    return screen.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(screen.width) +
                        static_cast<std::size_t>(x)];
}

// A line feed: one row down, or the screen up by one at the bottom row, the
// new row blank in the current colours as a VT terminal makes it.
void ShadowLineFeed(TerminalScreen& screen) {
    if (screen.cursorY + 1 < screen.height) {
        ++screen.cursorY;
        return;
    }
    auto width = static_cast<std::ptrdiff_t>(screen.width);
    std::copy(screen.cells.begin() + width, screen.cells.end(), screen.cells.begin());
    std::fill(screen.cells.end() - width, screen.cells.end(), ShadowCell{' ', screen.attribute});
    ++screen.scrolls;
}

// The first row of the shadow that the terminal shows: the one it showed, moved no more than
// the cursor's row needs to be among those shown.
int ViewTop() {
    const TerminalScreen& screen = Terminal.screen;
    if (!Shrunk())
        return 0;
    int top = std::clamp(screen.top, 0, screen.height - screen.terminalRows);
    if (screen.cursorY < top)
        top = screen.cursorY;
    if (screen.cursorY >= top + screen.terminalRows)
        top = screen.cursorY - screen.terminalRows + 1;
    return top;
}

// Draws the cells [x, end) of row y as the terminal shows it (row y - top), characters as
// text, blanks by erasing, each run in its attribute; drawing is the attribute the
// terminal draws in, before and after.
void DrawRun(std::string& out, int x, int end, int y, int top, std::uint8_t& drawing) {
    while (x < end) {
        const ShadowCell first = CellAt(x, y);
        const bool blank = first.character == ' ';
        int stop = x;
        std::string text;
        while (stop < end && CellAt(stop, y).attribute == first.attribute &&
               (CellAt(stop, y).character == ' ') == blank) {
            text += CellAt(stop, y).character;
            ++stop;
        }
        out += CursorTo(x, y - top);
        if (first.attribute != drawing) {
            out += SgrFor(first.attribute);
            drawing = first.attribute;
        }
        out += blank ? "\x1b[" + std::to_string(stop - x) + "X" : text;
        x = stop;
    }
}

// The sequence that puts the terminal's cursor where the shadow has it: a pending wrap by
// writing the last column again on a terminal of the program's width, whose own wrap it is.
std::string CursorSequence(int top, std::uint8_t& drawing) {
    const TerminalScreen& screen = Terminal.screen;
    if (screen.wrapPending && screen.terminalWidth == screen.width) {
        const ShadowCell last = CellAt(screen.width - 1, screen.cursorY);
        std::string out = CursorTo(screen.width - 1, screen.cursorY - top);
        if (last.attribute != drawing) {
            out += SgrFor(last.attribute);
            drawing = last.attribute;
        }
        return out + last.character;
    }
    return CursorTo(ShadowColumn(), screen.cursorY - top);
}

}  // namespace

ShadowCell& CellAt(int x, int y) {
    return CellOf(Terminal.screen, x, y);
}

void ShadowText(TerminalScreen& screen, std::string_view text) {
    std::string wrapped;
    int column = ShadowColumn(screen);
    WrapAtColumn(text, screen.width, WrapStyle::Deferred, kLineEnd, column, wrapped);
    for (char character : wrapped) {
        if (character == '\n' || character == '\r') {
            screen.cursorX = 0;
            screen.wrapPending = false;
            if (character == '\n')
                ShadowLineFeed(screen);
            continue;
        }
        if (screen.wrapPending) {
            screen.cursorX = 0;
            screen.wrapPending = false;
            ShadowLineFeed(screen);
        }
        CellOf(screen, screen.cursorX, screen.cursorY) = ShadowCell{character, screen.attribute};
        if (screen.cursorX + 1 == screen.width)
            screen.wrapPending = true;
        else
            ++screen.cursorX;
    }
}

void ShadowText(std::string_view text) {
    ShadowText(Terminal.screen, text);
}

int ShadowColumn(const TerminalScreen& screen) {
    return screen.wrapPending ? screen.width : screen.cursorX;
}

int ShadowColumn() {
    return ShadowColumn(Terminal.screen);
}

void ResizeCells(std::vector<ShadowCell>& cells, int width, int height, int newHeight, int fromTop,
                 std::uint8_t ground) {
    const auto rowCells = static_cast<std::size_t>(width);
    std::vector<ShadowCell> resized(rowCells * static_cast<std::size_t>(newHeight),
                                    ShadowCell{' ', ground});
    for (int y = 0; y < newHeight && y + fromTop < height; ++y)
        std::copy_n(
            cells.begin() +
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y + fromTop) * rowCells),
            rowCells,
            resized.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * rowCells));
    cells.swap(resized);
}

// The shadow's number of rows changes: rows go at the bottom, blank ones
// below the cursor first, and then at the top so that the cursor stays on
// the shadow; new rows come in blank at the bottom.
int ShadowResize(std::int16_t height) {
    TerminalScreen& screen = Terminal.screen;
    const int drop = screen.height - height;
    const int fromTop = drop > 0 ? std::max(0, screen.cursorY - (height - 1)) : 0;
    ResizeCells(screen.cells, screen.width, screen.height, height, fromTop,
                screen.cells.empty() ? screen.attribute : screen.cells.front().attribute);
    screen.cursorY -= fromTop;
    screen.height = height;
    return fromTop;
}

bool Shrunk() {
    return Terminal.screen.terminalRows < Terminal.screen.height;
}

// Draws the shadow on the terminal: the whole screen erased in the colours of
// its first cell, then every cell that differs from a blank in them, the
// blanks by erasing as the program made them, and the cursor where it was.
// A shrunk terminal gets the rows of the shadow from the view's top.
void Redraw() {
    TerminalScreen& screen = Terminal.screen;
    screen.stale = false;
    screen.top = ViewTop();
    const int shown = std::min<int>(screen.height, screen.terminalRows);
    const std::uint8_t ground = screen.cells.front().attribute;
    std::string out = SgrFor(ground) + "\x1b[2J";
    std::uint8_t drawing = ground;
    for (int y = screen.top; y < screen.top + shown; ++y) {
        int x = 0;
        while (x < screen.width) {
            const ShadowCell cell = CellAt(x, y);
            if (cell.character == ' ' && cell.attribute == ground) {
                ++x;
                continue;
            }
            int end = x;
            while (end < screen.width &&
                   !(CellAt(end, y).character == ' ' && CellAt(end, y).attribute == ground))
                ++end;
            DrawRun(out, x, end, y, screen.top, drawing);
            x = end;
        }
    }
    out += CursorSequence(screen.top, drawing);
    if (drawing != screen.attribute)
        out += SgrFor(screen.attribute);
    Hold(out.data(), out.size());
}

void DrawChanges(const std::vector<ShadowCell>& target) {
    TerminalScreen& screen = Terminal.screen;
    std::string out;
    std::uint8_t drawing = screen.attribute;
    for (int y = 0; y < screen.height; ++y) {
        const std::size_t row =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(screen.width);
        auto differs = [&](int x) {
            const ShadowCell have = screen.cells[row + static_cast<std::size_t>(x)];
            const ShadowCell want = target[row + static_cast<std::size_t>(x)];
            return have.character != want.character || have.attribute != want.attribute;
        };
        int x = 0;
        while (x < screen.width) {
            if (!differs(x)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < screen.width && differs(end)) {
                CellAt(end, y) = target[row + static_cast<std::size_t>(end)];
                ++end;
            }
            DrawRun(out, x, end, y, 0, drawing);
            x = end;
        }
    }
    if (drawing != screen.attribute)
        out += SgrFor(screen.attribute);
    Emit(out);
}

void PlaceCursor(int x, int y, bool wrapPending) {
    TerminalScreen& screen = Terminal.screen;
    screen.cursorX = x;
    screen.cursorY = y;
    screen.wrapPending = wrapPending;
    std::uint8_t drawing = screen.attribute;
    std::string out = CursorSequence(0, drawing);
    if (drawing != screen.attribute)
        out += SgrFor(screen.attribute);
    Emit(out);
}

}  // namespace prunik::platform
