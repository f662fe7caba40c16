// The POSIX terminal's ends: the terminal given back at the program's own exit and at the
// signals that end it, without ever waiting long for a terminal that takes no output; given
// back at Ctrl+Z and left to the shell while the program is stopped or in the background;
// and the resize and continue signals caught for the line input to draw the screen again.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/console/Console.h"
#include "platform/terminal/Terminal.h"

namespace prunik::platform {

namespace {

// The signals that end a terminal program by default and that it can catch. Each gives the
// terminal back and then ends the program by the same signal, so that its parent sees how
// it ended (a shell reports 128 + the signal's number).
constexpr int kEndingSignals[] = {SIGINT,  SIGQUIT,   SIGTERM, SIGHUP,  SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

// How long a signal's end, or Ctrl+Z, waits at most for a terminal that takes no output
// (stopped by Ctrl+S, a reader that doesn't read): what it hasn't taken by then is dropped,
// so that the program ends, or stops, within a second whatever the terminal does.
constexpr long kHandlerWriteNanoseconds = 500'000'000;

// Without this layer's line input the terminal sends SIGINT for Ctrl+C and
// then discards the output not yet shown, and the handler may run in between:
// it waits this long before it writes, so that what it writes comes after.
constexpr long kKeyboardSignalSettleNanoseconds = 20'000'000;

// The terminal's colours back, and the cursor at the start of a row below
// every row of the program's text, so that the shell's prompt comes there;
// then the user's settings. In a handler (inHandler) the terminal is waited for
// no longer than kHandlerWriteNanoseconds. Async-signal-safe: the shadow is
// only read.
void LeaveScreen(bool afterSignal, bool inHandler) {
    const TerminalScreen& screen = Terminal.screen;
    char sequence[64];
    std::size_t length = sizeof kResetAttributes - 1;
    std::memcpy(sequence, kResetAttributes, length);
    // Rows as the terminal shows them: a shrunk terminal the rows from the view's top.
    const int top = screen.top;
    const int shown = std::min<int>(screen.height - top, screen.terminalRows);
    const int cursorRow = screen.cursorY - top;
    int target = 0;
    for (int y = 0; y < shown; ++y)
        for (int x = 0; x < screen.width; ++x)
            if (CellAt(x, y + top).character != ' ') {
                target = y + 1;
                break;
            }
    int below = cursorRow + (screen.cursorX > 0 || screen.wrapPending ? 1 : 0);
    // Without this layer's line input the terminal echoed the key that sent
    // the signal, where the program can't see.
    if (afterSignal && !Terminal.input.edited)
        below = cursorRow + 1;
    target = std::max(target, below);
    if (screen.tooSmall || target == cursorRow + 1) {
        // The notice's row stands alone on the screen, the cursor after it.
        std::memcpy(sequence + length, kLineEnd, sizeof kLineEnd - 1);
        length += sizeof kLineEnd - 1;
    } else if (target > cursorRow && target < shown) {
        length += PutCursorTo(sequence + length, 0, target);
    } else if (target > cursorRow) {
        // Below the bottom row: the screen goes up by one.
        length += PutCursorTo(sequence + length, 0, shown - 1);
        std::memcpy(sequence + length, kLineEnd, sizeof kLineEnd - 1);
        length += sizeof kLineEnd - 1;
    }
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
        WriteHeldBefore(sequence, length, deadline);
    } else {
        // With the rest of the screen in one write; a failure is kept for the
        // program's end to report.
        Hold(sequence, length);
        WriteHeld();
    }
    if (Terminal.input.edited)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &Terminal.input.original);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Gives the terminal back for good, where it is the program's still and the program is in
// the foreground: a program ended while stopped or in the background left it to the shell.
void GiveBackTerminal(bool afterSignal, bool inHandler) {
    if (!Terminal.screen.isTerminal || Terminal.restored)
        return;
    Terminal.restored = 1;
    if (Terminal.taken && InForeground())
        LeaveScreen(afterSignal, inHandler);
    Terminal.taken = 0;
}

void OnEndingSignal(int signal) {
    if (Terminal.input.edited && (signal == SIGINT || signal == SIGQUIT)) {
        // What a terminal's line discipline does at the key: typed-ahead
        // input is dropped, so that the shell doesn't get it.
        if (Terminal.taken && InForeground())
            ::tcflush(STDIN_FILENO, TCIFLUSH);
    } else if (signal == SIGINT) {
        timespec settle{0, kKeyboardSignalSettleNanoseconds};
        ::nanosleep(&settle, nullptr);
    }
    GiveBackTerminal(true, true);
    // The handler was reset to the default on entry, and the signal isn't
    // blocked inside it: raising it again ends the program.
    ::raise(signal);
}

void OnResize(int) {
    Terminal.resized = 1;
}

// After any stop (Ctrl+Z, SIGSTOP, SIGTTIN): the line input takes the terminal again, with
// its settings and the screen drawn anew, once the program is in the foreground.
void OnContinue(int) {
    Terminal.continued = 1;
}

void CatchSignal(int signal, void (*handler)(int), int flags, const sigset_t& mask) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    action.sa_mask = mask;
    ::sigaction(signal, &action, nullptr);
}

// Within Ctrl+Z's handler: the other handlers wait, and so does the continue signal, so
// that one that comes before the stop is seen.
sigset_t SuspendMask() {
    sigset_t mask = Terminal.writers;
    ::sigaddset(&mask, SIGCONT);
    return mask;
}

// Catches the ending signals that the program catches, with the handler given, or with
// their defaults (handler nullptr).
void CatchEndingSignals(void (*handler)(int)) {
    for (int signal : kEndingSignals) {
        if (!::sigismember(&Terminal.caught, signal))
            continue;
        // The others wait while it gives the terminal back; it itself is let through, for
        // its raise to end the program.
        sigset_t others = Terminal.writers;
        ::sigdelset(&others, signal);
        CatchSignal(signal, handler != nullptr ? handler : SIG_DFL, SA_RESETHAND | SA_NODEFER,
                    others);
    }
}

// Ctrl+Z: the terminal is given back while the program is stopped. The program stops by
// the signal's own default, so that the shell reports it as stopped; a continue signal that
// came while the terminal was given back means the shell has brought it back already.
// Meanwhile the ending signals have their defaults, so that one ends the stopped program
// at once (kill %1 from the shell): there is nothing to give back then.
void OnSuspend(int) {
    const int savedErrno = errno;
    if (Terminal.taken && InForeground())
        LeaveScreen(false, true);
    Terminal.taken = 0;
    ::signal(SIGTSTP, SIG_DFL);
    CatchEndingSignals(nullptr);
    sigset_t pending;
    ::sigpending(&pending);
    if (!::sigismember(&pending, SIGCONT)) {
        sigset_t stopping = Terminal.caught;
        ::sigaddset(&stopping, SIGTSTP);
        ::raise(SIGTSTP);
        ::sigprocmask(SIG_UNBLOCK, &stopping, nullptr);  // stops here until SIGCONT
        ::sigprocmask(SIG_BLOCK, &stopping, nullptr);
    }
    CatchEndingSignals(OnEndingSignal);
    CatchSignal(SIGTSTP, OnSuspend, 0, SuspendMask());
    Terminal.continued = 1;
    errno = savedErrno;
}

bool IsIgnored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN;
}

}  // namespace

bool InForeground() {
    const pid_t group = ::tcgetpgrp(STDOUT_FILENO);
    return group < 0 || group == ::getpgrp();
}

void HoldOffStops(sigset_t& old) {
    sigset_t stops;
    ::sigemptyset(&stops);
    ::sigaddset(&stops, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &stops, &old);
}

void CatchSignals() {
    ::sigemptyset(&Terminal.writers);
    for (int signal : kEndingSignals)
        ::sigaddset(&Terminal.writers, signal);
    ::sigaddset(&Terminal.writers, SIGTSTP);
    // A signal ignored by whoever started the program (nohup, a shell's background job)
    // stays ignored.
    ::sigemptyset(&Terminal.caught);
    for (int signal : kEndingSignals)
        if (!IsIgnored(signal))
            ::sigaddset(&Terminal.caught, signal);
    CatchEndingSignals(OnEndingSignal);
    sigset_t none;
    ::sigemptyset(&none);
    if (Terminal.input.edited && !IsIgnored(SIGTSTP))
        CatchSignal(SIGTSTP, OnSuspend, 0, SuspendMask());
    CatchSignal(SIGCONT, OnContinue, 0, none);
    // SIGWINCH is let through only while the program waits for keys, where
    // the screen is drawn again for it.
    CatchSignal(SIGWINCH, OnResize, 0, none);
    sigset_t resize;
    ::sigemptyset(&resize);
    ::sigaddset(&resize, SIGWINCH);
    ::sigprocmask(SIG_BLOCK, &resize, &Terminal.waitingMask);
    ::sigdelset(&Terminal.waitingMask, SIGWINCH);
}

void PlatformRestoreConsole() {
    GiveBackTerminal(false, false);
}

void PlatformExit(int status) {
    PlatformRestoreConsole();
    std::exit(status);
}

}  // namespace prunik::platform
