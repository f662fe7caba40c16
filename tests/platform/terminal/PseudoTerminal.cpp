// The tests' pseudo-terminals.
#include "tests/platform/terminal/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "platform/console/Console.h"

namespace prunik::platform {

using namespace prunik::console;
using namespace prunik::platform;

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;  // end of file, or EIO once the terminal's child side is gone
    }
    return text;
}

pid_t ForkFlushed() {
    std::fflush(nullptr);
    return ::fork();
}

// The child's exit status as a shell reports it: 128 + the signal's number for
// a child that a signal ended.
int Finish(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs body with standard output on a raw pseudo-terminal of the given size.
ChildRun OnTerminal(int columns, int rows, const std::function<void()>& body) {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        return {"", "openpty", -1};
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);  // the bytes arrive as written, line ends included
    ::tcsetattr(slave, TCSANOW, &mode);
    pid_t child = ForkFlushed();
    if (child == 0) {
        ::close(master);
        ::dup2(slave, STDOUT_FILENO);
        ::close(slave);
        // Standard input is no terminal here, whatever ran the tests.
        int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        body();
        // What the body wrote and left held reaches the terminal.
        std::uint32_t errorCode = 0;
        PlatformFlushOutput(errorCode);
        ::_exit(0);
    }
    ::close(slave);
    ChildRun run{ReadAll(master), "", 0};
    ::close(master);
    run.status = Finish(child);
    return run;
}

// Runs body with standard output and standard error on pipes.
ChildRun OnPipe(const std::function<void()>& body) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return {"", "pipe", -1};
    pid_t child = ForkFlushed();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(err[0]);
        ::close(out[1]);
        ::close(err[1]);
        body();
        ::_exit(0);
    }
    ::close(out[1]);
    ::close(err[1]);
    ChildRun run{ReadAll(out[0]), ReadAll(err[0]), 0};
    ::close(out[0]);
    ::close(err[0]);
    run.status = Finish(child);
    return run;
}

namespace {

// A child still running after this long is killed: it waits for keys that
// never come.
constexpr int kTypedDeadlineMilliseconds = 15000;
constexpr int kEarlyMilliseconds = 150;
// The terminal is polled this often, and the child taken to wait for keys once it is seen
// asleep this many polls in a row with nothing coming from it.
constexpr int kPollMilliseconds = 10;
constexpr int kAsleepPolls = 5;

long MillisecondsSince(const timespec& start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

// The bytes typed and not read, taken from the terminal without waiting.
std::string Unread(int slave) {
    termios now{};
    ::tcgetattr(slave, &now);
    termios drain = now;
    drain.c_lflag &= static_cast<tcflag_t>(~ICANON);
    drain.c_cc[VMIN] = 0;
    drain.c_cc[VTIME] = 0;
    ::tcsetattr(slave, TCSANOW, &drain);
    std::string unread;
    char buffer[256];
    for (ssize_t got; (got = ::read(slave, buffer, sizeof buffer)) > 0;)
        unread.append(buffer, static_cast<std::size_t>(got));
    ::tcsetattr(slave, TCSANOW, &now);
    return unread;
}

}  // namespace

char StateOf(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

TypedRun OnTypingTerminal(const std::vector<Typing>& typing, const std::function<void()>& body,
                          const TypingSetup& setup) {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    TypedRun typed{};
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        typed.run = {"", "openpty", -1};
        return typed;
    }
    // The child's start is told by SIGUSR1, which waits for sigwait meanwhile.
    sigset_t started;
    ::sigemptyset(&started);
    ::sigaddset(&started, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &started, nullptr);
    termios mode{};
    ::tcgetattr(slave, &mode);
    mode.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    mode.c_iflag |= IUTF8;                          // as a terminal in a UTF-8 locale sets it
    mode.c_oflag &= static_cast<tcflag_t>(~OPOST);  // line ends arrive as written
    mode.c_cc[VERASE] = setup.editing.erase;
    mode.c_cc[VKILL] = setup.editing.kill;
    mode.c_cc[VWERASE] = setup.editing.wordErase;
    mode.c_cc[VEOF] = setup.editing.endOfFile;
    if (setup.settings)
        setup.settings(mode);
    ::tcsetattr(slave, TCSANOW, &mode);
    ::tcgetattr(slave, &typed.before);
    typed.modesBefore = typed.before.c_lflag;
    pid_t child = ForkFlushed();
    if (child == 0) {
        ::close(master);
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
        ::close(slave);
        // The keys come once the program has its mode, as keys typed ahead.
        InitConsole();
        ::kill(::getppid(), SIGUSR1);
        body();
        EndProgram(0);
    }
    // Waits for the child's start before typing, then types each step's keys as its
    // condition holds, as fast as the terminal takes them, and drains the terminal until the
    // child has ended and nothing more comes.
    int signal = 0;
    ::sigwait(&started, &signal);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    std::size_t next = 0;
    std::string pending;  // keys of the step typed last that the terminal hasn't taken yet
    int asleep = 0;       // the child seen waiting, so many polls in a row
    int status = 0;
    bool ended = false;
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        while (pending.empty() && next < typing.size() &&
               typed.run.output.find(typing[next].after) != std::string::npos &&
               (!typing[next].whenWaiting || asleep >= kAsleepPolls)) {
            for (int signal : typing[next].signals)
                ::kill(child, signal);
            typed.seen.push_back(typed.run.output);
            pending = typing[next++].keys;
            asleep = 0;
        }
        if (!pending.empty()) {
            const ssize_t put = ::write(master, pending.data(), pending.size());
            if (put > 0)
                pending.erase(0, static_cast<std::size_t>(put));
        }
        pollfd ready{master, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
        if (::poll(&ready, 1, kPollMilliseconds) > 0 && (ready.revents & POLLIN) != 0) {
            char buffer[4096];
            ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got > 0) {
                typed.run.output.append(buffer, static_cast<std::size_t>(got));
                asleep = 0;
                continue;
            }
        }
        asleep = StateOf(child) == 'S' ? asleep + 1 : 0;
        const long elapsed = MillisecondsSince(start);
        if (elapsed < kEarlyMilliseconds)
            typed.early = typed.run.output;
        if (ended)
            break;
        if (elapsed > kTypedDeadlineMilliseconds)
            ::kill(child, SIGKILL);
        ended = ::waitpid(child, &status, WNOHANG) == child;
    }
    if (!pending.empty() || next < typing.size())
        typed.run.errors = "keys not typed";
    typed.run.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                           : (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    ::tcgetattr(slave, &typed.after);
    typed.modesAfter = typed.after.c_lflag;
    typed.unread = Unread(slave);
    ::close(slave);
    ::close(master);
    return typed;
}

TypedRun OnTypingTerminal(const std::string& keys, const std::function<void()>& body,
                          EditingKeys editing) {
    TypingSetup setup;
    setup.editing = editing;
    return OnTypingTerminal({{"", keys}}, body, setup);
}

std::function<void()> ReadBack(int count) {
    return [count] {
        std::string read;
        for (int i = 0; i < count; ++i) {
            int character = ReadInputCharacter();
            read += character < 0 ? '#' : static_cast<char>(character);
        }
        WriteText("<" + read + ">");
    };
}

bool SameSettings(const termios& one, const termios& other) {
    return one.c_iflag == other.c_iflag && one.c_oflag == other.c_oflag &&
           one.c_cflag == other.c_cflag && one.c_lflag == other.c_lflag &&
           ::cfgetispeed(&one) == ::cfgetispeed(&other) &&
           ::cfgetospeed(&one) == ::cfgetospeed(&other) &&
           std::memcmp(one.c_cc, other.c_cc, sizeof one.c_cc) == 0;
}

}  // namespace prunik::platform
