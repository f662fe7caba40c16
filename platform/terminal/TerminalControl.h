// The POSIX terminal as the program holds it: the user's settings and the line input's, whether
// the terminal is the program's now, and the signal masks of its handlers and waits. The start
// and the signal handlers set it; every layer above reads it. With the escape sequences, the
// bottom of the terminal's layers.
#pragma once

#include <signal.h>
#include <termios.h>

namespace prunik::platform {

struct TerminalControl {
    bool edited;       // standard input is the terminal, its lines edited and echoed here
    termios original;  // the terminal's settings before the program, given back at every end
    termios mode;      // the settings of the line input, made from them
    // Set while the terminal is the program's: its settings and its screen. Cleared when it
    // is given back at Ctrl+Z and when the program goes on after any stop, taken again by
    // the line input once the program is in the foreground.
    volatile sig_atomic_t taken;
    // Set by the handlers: the terminal's size changed; the program went on after a stop.
    volatile sig_atomic_t resized;
    volatile sig_atomic_t continued;
    // Set once the terminal has been given back for good; read by the signal handlers.
    volatile sig_atomic_t restored;
    // The signal mask while the program waits for keys: SIGWINCH let through.
    sigset_t waitingMask;
    // The signals whose handlers write to the terminal, blocked around each write of the
    // program's.
    sigset_t writers;
    // The ending signals that the program catches: those not ignored when it started; and
    // SIGTSTP where the line input gives the terminal back for it.
    sigset_t caught;
};

// True while the program's process group is the terminal's foreground one, or the terminal
// has no job control. Async-signal-safe.
bool InForeground();
// Blocks SIGTTOU, which would stop a program that sets the terminal or writes to it from
// the background, into old; the caller sets old back. Async-signal-safe.
void HoldOffStops(sigset_t& old);
// Sets the terminal's settings; the program is not stopped for it in the background.
void SetMode(const termios& mode);

}  // namespace prunik::platform
