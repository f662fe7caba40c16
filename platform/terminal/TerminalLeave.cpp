// Leaving the POSIX terminal's screen.
#include "platform/terminal/TerminalLeave.h"

#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/terminal/TerminalControl.h"
#include "platform/terminal/TerminalOutput.h"
#include "platform/terminal/TerminalShadow.h"

namespace prunik::platform {

namespace {

// How long a signal's end, or Ctrl+Z, waits at most for a terminal that takes no output
// (stopped by Ctrl+S, a reader that doesn't read): what it hasn't taken by then is dropped,
// so that the program ends, or stops, within a second whatever the terminal does.
constexpr long kHandlerWriteNanoseconds = 500'000'000;

}  // namespace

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
    if (inHandler) {
        timespec deadline{};
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_nsec += kHandlerWriteNanoseconds;
        if (deadline.tv_nsec >= 1'000'000'000) {
            deadline.tv_nsec -= 1'000'000'000;
            ++deadline.tv_sec;
        }
        WriteHeldBefore(display.output, sequence, length, deadline);
    } else {
        // With the rest of the screen in one write.
        Hold(display.output, display.control, sequence, length);
        WriteHeld(display.output, display.control);
    }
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
