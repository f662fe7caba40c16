// Leaving the POSIX terminal's screen.
#include "platform/terminal/TerminalLeave.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal/TerminalControl.h"
#include "platform/terminal/TerminalOutput.h"
#include "platform/terminal/TerminalShadow.h"

namespace prunik::platform {

void LeaveScreen(const Display& display, bool keyEchoed, bool inHandler) {
    // The program's own hold of its output at the stop key ends with it: the screen goes
    // out, so that the terminal is left in its own colours with the shell's line below.
    display.output.stopped = 0;
    if (!inHandler)
        DrawWhereLost(display);
    char sequence[64];
    const std::size_t length = PutLeaveSequence(display.screen, keyEchoed, sequence);
    sigset_t old;
    HoldOffStops(old);
    // With the rest of the screen, never waiting for the terminal.
    WriteHeldAndHandOver(display.output, display.control, sequence, length);
    if (display.control.edited)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &display.control.original);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void GiveBackTerminal(const Display& display, bool keyEchoed, bool inHandler) {
    TerminalControl& control = display.control;
    if (!display.screen.isTerminal || control.restored)
        return;
    control.restored = 1;
    if (control.taken)
        LeaveScreen(display, keyEchoed, inHandler);
    control.taken = 0;
}

}  // namespace prunik::platform
