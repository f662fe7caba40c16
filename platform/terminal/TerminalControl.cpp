// The POSIX terminal's job control and settings.
#include "platform/terminal/TerminalControl.h"

#include <unistd.h>

namespace prunik::platform {

bool InForeground() {
    const pid_t group = ::tcgetpgrp(STDOUT_FILENO);
    // A negative group means the query failed, as when standard output is no terminal, and counts
    // as foreground.
    return group < 0 || group == ::getpgrp();
}

void HoldOffStops(sigset_t& old) {
    sigset_t stops;
    ::sigemptyset(&stops);
    ::sigaddset(&stops, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &stops, &old);
}

void SetMode(const termios& mode) {
    sigset_t old;
    // Restoring old, rather than unblocking SIGTTOU, keeps it blocked for a caller that had
    // blocked it already.
    HoldOffStops(old);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace prunik::platform
