// The console module on a POSIX terminal: the exact VT/ANSI sequences that reach
// a pseudo-terminal, and the failure when standard output is not a terminal.
// Each case runs in a child process whose standard output is the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "platform/Console.h"

namespace {

struct ChildRun {
    std::string output;  // what reached standard output
    std::string errors;  // what reached standard error
    int status;          // the child's exit status
};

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
    pid_t child = ::fork();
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
    pid_t child = ::fork();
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

// A child on a pseudo-terminal that is its standard input and output and its
// controlling terminal, in the terminal's usual cooked mode with the given
// editing characters; keys are typed ahead of it. Gives also the terminal's
// local modes once the child has ended, and those before it started.
struct TypedRun {
    ChildRun run;
    tcflag_t modesBefore, modesAfter;
    std::string early;  // what reached the terminal in the child's first 150 ms
};

// A child still running after this long is killed: it waits for keys that
// never come.
constexpr int kTypedDeadlineMilliseconds = 5000;
constexpr int kEarlyMilliseconds = 150;

struct EditingKeys {
    cc_t erase, kill, wordErase, endOfFile;
};

constexpr EditingKeys kUsualKeys{'\b', 0x15, 0x17, 0x04};

TypedRun OnTypingTerminal(const std::string& keys, const std::function<void()>& body,
                          EditingKeys editing = kUsualKeys) {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0)
        return {{"", "openpty", -1}, 0, 0, ""};
    termios mode{};
    ::tcgetattr(slave, &mode);
    mode.c_lflag |= ICANON | ECHO | ISIG;
    mode.c_oflag &= static_cast<tcflag_t>(~OPOST);  // line ends arrive as written
    mode.c_cc[VERASE] = editing.erase;
    mode.c_cc[VKILL] = editing.kill;
    mode.c_cc[VWERASE] = editing.wordErase;
    mode.c_cc[VEOF] = editing.endOfFile;
    ::tcsetattr(slave, TCSANOW, &mode);
    TypedRun typed{{"", "", 0}, mode.c_lflag, 0, ""};
    pid_t child = ::fork();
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
    // Waits for the child's start before typing, then drains the terminal
    // until the child has ended and nothing more comes.
    sigset_t started;
    ::sigemptyset(&started);
    ::sigaddset(&started, SIGUSR1);
    int signal = 0;
    ::sigwait(&started, &signal);
    if (::write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        typed.run.errors = "keys not typed";
    int status = 0;
    bool ended = false;
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 50) > 0) {
            char buffer[4096];
            ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got > 0) {
                typed.run.output.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
        }
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long elapsed =
            (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
        if (elapsed < kEarlyMilliseconds)
            typed.early = typed.run.output;
        if (ended)
            break;
        if (elapsed > kTypedDeadlineMilliseconds)
            ::kill(child, SIGKILL);
        ended = ::waitpid(child, &status, WNOHANG) == child;
    }
    typed.run.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                           : (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    termios after{};
    ::tcgetattr(slave, &after);
    typed.modesAfter = after.c_lflag;
    ::close(slave);
    ::close(master);
    return typed;
}

// Reads count characters and writes them back after the echo, "<" and ">"
// around them, with -1 as "#".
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

// The terminal's SIGUSR1, by which a child says it has started, waits for sigwait.
class PosixLineInput : public ::testing::Test {
protected:
    void SetUp() override {
        sigset_t started;
        ::sigemptyset(&started);
        ::sigaddset(&started, SIGUSR1);
        ::sigprocmask(SIG_BLOCK, &started, nullptr);
    }
};

// The end after the last answer: the colours back, and the shell's line below.
const std::string kEnd = "\x1b[0m\r\n";

std::string EraseAt(int column) {
    const std::string at = "\x1b[1;" + std::to_string(column) + "H";
    return at + "\x1b[1X" + at;
}

TEST_F(PosixLineInput, LinesTypedAheadAreEditedAndEchoedWhenRead) {
    struct Case {
        const char* what;
        std::string keys;
        int reads;
        std::string expected;  // after the prompt "P:"
    };
    const Case cases[] = {
        {"a line", "12\n", 3, "12\n<12\n>"},
        {"the erase character", "12\b3\n", 3, "12" + EraseAt(4) + "3\n<13\n>"},
        {"DEL, which is not this terminal's erase, is a character", "4\x7f\n", 3, "4^?\n<4\x7f\n>"},
        {"the kill character",
         "ab\x15"
         "cd\n",
         3, "ab" + EraseAt(4) + EraseAt(3) + "cd\n<cd\n>"},
        {"the word-erase character, blanks before the word",
         "1 22 \x17"
         "3\n",
         4, "1 22 " + EraseAt(7) + EraseAt(6) + EraseAt(5) + "3\n<1 3\n>"},
        {"end of file at the start of a line", "\x04", 1, "<#>"},
        {"end of file after text ends the line", "7\x04\x04", 2, "7<7#>"},
        {"a tab, as blanks to the next stop", "\t1\n", 3, "      1\n<\t1\n>"},
        {"a UTF-8 character, one cell erased at once", "\xc3\xa9\b5\n", 2,
         "?" + EraseAt(3) + "5\n<5\n>"},
        {"two lines: the second is echoed when it is read", "1\n2\n", 2, "1\n<1\n>2\n<2\n>"},
    };
    for (const Case& row : cases) {
        TypedRun typed = OnTypingTerminal(row.keys, [&row] {
            WriteText("P:");
            // Two reads of lines each write what they read: the second line
            // shows after the first one's answer, at that read's cursor.
            if (row.keys == "1\n2\n") {
                ReadBack(2)();
                ReadBack(2)();
                return;
            }
            ReadBack(row.reads)();
        });
        EXPECT_EQ(typed.run.output, "P:" + row.expected + kEnd) << row.what;
        EXPECT_EQ(typed.run.status, 0) << row.what;
        EXPECT_EQ(typed.modesAfter, typed.modesBefore) << row.what << ": the mode not given back";
    }
}

TEST_F(PosixLineInput, TheEditingCharactersAreTheTerminals) {
    // Another terminal's settings: Ctrl+H is a character there, # erases.
    TypedRun typed = OnTypingTerminal("1\b2#3\n", ReadBack(4), {'#', 0x15, 0x17, 0x04});
    EXPECT_EQ(typed.run.output, "1^H2" + EraseAt(4) + "3\n<1\b3\n>" + kEnd);
}

TEST_F(PosixLineInput, CtrlCStaysASignalAndTheTerminalComesBack) {
    TypedRun typed = OnTypingTerminal("\x03", [] {
        WriteText("P:");
        ReadInputCharacter();
        ::_exit(3);  // not reached: the signal ends the program
    });
    EXPECT_EQ(typed.run.status, 128 + SIGINT);
    // The colours back, and the shell's line below the prompt's row.
    EXPECT_EQ(typed.run.output, "P:\x1b[0m\r\n");
    EXPECT_EQ(typed.modesAfter, typed.modesBefore);
}

TEST_F(PosixLineInput, OutputWaitsForTheReadAndGoesOutWhole) {
    // The parent sees nothing while the program computes, and the whole
    // screen as soon as it waits for keys.
    TypedRun typed = OnTypingTerminal("5\n", [] {
        WriteText("abc");
        MoveCursor(1, 3);
        WriteText("def");
        timespec pause{0, 300'000'000};
        ::nanosleep(&pause, nullptr);
        ReadBack(2)();
    });
    EXPECT_EQ(typed.early, "");
    EXPECT_EQ(typed.run.output, "abc\x1b[3;1Hdef5\n<5\n>" + kEnd);
}

TEST(PosixTerminal, TheBufferIsTheTerminalsScreenAtMostEightyWide) {
    struct Case {
        int columns, rows;
        int width, height;  // as the program sees it
    };
    // A terminal beyond the 16-bit coordinates is as large as they go.
    for (const Case& row : {Case{80, 25, 80, 25}, Case{100, 30, 80, 30}, Case{60, 20, 60, 20},
                            Case{40000, 32768, 80, 32767}}) {
        ChildRun run = OnTerminal(row.columns, row.rows, [&row] {
            InitConsole();
            // Reported through the exit status, the only channel back.
            bool whole = ConsoleCrt.BufferSize.width == row.width &&
                         ConsoleCrt.BufferSize.height == row.height &&
                         ConsoleCrt.VisibleRows == row.height &&
                         ConsoleCrt.TextWindow.right == row.width - 1 &&
                         ConsoleCrt.TextWindow.bottom == row.height - 1 &&
                         ConsoleCrt.CurrentAttribute == 0x07;
            ::_exit(whole ? 0 : 3);
        });
        EXPECT_EQ(run.status, 0) << row.columns << " x " << row.rows;
        EXPECT_EQ(run.output, "");
    }
}

TEST(PosixTerminal, AWiderTerminalWrapsTheTextAtColumnEighty) {
    struct Case {
        int columns;
        const char* expected;
    };
    // An 80-column terminal wraps by itself and gets the text as it is.
    const Case cases[] = {
        {80, "\x1b[1;75Habcdefgh\nij"},
        {120, "\x1b[1;75Habcdef\r\ngh\nij"},
        {200, "\x1b[1;75Habcdef\r\ngh\nij"},
    };
    for (const Case& row : cases) {
        ChildRun run = OnTerminal(row.columns, 25, [] {
            InitConsole();
            MoveCursor(75, 1);
            WriteText("abcdefgh\nij");
        });
        EXPECT_EQ(run.output, row.expected) << row.columns << " columns";
    }
    // A row filled to column 80 and a line end: one row down, as on 80 columns.
    ChildRun run = OnTerminal(120, 25, [] {
        InitConsole();
        WriteText(std::string(80, 'x') + "\n" + std::string(81, 'y'));
    });
    EXPECT_EQ(run.output, std::string(80, 'x') + "\n" + std::string(80, 'y') + "\r\ny");
}

TEST(PosixTerminal, TheEndGivesTheTerminalItsColoursAndAFreshLine) {
    struct Case {
        const char* what;
        std::function<void()> body;
        std::string expected;
        int status;
    };
    const std::string reset = "\x1b[0m";
    const Case cases[] = {
        {"the end after text",
         [] {
             WriteText("ab");
             EndProgram(0);
         },
         "ab" + reset + "\r\n", 0},
        {"the end at the start of a row",
         [] {
             WriteText("ab\n");
             EndProgram(0);
         },
         "ab\n" + reset, 0},
        {"the end after a pending wrap",
         [] {
             WriteText(std::string(80, 'x'));
             EndProgram(0);
         },
         std::string(80, 'x') + reset + "\r\n", 0},
        {"SIGINT", [] { ::raise(SIGINT); }, reset + "\r\n", 128 + SIGINT},
        {"SIGTERM",
         [] {
             WriteText("\n");
             ::raise(SIGTERM);
         },
         "\n" + reset + "\r\n", 128 + SIGTERM},
        {"SIGHUP", [] { ::raise(SIGHUP); }, reset + "\r\n", 128 + SIGHUP},
        {"SIGQUIT",
         [] {
             rlimit noCore{0, 0};  // Ctrl+\\ dumps core by default
             ::setrlimit(RLIMIT_CORE, &noCore);
             ::raise(SIGQUIT);
         },
         reset + "\r\n", 128 + SIGQUIT},
        {"SIGTERM with a screen held, its text on lower rows",
         [] {
             WriteText("ab");
             MoveCursor(1, 3);
             WriteText("cd");
             MoveCursor(5, 1);
             ::raise(SIGTERM);
         },
         "ab\x1b[3;1Hcd\x1b[1;5H" + reset + "\x1b[4;1H", 128 + SIGTERM},
    };
    for (const Case& row : cases) {
        ChildRun run = OnTerminal(80, 25, [&row] {
            InitConsole();
            row.body();
            ::_exit(3);
        });
        EXPECT_EQ(run.output, row.expected) << row.what;
        EXPECT_EQ(run.status, row.status) << row.what;
    }
    // A signal ignored by whoever started the program stays ignored.
    ChildRun run = OnTerminal(80, 25, [] {
        ::signal(SIGTERM, SIG_IGN);
        InitConsole();
        ::raise(SIGTERM);
        ::_exit(7);
    });
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.output, "");
}

TEST(PosixTerminal, ProgramStartColoursCursorAndWholeScreenClear) {
    ChildRun run = OnTerminal(80, 25, [] {
        InitConsole();
        SetTextBackground(2);
        SetTextColor(15);
        MoveCursor(5, 7);
        MoveCursor(81, 1);  // outside: nothing is sent
        ClearScreen();
        WriteText("ab");
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "\x1b[0;37;42m"                             // background 2 on 0x07
              "\x1b[0;97;42m"                             // white on green
              "\x1b[7;5H"                                 // (5, 7)
              "\x1b[2J\x1b[3J"                            // blanks, scrollback too
              "\x1b[0;97;42m\x1b[2J\x1b[3J\x1b[0;97;42m"  // the same cells in 0x2F
              "\x1b[1;1H"                                 // home
              "ab");
}

TEST(PosixTerminal, AttributesMapToSgrColours) {
    struct Case {
        std::uint8_t attribute;
        const char* sequence;
    };
    // Console nibbles: bit 0 blue, bit 2 red; SGR: bit 0 red, bit 2 blue.
    const Case cases[] = {
        {0x07, "\x1b[0;37;40m"}, {0x2F, "\x1b[0;97;42m"},  {0x1C, "\x1b[0;91;44m"},
        {0x4E, "\x1b[0;93;41m"}, {0xF0, "\x1b[0;30;107m"}, {0x93, "\x1b[0;36;104m"},
        {0x65, "\x1b[0;35;43m"}, {0x89, "\x1b[0;94;100m"},
    };
    for (const Case& row : cases) {
        ChildRun run = OnTerminal(80, 25, [&row] {
            InitConsole();
            PlatformSetAttribute(ConsoleCrt.OutputHandle, row.attribute);
        });
        EXPECT_EQ(run.output, row.sequence) << "attribute " << int(row.attribute);
    }
}

TEST(PosixTerminal, ANarrowerWindowIsErasedRowByRow) {
    ChildRun run = OnTerminal(80, 25, [] {
        InitConsole();
        ConsoleCrt.TextWindow = ConsoleRect{10, 4, 19, 5};
        ConsoleCrt.CurrentAttribute = 0x2F;
        ClearScreen();
    });
    const std::string row5 =
        "\x1b"
        "7\x1b[5;11H\x1b[10X\x1b"
        "8";
    const std::string row6 =
        "\x1b"
        "7\x1b[6;11H\x1b[10X\x1b"
        "8";
    // The terminal still draws in 0x07, which is put back after each recolouring.
    const std::string recolour = "\x1b[0;97;42m";
    const std::string back = "\x1b[0;37;40m";
    EXPECT_EQ(run.output,
              row5 + recolour + row5 + back + row6 + recolour + row6 + back + "\x1b[5;11H");
}

TEST(PosixTerminal, AHeldScreenThatCantBeWrittenIsReportedAtTheRead) {
    // The terminal goes away while the program computes: the screen it held
    // can't be written when it is about to read, and that is reported.
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    int gone[2], held[2];
    ASSERT_EQ(::pipe(gone), 0);
    ASSERT_EQ(::pipe(held), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(master);
        ::dup2(slave, STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        InitConsole();
        WriteText("P R O G R A M");
        if (::write(held[1], "x", 1) != 1)
            ::_exit(4);
        char byte = 0;
        if (::read(gone[0], &byte, 1) != 1)  // the terminal is closed now
            ::_exit(4);
        ReadInputCharacter();
        ::_exit(3);  // not reached: the failed write stops the program
    }
    ::close(slave);
    ::close(err[1]);
    char byte = 0;
    ASSERT_EQ(::read(held[0], &byte, 1), 1);
    ::close(master);
    ASSERT_EQ(::write(gone[1], "x", 1), 1);
    std::string errors = ReadAll(err[0]);
    EXPECT_EQ(Finish(child), kIoErrorExitStatus);
    EXPECT_EQ(errors, "prunik: I/O error " + std::to_string(EIO) + " (" + std::strerror(EIO) +
                          "): writing to standard output failed\n");
}

TEST(PosixTerminal, StandardOutputThatIsNoTerminalStopsAtTheFirstWrite) {
    ChildRun run = OnPipe([] {
        InitConsole();
        SetTextBackground(2);
        SetTextColor(15);
        ClearScreen();
        WriteText("P R O G R A M");
        ::_exit(0);  // not reached: the write stops the program
    });
    EXPECT_EQ(run.status, kIoErrorExitStatus);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "prunik: I/O error " + std::to_string(ENOTTY) + " (" +
                              std::strerror(ENOTTY) + "): standard output is not a console\n");
}

}  // namespace
