// The POSIX terminal's ends: the terminal given back at the program's own exit and at the
// signals that end it, given back and taken again around Ctrl+Z, and the resize signal caught
// for the line input to draw the screen again.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/Console.h"
#include "platform/Terminal.h"

namespace {

// The terminal's colours back, and the cursor at the start of a row below
// every row of the program's text, so that the shell's prompt comes there.
// Async-signal-safe: the shadow is only read.
void LeaveScreen(bool afterSignal) {
    char sequence[64];
    std::size_t length = sizeof kResetAttributes - 1;
    std::memcpy(sequence, kResetAttributes, length);
    int target = 0;
    for (int y = 0; y < Terminal.screen.height; ++y)
        for (int x = 0; x < Terminal.screen.width; ++x)
            if (CellAt(x, y).character != ' ') {
                target = y + 1;
                break;
            }
    int below = Terminal.screen.cursorY +
                (Terminal.screen.cursorX > 0 || Terminal.screen.wrapPending ? 1 : 0);
    // Without this layer's line input the terminal echoed the key that sent
    // the signal, where the program can't see.
    if (afterSignal && !Terminal.input.edited)
        below = Terminal.screen.cursorY + 1;
    target = std::max(target, below);
    if (Terminal.screen.tooSmall || target == Terminal.screen.cursorY + 1) {
        // The notice's row stands alone on the screen, the cursor after it.
        std::memcpy(sequence + length, kLineEnd, sizeof kLineEnd - 1);
        length += sizeof kLineEnd - 1;
    } else if (target > Terminal.screen.cursorY && target < Terminal.screen.height) {
        length += PutCursorTo(sequence + length, 0, target);
    } else if (target > Terminal.screen.cursorY) {
        // Below the bottom row: the screen goes up by one.
        length += PutCursorTo(sequence + length, 0, Terminal.screen.height - 1);
        std::memcpy(sequence + length, kLineEnd, sizeof kLineEnd - 1);
        length += sizeof kLineEnd - 1;
    }
    // With the rest of the screen in one write; a failure is kept for the
    // program's end to report.
    Hold(sequence, length);
    WriteHeld();
    if (Terminal.input.edited)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &Terminal.input.original);
}

void GiveBackTerminal(bool afterSignal) {
    if (!Terminal.screen.isTerminal || Terminal.restored)
        return;
    Terminal.restored = 1;
    LeaveScreen(afterSignal);
}

// The signals that end a terminal program. Each gives the terminal back and
// then ends the program by the same signal, so that its parent sees how it
// ended (a shell reports 128 + the signal's number).
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// Without this layer's line input the terminal sends SIGINT for Ctrl+C and
// then discards the output not yet shown, and the handler may run in between:
// it waits this long before it writes, so that what it writes comes after.
constexpr long kKeyboardSignalSettleNanoseconds = 20'000'000;

void OnEndingSignal(int signal) {
    if (Terminal.input.edited && (signal == SIGINT || signal == SIGQUIT)) {
        // What a terminal's line discipline does at the key: typed-ahead
        // input is dropped, so that the shell doesn't get it.
        ::tcflush(STDIN_FILENO, TCIFLUSH);
    } else if (signal == SIGINT) {
        timespec settle{0, kKeyboardSignalSettleNanoseconds};
        ::nanosleep(&settle, nullptr);
    }
    GiveBackTerminal(true);
    // The handler was reset to the default on entry, and the signal isn't
    // blocked inside it: raising it again ends the program.
    ::raise(signal);
}

void OnResize(int) {
    Terminal.resized = 1;
}

void CatchSignal(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

// Ctrl+Z: the terminal is given back while the program is stopped, and taken
// again, with the screen drawn anew, when it goes on.
void OnSuspend(int) {
    int savedErrno = errno;
    LeaveScreen(false);
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t suspend;
    ::sigemptyset(&suspend);
    ::sigaddset(&suspend, SIGTSTP);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &suspend, nullptr);  // stops here until SIGCONT
    CatchSignal(SIGTSTP, OnSuspend, 0);
    EnterLineInputMode();
    Terminal.resized = 1;
    errno = savedErrno;
}

bool IsIgnored(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN;
}

}  // namespace

void CatchSignals() {
    for (int signal : kEndingSignals) {
        // A signal ignored by whoever started the program (nohup, a shell's
        // background job) stays ignored.
        if (!IsIgnored(signal))
            CatchSignal(signal, OnEndingSignal, SA_RESETHAND | SA_NODEFER);
    }
    if (Terminal.input.edited && !IsIgnored(SIGTSTP))
        CatchSignal(SIGTSTP, OnSuspend, 0);
    // SIGWINCH is let through only while the program waits for keys, where
    // the screen is drawn again for it.
    CatchSignal(SIGWINCH, OnResize, 0);
    sigset_t resize;
    ::sigemptyset(&resize);
    ::sigaddset(&resize, SIGWINCH);
    ::sigprocmask(SIG_BLOCK, &resize, &Terminal.waitingMask);
    ::sigdelset(&Terminal.waitingMask, SIGWINCH);
}

void PlatformRestoreConsole() {
    GiveBackTerminal(false);
}

void PlatformExit(int status) {
    PlatformRestoreConsole();
    std::exit(status);
}
