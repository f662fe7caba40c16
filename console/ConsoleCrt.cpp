/*
 * Keeps one shared record of the output handle, text window and current attribute, and turns
 * window-relative requests into platform calls on it. InitConsole fills the record and has to run
 * first, since the other functions take their handle and bounds from it.
 */
#include "console/ConsoleCrt.h"

#include "console/StandardStreams.h"

namespace prunik::console {

using namespace platform;

ConsoleCrtFields ConsoleCrt{};

void InitConsole() {
    ConsoleCrt = ConsoleCrtFields{};
    OpenStandardInput();
    OpenStandardOutput();
    // Stored before the query, so the handle stays set when the early return below leaves the rest
    // zero.
    ConsoleCrt.OutputHandle = PlatformOutputHandle();
    OpenStandardError();

    PlatformBufferInfo info{};
    std::uint32_t errorCode = 0;
    if (!PlatformQueryBuffer(ConsoleCrt.OutputHandle, info, errorCode)) {
        SetPendingConsoleError(errorCode);
        return;
    }
    // The edges are inclusive: a buffer of 80 by 25 gives right 79 and bottom 24.
    ConsoleCrt.TextWindow = ConsoleRect{0, 0, static_cast<std::int16_t>(info.width - 1),
                                        static_cast<std::int16_t>(info.height - 1)};
    ConsoleCrt.CurrentAttribute = static_cast<std::uint8_t>(info.attribute & 0xFF);
    ConsoleCrt.BufferSize = ConsoleSize{info.width, info.height};
    ConsoleCrt.VisibleRows = info.visibleHeight;
}

void SetTextColor(std::uint8_t colour) {
    // The background nibble is kept: 0x17 with colour 14 becomes 0x1E.
    ConsoleCrt.CurrentAttribute =
        static_cast<std::uint8_t>((ConsoleCrt.CurrentAttribute & 0xF0) | (colour & 0x0F));
    PlatformSetAttribute(ConsoleCrt.OutputHandle, ConsoleCrt.CurrentAttribute);
}

void SetTextBackground(std::uint8_t colour) {
    // The product is taken in int, so 16 and above lose their high bits to the mask.
    ConsoleCrt.CurrentAttribute =
        static_cast<std::uint8_t>((ConsoleCrt.CurrentAttribute & 0x0F) | ((colour * 16) & 0xF0));
    PlatformSetAttribute(ConsoleCrt.OutputHandle, ConsoleCrt.CurrentAttribute);
}

void MoveCursor(std::int16_t column, std::int16_t row) {
    // 16-bit arithmetic: the sums wrap as the console's coordinates do.
    const ConsoleRect& window = ConsoleCrt.TextWindow;
    auto x = static_cast<std::int16_t>(column + window.left - 1);
    auto y = static_cast<std::int16_t>(row + window.top - 1);
    // Row 0 in a window at the top gives y = -1, which fails here and leaves the cursor alone.
    if (window.left <= x && x <= window.right && window.top <= y && y <= window.bottom)
        SetBufferCursor(x, y);
}

void ClearScreen() {
    const ConsoleRect& window = ConsoleCrt.TextWindow;
    const ConsoleSize& size = ConsoleCrt.BufferSize;
    if (window.left == 0 && window.top == 0 && window.right == size.width - 1 &&
        window.bottom == size.height - 1) {
        // The whole buffer, scrolled-out rows included, in one pair of fills.
        auto cells =
            static_cast<std::uint32_t>(std::int32_t{size.width} * std::int32_t{size.height});
        // Blanks go before the attribute: the POSIX layer can't recolour cells in place and erases
        // them again in the new colours.
        PlatformFillCharacter(ConsoleCrt.OutputHandle, ' ', cells, 0, 0);
        PlatformFillAttribute(ConsoleCrt.OutputHandle, ConsoleCrt.CurrentAttribute, cells, 0, 0);
    } else {
        int columns = window.right - window.left + 1;
        // An inverted window gives 0, as a negative count would turn into a huge unsigned one.
        auto width = static_cast<std::uint32_t>(columns > 0 ? columns : 0);
        // Counting in int lets y pass a bottom of 32767 and end the loop.
        for (int y = window.top; y <= window.bottom; ++y) {
            auto row = static_cast<std::int16_t>(y);
            PlatformFillCharacter(ConsoleCrt.OutputHandle, ' ', width, window.left, row);
            PlatformFillAttribute(ConsoleCrt.OutputHandle, ConsoleCrt.CurrentAttribute, width,
                                  window.left, row);
        }
    }
    MoveCursor(1, 1);
}

void SetBufferCursor(std::int16_t x, std::int16_t y) {
    PlatformSetCursor(ConsoleCrt.OutputHandle, x, y);
}

}  // namespace prunik::console
