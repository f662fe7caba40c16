// The stops on POSIX: SIGINT, SIGTERM and SIGHUP caught by a handler that only notes the signal,
// and held back (blocked) but for the wait for input, which ppoll lets them interrupt with no
// window in which one could be missed: the mask that lets them through is set by the same call
// that waits. One that came while held back is pending, and is taken before the wait: ppoll
// delivers none when the descriptor is ready at once, as a regular file always is. ppoll, not
// pselect: an fd_set holds descriptors below FD_SETSIZE (1024) only, and a program started with
// many files open gets its input at a higher one.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/stops/Stops.h"
#include "platform/stops/StopsWait.h"

namespace prunik::platform {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The state of the stops: written by the handler, read by the one thread that reads input.
struct StopState {
    volatile sig_atomic_t caught = 0;  // the signal that came, 0 before one
    bool catching = false;             // the handlers are in place
    sigset_t whileWaiting;             // the mask while the read waits: the stops let through
};

StopState Stops;

void OnStop(int signal) {
    if (Stops.caught == 0)
        Stops.caught = signal;
}

}  // namespace

void PlatformCatchStops() {
    if (Stops.catching)
        return;
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kStopSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnStop;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
        sigaddset(&held, signal);
    }
    sigset_t before;
    // Threads started later inherit the mask: the stops come only to the reading thread's wait.
    ::pthread_sigmask(SIG_BLOCK, &held, &before);
    Stops.whileWaiting = before;
    Stops.catching = true;
}

bool PlatformStopCaught() {
    return Stops.caught != 0;
}

const char* PlatformStopName() {
    switch (Stops.caught) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "no signal";
    }
}

bool WaitForInputOrStop(int descriptor) {
    if (!Stops.catching)
        return true;
    for (;;) {
        sigset_t pending;
        if (::sigpending(&pending) == 0)
            for (int signal : kStopSignals)
                if (Stops.caught == 0 && sigismember(&pending, signal) == 1)
                    Stops.caught = signal;
        if (Stops.caught != 0)
            return false;
        // Readable, its end, an error or a descriptor that is none: the read that follows tells.
        pollfd readable{descriptor, POLLIN, 0};
        const int ready = ::ppoll(&readable, 1, nullptr, &Stops.whileWaiting);
        if (ready >= 0 || errno != EINTR)
            return Stops.caught == 0;
    }
}

void PlatformEndByStop() {
    const int signal = Stops.caught;
    if (signal == 0)
        ::_exit(1);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Not reached: the signal's default action ends the program.
    ::_exit(128 + signal);
}

}  // namespace prunik::platform
