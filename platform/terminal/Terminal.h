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
//   screen that the line typed plainly gives (TerminalLineEditor.h). It takes from the
//   terminal only the bytes of the lines it reads. The user's settings are the starting
//   point: their signal keys stay signals or characters as they were, Ctrl+S and Ctrl+Q
//   stop and start the output, and this layer writes its own carriage returns. The keys that
//   the terminal's own line discipline acts on as they arrive (the signal keys, the stop and
//   start keys, Enter's translations) are taken by this layer as they are read, so that
//   the key after Ctrl+V is literal however fast it comes, and the program reads on while
//   its output is stopped.
// - What the program writes is held and goes out in one write when the program is about to
//   wait for the user or ends (TerminalOutput.h), through a descriptor that never blocks,
//   so that a signal can always end the program.
// - A shadow of the screen's cells is kept (TerminalShadow.h), so that the screen can be
//   drawn again: after the terminal is resized (a terminal too small for the screens gets a
//   one-line notice meanwhile, one with fewer rows than the screen shows the rows around the
//   cursor) and after the program was stopped and goes on (TerminalScreen.h).
// - At the end, by the program's own exit or by a signal that ends it, the terminal gets its
//   own colours and settings back, and the cursor goes to the start of a row below every row
//   of the program's text (TerminalLeave.h, TerminalEnds.h), never waiting for the terminal:
//   what it doesn't take at once goes out once it takes output again. Stopped by Ctrl+Z it gives
//   the terminal back; stopped by any signal, it takes the terminal again and draws the screen anew
//   once it is in the foreground again.
//
// The files are layers, each calling only those below it and given the parts of the state it
// works on; the state is global only for the signal handlers and the console services on top:
//   TerminalConsole.cpp   the console services: the start, the drawing, the reads and writes
//   TerminalEnds          the signals and the ends
//   TerminalLineEditor    the line input
//   TerminalLeave         leaving the screen
//   TerminalScreen        the console's drawing, the shadow kept along
//   TerminalShadow, TerminalOutput   the shadow and its sequences; the held output
//   TerminalSequences, TerminalControl   escape sequences; the settings and job control
#pragma once

#include "platform/terminal/TerminalControl.h"
#include "platform/terminal/TerminalLineEditor.h"
#include "platform/terminal/TerminalOutput.h"
#include "platform/terminal/TerminalShadow.h"

namespace prunik::platform {

// The whole of the layer's state, which its signal handlers read too.
struct TerminalState {
    TerminalScreen screen;    // the screen and its shadow; a buffer query starts it afresh
    LineInputState input;     // the line editor's
    HeldOutput output;        // what goes out in the next write
    TerminalControl control;  // the settings, whose the terminal is, the signal masks
};

// Defined with the handlers (TerminalEnds.cpp).
extern TerminalState Terminal;

}  // namespace prunik::platform
