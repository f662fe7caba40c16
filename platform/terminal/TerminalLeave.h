// Leaving the POSIX terminal's screen: its own colours and settings given back, and the
// cursor at the start of a row below every row of the program's text, at the program's end
// and at Ctrl+Z.
#pragma once

#include "platform/terminal/TerminalScreen.h"

namespace prunik::platform {

// Leaves the screen and gives the terminal its settings back, never waiting for the terminal
// (WriteHeldAndHandOver). keyEchoed where the terminal echoed a key after the cursor (a
// signal's key that this layer's line input didn't take). In a handler (inHandler) nothing but
// the shadow's reading is done: async-signal-safe; otherwise the screen of a shrunk terminal,
// or one whose output was dropped, is drawn first, and a failure is kept for the program's end
// to report.
void LeaveScreen(const Display& display, bool keyEchoed, bool inHandler);
// Gives the terminal back for good, as LeaveScreen, where it is the program's still: a
// program ended while stopped or in the background left it to the shell. Does nothing the
// second time, or where standard output is no terminal.
void GiveBackTerminal(const Display& display, bool keyEchoed, bool inHandler);

}  // namespace prunik::platform
