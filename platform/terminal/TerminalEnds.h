// The POSIX terminal's ends and signals: the terminal given back at the program's own exit and
// at the signals that end it, without waiting for a terminal that takes no output;
// given back at Ctrl+Z and left to the shell while the program is stopped or in the
// background; and the resize and continue signals caught for the line input to draw the screen
// again. The handlers work on the layer's one state (Terminal.h), which they alone make global.
#pragma once

namespace prunik::platform {

// Catches the signals that end the program, stop it, or resize its terminal.
void CatchSignals();

}  // namespace prunik::platform
