// The POSIX terminal's ends and signals.
#include "platform/terminal/TerminalEnds.h"

#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/console/Console.h"
#include "platform/terminal/Terminal.h"
#include "platform/terminal/TerminalControl.h"
#include "platform/terminal/TerminalLeave.h"
#include "platform/terminal/TerminalScreen.h"

namespace prunik::platform {

TerminalState Terminal{};

namespace {

// The signals that end a terminal program by default and that it can catch. Each gives the
// terminal back and then ends the program by the same signal, so that its parent sees how
// it ended (a shell reports 128 + the signal's number).
constexpr int kEndingSignals[] = {SIGINT,  SIGQUIT,   SIGTERM, SIGHUP,  SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

// Without this layer's line input the terminal sends SIGINT for Ctrl+C and
// then discards the output not yet shown, and the handler may run in between:
// it waits this long before it writes, so that what it writes comes after.
constexpr long kKeyboardSignalSettleNanoseconds = 20'000'000;

Display TheDisplay() {
    return Display{Terminal.screen, Terminal.output, Terminal.control};
}

// A signal's end. Without this layer's line input the terminal echoed the key that sent it,
// where the program can't see; with it, the key (taken by the line input, which gave the
// terminal back first and dropped the keys typed ahead as the user's settings say) or any
// other sender leaves the screen as it is.
void OnEndingSignal(int signal) {
    if (!Terminal.control.edited && signal == SIGINT) {
        timespec settle{0, kKeyboardSignalSettleNanoseconds};
        ::nanosleep(&settle, nullptr);
    }
    GiveBackTerminal(TheDisplay(), !Terminal.control.edited, true);
    // The handler was reset to the default on entry, and the signal isn't
    // blocked inside it: raising it again ends the program.
    ::raise(signal);
}

void OnResize(int) {
    Terminal.control.resized = 1;
}

// After any stop (Ctrl+Z, SIGSTOP, SIGTTIN): the line input takes the terminal again, with
// its settings and the screen drawn anew, once the program is in the foreground.
void OnContinue(int) {
    Terminal.control.continued = 1;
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
    sigset_t mask = Terminal.control.writers;
    ::sigaddset(&mask, SIGCONT);
    return mask;
}

// Catches the ending signals that the program catches, with the handler given, or with
// their defaults (handler nullptr).
void CatchEndingSignals(void (*handler)(int)) {
    for (int signal : kEndingSignals) {
        if (!::sigismember(&Terminal.control.caught, signal))
            continue;
        // The others wait while it gives the terminal back; it itself is let through, for
        // its raise to end the program.
        sigset_t others = Terminal.control.writers;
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
    // The shell may have taken the terminal already, where the program's process group holds
    // a shell that stopped at once: the terminal is left all the same, which SIGTTOU, held off,
    // lets the program do from the background. Ctrl+Z itself, which the line input takes, left
    // it before the stop reached anyone.
    if (Terminal.control.taken)
        LeaveScreen(TheDisplay(), false, true);
    Terminal.control.taken = 0;
    ::signal(SIGTSTP, SIG_DFL);
    CatchEndingSignals(nullptr);
    sigset_t pending;
    ::sigpending(&pending);
    if (!::sigismember(&pending, SIGCONT)) {
        sigset_t stopping = Terminal.control.caught;
        ::sigaddset(&stopping, SIGTSTP);
        ::raise(SIGTSTP);
        ::sigprocmask(SIG_UNBLOCK, &stopping, nullptr);  // stops here until SIGCONT
        ::sigprocmask(SIG_BLOCK, &stopping, nullptr);
    }
    CatchEndingSignals(OnEndingSignal);
    CatchSignal(SIGTSTP, OnSuspend, 0, SuspendMask());
    Terminal.control.continued = 1;
    errno = savedErrno;
}

bool IsIgnored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN;
}

}  // namespace

void CatchSignals() {
    TerminalControl& control = Terminal.control;
    ::sigemptyset(&control.writers);
    for (int signal : kEndingSignals)
        ::sigaddset(&control.writers, signal);
    ::sigaddset(&control.writers, SIGTSTP);
    // A signal ignored by whoever started the program (nohup, a shell's background job)
    // stays ignored.
    ::sigemptyset(&control.caught);
    for (int signal : kEndingSignals)
        if (!IsIgnored(signal))
            ::sigaddset(&control.caught, signal);
    CatchEndingSignals(OnEndingSignal);
    sigset_t none;
    ::sigemptyset(&none);
    if (control.edited && !IsIgnored(SIGTSTP)) {
        ::sigaddset(&control.caught, SIGTSTP);
        CatchSignal(SIGTSTP, OnSuspend, 0, SuspendMask());
    }
    CatchSignal(SIGCONT, OnContinue, 0, none);
    // SIGWINCH is let through only while the program waits for keys, where
    // the screen is drawn again for it.
    CatchSignal(SIGWINCH, OnResize, 0, none);
    sigset_t resize;
    ::sigemptyset(&resize);
    ::sigaddset(&resize, SIGWINCH);
    ::sigprocmask(SIG_BLOCK, &resize, &control.waitingMask);
    ::sigdelset(&control.waitingMask, SIGWINCH);
}

void PlatformRestoreConsole() {
    GiveBackTerminal(TheDisplay(), false, false);
}

void PlatformExit(int status) {
    PlatformRestoreConsole();
    std::exit(status);
}

}  // namespace prunik::platform
