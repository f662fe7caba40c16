// The POSIX terminal's shadow of its screen.
#include "platform/terminal/TerminalShadow.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/console/ColumnWrap.h"
#include "platform/terminal/TerminalSequences.h"

namespace prunik::platform {

namespace {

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
int ViewTop(const TerminalScreen& screen) {
    if (!Shrunk(screen))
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
void DrawRun(const TerminalScreen& screen, std::string& out, int x, int end, int y, int top,
             std::uint8_t& drawing) {
    while (x < end) {
        const ShadowCell first = CellAt(screen, x, y);
        const bool blank = first.character == ' ';
        int stop = x;
        std::string text;
        while (stop < end && CellAt(screen, stop, y).attribute == first.attribute &&
               (CellAt(screen, stop, y).character == ' ') == blank) {
            text += CellAt(screen, stop, y).character;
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
std::string CursorSequence(const TerminalScreen& screen, int top, std::uint8_t& drawing) {
    if (screen.wrapPending && screen.terminalWidth == screen.width) {
        const ShadowCell last = CellAt(screen, screen.width - 1, screen.cursorY);
        std::string out = CursorTo(screen.width - 1, screen.cursorY - top);
        if (last.attribute != drawing) {
            out += SgrFor(last.attribute);
            drawing = last.attribute;
        }
        return out + last.character;
    }
    return CursorTo(ShadowColumn(screen), screen.cursorY - top);
}

}  // namespace

ShadowCell& CellAt(TerminalScreen& screen, int x, int y) {
    return screen.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(screen.width) +
                        static_cast<std::size_t>(x)];
}

const ShadowCell& CellAt(const TerminalScreen& screen, int x, int y) {
    return screen.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(screen.width) +
                        static_cast<std::size_t>(x)];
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
        CellAt(screen, screen.cursorX, screen.cursorY) = ShadowCell{character, screen.attribute};
        if (screen.cursorX + 1 == screen.width)
            screen.wrapPending = true;
        else
            ++screen.cursorX;
    }
}

int ShadowColumn(const TerminalScreen& screen) {
    return screen.wrapPending ? screen.width : screen.cursorX;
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
int ShadowResize(TerminalScreen& screen, std::int16_t height) {
    const int drop = screen.height - height;
    const int fromTop = drop > 0 ? std::max(0, screen.cursorY - (height - 1)) : 0;
    ResizeCells(screen.cells, screen.width, screen.height, height, fromTop,
                screen.cells.empty() ? screen.attribute : screen.cells.front().attribute);
    screen.cursorY -= fromTop;
    screen.height = height;
    return fromTop;
}

bool Shrunk(const TerminalScreen& screen) {
    return screen.terminalRows < screen.height;
}

// The whole screen erased in the colours of its first cell, then every cell that differs from
// a blank in them, the blanks by erasing as the program made them, and the cursor where it
// was. A shrunk terminal gets the rows of the shadow from the view's top.
std::string RedrawSequence(TerminalScreen& screen) {
    screen.stale = false;
    screen.top = ViewTop(screen);
    const int shown = std::min<int>(screen.height, screen.terminalRows);
    const std::uint8_t ground = screen.cells.front().attribute;
    std::string out = SgrFor(ground) + "\x1b[2J";
    std::uint8_t drawing = ground;
    for (int y = screen.top; y < screen.top + shown; ++y) {
        int x = 0;
        while (x < screen.width) {
            const ShadowCell cell = CellAt(screen, x, y);
            if (cell.character == ' ' && cell.attribute == ground) {
                ++x;
                continue;
            }
            int end = x;
            while (end < screen.width && !(CellAt(screen, end, y).character == ' ' &&
                                           CellAt(screen, end, y).attribute == ground))
                ++end;
            DrawRun(screen, out, x, end, y, screen.top, drawing);
            x = end;
        }
    }
    out += CursorSequence(screen, screen.top, drawing);
    if (drawing != screen.attribute)
        out += SgrFor(screen.attribute);
    return out;
}

std::string ChangesSequence(TerminalScreen& screen, const std::vector<ShadowCell>& target) {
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
                CellAt(screen, end, y) = target[row + static_cast<std::size_t>(end)];
                ++end;
            }
            DrawRun(screen, out, x, end, y, 0, drawing);
            x = end;
        }
    }
    if (drawing != screen.attribute)
        out += SgrFor(screen.attribute);
    return out;
}

std::string CursorPlacement(TerminalScreen& screen, int x, int y, bool wrapPending) {
    screen.cursorX = x;
    screen.cursorY = y;
    screen.wrapPending = wrapPending;
    std::uint8_t drawing = screen.attribute;
    std::string out = CursorSequence(screen, 0, drawing);
    if (drawing != screen.attribute)
        out += SgrFor(screen.attribute);
    return out;
}

// The terminal's colours back, and the cursor at the start of a row below every row of the
// program's text, as the terminal shows the rows: a shrunk terminal the rows from the view's
// top.
std::size_t PutLeaveSequence(const TerminalScreen& screen, bool keyEchoed, char* out) {
    std::size_t length = sizeof kResetAttributes - 1;
    std::memcpy(out, kResetAttributes, length);
    const int top = screen.top;
    const int shown = std::min<int>(screen.height - top, screen.terminalRows);
    const int cursorRow = screen.cursorY - top;
    int target = 0;
    for (int y = 0; y < shown; ++y)
        for (int x = 0; x < screen.width; ++x)
            if (CellAt(screen, x, y + top).character != ' ') {
                target = y + 1;
                break;
            }
    int below = cursorRow + (screen.cursorX > 0 || screen.wrapPending ? 1 : 0);
    if (keyEchoed)
        below = cursorRow + 1;
    target = std::max(target, below);
    if (screen.tooSmall || target == cursorRow + 1) {
        // The notice's row stands alone on the screen, the cursor after it.
        std::memcpy(out + length, kLineEnd, sizeof kLineEnd - 1);
        length += sizeof kLineEnd - 1;
    } else if (target > cursorRow && target < shown) {
        length += PutCursorTo(out + length, 0, target);
    } else if (target > cursorRow) {
        // Below the bottom row: the screen goes up by one.
        length += PutCursorTo(out + length, 0, shown - 1);
        std::memcpy(out + length, kLineEnd, sizeof kLineEnd - 1);
        length += sizeof kLineEnd - 1;
    }
    return length;
}

}  // namespace prunik::platform
