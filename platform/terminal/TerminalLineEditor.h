// The POSIX terminal's line editor: standard input, when it is the terminal, in non-canonical
// mode, each line edited and echoed here with the terminal's own editing characters when the
// program reads it, as a Windows console's line input does. An edit leaves the screen that
// the line typed plainly gives: the echo of what is left is drawn again from the screen where
// the echo started, across a scroll the echo caused and a pending wrap at the last column.
// Only the bytes of the lines read are taken from the terminal: the rest stays there for the
// next reader (the shell, after the program's closing entry).
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/TerminalControl.h"
#include "platform/terminal/TerminalScreen.h"
#include "platform/terminal/TerminalShadow.h"

namespace prunik::platform {

// Longest line the line input takes, as a terminal's own line discipline.
inline constexpr std::size_t kLongestLine = 4095;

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
    // The terminal's editing characters, and its end-of-line ones.
    cc_t erase, kill, endOfFile, endOfLine, endOfLine2;
    // Those of the terminal's extensions (IEXTEN), _POSIX_VDISABLE where the user has none.
    cc_t wordErase, literalNext, reprint;
    // The keys that the terminal's own line discipline acts on as they arrive, which this
    // layer takes itself, so that a key after the literal-next key is literal however fast it
    // comes: the signal keys (the user's ISIG) and the stop and start keys (IXON),
    // _POSIX_VDISABLE where the user has them off.
    cc_t interrupt, quit, suspend, stop, start;
    bool restartOnAny;   // any key starts the output again (IXANY)
    bool flushAtSignal;  // a signal key drops the keys typed ahead (no NOFLSH)
    // The user's translations of Enter (ICRNL, INLCR, IGNCR) and of capitals (IUCLC).
    bool crToNewline, newlineToCr, ignoreCr, lowerCase;
    bool utf8;  // the bytes of a line are UTF-8, a character erased whole (IUTF8)
    // The last key given to the editor was the literal-next key: the next is literal.
    bool literalPending;
    // Keys taken from the terminal while the screen waited (too small for it), for the
    // editor once it is back.
    std::string ahead;
    std::string line;       // the line being edited
    std::string widths;     // the cells that each byte of it took on the screen: 0 for the
                            // continuation bytes of a UTF-8 character
    EchoBase base;          // the screen where the line's echo starts
    std::string taken;      // the line the program reads now
    std::size_t takenNext;  // the next byte of taken that the program reads
    bool ended;             // the input has ended
};

// Takes standard input into this layer's line input when it is a terminal (control.edited):
// the user's settings and keys read, the line input's settings made from them and set where
// the terminal is the program's.
void StartLineInput(LineInputState& input, TerminalControl& control);
// True when the next ReadInput has its byte without waiting: the rest of a line taken.
bool InputIsTaken(const LineInputState& input, const TerminalControl& control);
// The next byte of standard input, or -1 once it has ended or failed: from the terminal a
// line is taken, edited and echoed when its first byte is read. While it waits, the screen
// goes out, drawn again after a resize or a stop, and the terminal is taken again after a
// stop once the program is in the foreground.
int ReadInput(LineInputState& input, const Display& display);

}  // namespace prunik::platform
