// The POSIX terminal's shadow of its screen: the cells as the terminal shows them, followed as
// text goes out, so that the screen can be drawn again after a resize or a suspension.
#include <algorithm>
#include <string>

#include "platform/Terminal.h"

namespace {

// A line feed: one row down, or the screen up by one at the bottom row, the
// new row blank in the current colours as a VT terminal makes it.
void ShadowLineFeed() {
    if (Terminal.screen.cursorY + 1 < Terminal.screen.height) {
        ++Terminal.screen.cursorY;
        return;
    }
    auto width = static_cast<std::ptrdiff_t>(Terminal.screen.width);
    std::copy(Terminal.screen.cells.begin() + width, Terminal.screen.cells.end(),
              Terminal.screen.cells.begin());
    std::fill(Terminal.screen.cells.end() - width, Terminal.screen.cells.end(),
              ShadowCell{' ', Terminal.screen.attribute});
}

}  // namespace

ShadowCell& CellAt(int x, int y) {
    return Terminal.screen
        .cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(Terminal.screen.width) +
               static_cast<std::size_t>(x)];
}

// Text as the terminal puts it on the screen, line ends as CR LF.
void ShadowText(std::string_view text) {
    for (char character : text) {
        if (character == '\n' || character == '\r') {
            Terminal.screen.cursorX = 0;
            Terminal.screen.wrapPending = false;
            if (character == '\n')
                ShadowLineFeed();
            continue;
        }
        if (Terminal.screen.wrapPending) {
            Terminal.screen.cursorX = 0;
            Terminal.screen.wrapPending = false;
            ShadowLineFeed();
        }
        CellAt(Terminal.screen.cursorX, Terminal.screen.cursorY) =
            ShadowCell{character, Terminal.screen.attribute};
        if (Terminal.screen.cursorX + 1 == Terminal.screen.width)
            Terminal.screen.wrapPending = true;
        else
            ++Terminal.screen.cursorX;
    }
}

// The cursor's column as the wrap counts it: width while a wrap is pending.
int ShadowColumn() {
    return Terminal.screen.wrapPending ? Terminal.screen.width : Terminal.screen.cursorX;
}

// The screen's number of rows changes: rows go at the bottom, blank ones
// below the cursor first, and then at the top so that the cursor stays on
// the screen; new rows come in blank at the bottom.
void ShadowResize(std::int16_t height) {
    const auto width = static_cast<std::size_t>(Terminal.screen.width);
    int drop = Terminal.screen.height - height;
    int fromTop = drop > 0 ? std::max(0, Terminal.screen.cursorY - (height - 1)) : 0;
    std::vector<ShadowCell> cells(
        width * static_cast<std::size_t>(height),
        ShadowCell{' ', Terminal.screen.cells.empty() ? Terminal.screen.attribute
                                                      : Terminal.screen.cells.front().attribute});
    for (int y = 0; y < height && y + fromTop < Terminal.screen.height; ++y)
        std::copy_n(
            Terminal.screen.cells.begin() +
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y + fromTop) * width),
            width,
            cells.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * width));
    Terminal.screen.cells.swap(cells);
    Terminal.screen.cursorY -= fromTop;
    Terminal.screen.height = height;
}

// Draws the shadow on the terminal: the whole screen erased in the colours of
// its first cell, then every cell that differs from a blank in them, the
// blanks by erasing as the program made them, and the cursor where it was.
void Redraw() {
    const std::uint8_t ground = Terminal.screen.cells.front().attribute;
    std::string out = SgrFor(ground) + "\x1b[2J";
    std::uint8_t drawing = ground;
    for (int y = 0; y < Terminal.screen.height; ++y) {
        int x = 0;
        while (x < Terminal.screen.width) {
            const ShadowCell first = CellAt(x, y);
            if (first.character == ' ' && first.attribute == ground) {
                ++x;
                continue;
            }
            const bool blank = first.character == ' ';
            int end = x;
            std::string text;
            while (end < Terminal.screen.width && CellAt(end, y).attribute == first.attribute &&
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
    if (Terminal.screen.wrapPending && Terminal.screen.terminalWidth == Terminal.screen.width) {
        // Writing the last column again leaves the terminal's wrap pending.
        const ShadowCell last = CellAt(Terminal.screen.width - 1, Terminal.screen.cursorY);
        out += CursorTo(Terminal.screen.width - 1, Terminal.screen.cursorY) +
               SgrFor(last.attribute) + last.character;
        drawing = last.attribute;
    } else {
        out += CursorTo(ShadowColumn(), Terminal.screen.cursorY);
    }
    if (drawing != Terminal.screen.attribute)
        out += SgrFor(Terminal.screen.attribute);
    Emit(out);
}
