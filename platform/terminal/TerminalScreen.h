// The console's drawing on the POSIX terminal's screen: the attribute, the cursor, the fills and
// the text, each held as its sequences with the shadow kept along; the screen drawn anew from
// the shadow when the terminal's size changes; the held output written out.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/terminal/TerminalControl.h"
#include "platform/terminal/TerminalOutput.h"
#include "platform/terminal/TerminalShadow.h"

namespace prunik::platform {

// Attribute a terminal is taken to start with: light grey on black.
inline constexpr std::uint16_t kInitialAttribute = 0x07;
// Size used when the terminal reports none (a pseudo-terminal nobody sized).
inline constexpr std::int16_t kDefaultWidth = 80;
inline constexpr std::int16_t kDefaultHeight = 25;
// The rows the screens need, as the program's start requires of a console; a terminal made
// smaller than 80 columns by this many rows gets the notice.
inline constexpr std::int16_t kRowsNeeded = 23;

// What the drawing draws with: the shadow, the output it holds, and the terminal's control,
// which tells whether the terminal is the program's to draw on (the drawing only reads it).
struct Display {
    TerminalScreen& screen;
    HeldOutput& output;
    TerminalControl& control;
};

// The shadow of a terminal of the given size as the program starts on it, blank in the
// initial attribute.
void StartScreen(TerminalScreen& screen, std::int16_t columns, std::int16_t rows);

// Holds the sequence that draws on the screen; while the terminal shows only part of the
// shadow, nothing: the shadow is drawn whole at the next write instead.
void Emit(const Display& display, std::string_view sequence);
void SetAttribute(const Display& display, std::uint8_t attribute);
void SetCursor(const Display& display, int x, int y);
// Text at the cursor, wrapped at the program's width, each line end with its carriage
// return.
void PutText(const Display& display, std::string_view text);
// count cells from (x, y) on, row by row, given the character, or (for a blank) erased.
void FillCharacter(const Display& display, char character, std::uint32_t count, int x, int y);
// count cells from (x, y) on given the attribute.
void FillAttribute(const Display& display, std::uint8_t attribute, std::uint32_t count, int x,
                   int y);
// Draws the shadow on the terminal, or the rows of it that a shrunk terminal shows.
void Redraw(const Display& display);
// Draws the cells of target (the shadow's size) that differ from the shadow, which then holds
// them.
void DrawChanges(const Display& display, const std::vector<ShadowCell>& target);
// Puts the cursor at (x, y) of the shadow, with the wrap pending there or not.
void PlaceCursor(const Display& display, int x, int y, bool wrapPending);
// The terminal's size changed: the screen drawn again at its new size, or the notice while it
// is too small. The rows the shadow dropped at its top.
int TakeNewSize(const Display& display);
// Holds the screen drawn whole where the held output doesn't show it: a shrunk terminal's
// rows, or the screen whose output was dropped while the output was stopped.
void DrawWhereLost(const Display& display);
// Writes out the held output, after DrawWhereLost; nothing while the output is stopped.
// False when the terminal failed (TakeWriteError tells how).
bool WriteScreen(const Display& display);

}  // namespace prunik::platform
