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
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "platform/console/Console.h"
#include "tests/platform/terminal/PseudoTerminal.h"

namespace prunik::platform {

using namespace prunik::console;
using namespace prunik::platform;

namespace {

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

// The cells of row 1 from column on taken back, and the cursor there.
std::string EraseAt(int column, int cells = 1) {
    const std::string at = "\x1b[1;" + std::to_string(column) + "H";
    return at + "\x1b[" + std::to_string(cells) + "X" + at;
}

TEST_F(PosixLineInput, LinesTypedAheadAreEditedAndEchoedWhenRead) {
    struct Case {
        const char* what;
        std::string keys;
        int reads;
        std::string expected;  // after the prompt "P:"
    };
    const Case cases[] = {
        {"a line", "12\n", 3, "12\r\n<12\r\n>"},
        {"the erase character", "12\b3\n", 3, "12" + EraseAt(4) + "3\r\n<13\r\n>"},
        {"DEL, which is not this terminal's erase, is a character", "4\x7f\n", 3,
         "4^?\r\n<4\x7f\r\n>"},
        {"the kill character",
         "ab\x15"
         "cd\n",
         3, "ab" + EraseAt(3, 2) + "cd\r\n<cd\r\n>"},
        {"the word-erase character, blanks before the word",
         "1 22 \x17"
         "3\n",
         4, "1 22 " + EraseAt(5, 2) + "3\r\n<1 3\r\n>"},
        {"the word-erase character, several blanks before the word",
         "1 22   \x17"
         "3\n",
         4, "1 22   " + EraseAt(5, 2) + "3\r\n<1 3\r\n>"},
        {"end of file at the start of a line", "\x04", 1, "<#>"},
        {"end of file after text ends the line", "7\x04\x04", 2, "7<7#>"},
        {"a tab, as blanks to the next stop", "\t1\n", 3, "      1\r\n<\t1\r\n>"},
        {"a UTF-8 character, one cell erased at once", "\xc3\xa9\b5\n", 2,
         "?" + EraseAt(3) + "5\r\n<5\r\n>"},
        {"two lines: the second is echoed when it is read", "1\n2\n", 2,
         "1\r\n<1\r\n>2\r\n<2\r\n>"},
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

TEST_F(PosixLineInput, TheTestsOwnUnflushedOutputStaysOutOfTheTerminal) {
    // Left in this process's buffer, which a child inherits and its exit() flushes.
    std::printf("[ this test's own output, left unflushed ]");
    TypedRun typed = OnTypingTerminal("", [] { WriteText("P:"); });
    std::printf("\n");
    EXPECT_EQ(typed.run.output, "P:" + kEnd);
}

TEST_F(PosixLineInput, TheEditingCharactersAreTheTerminals) {
    // Another terminal's settings: Ctrl+H is a character there, # erases.
    TypedRun typed = OnTypingTerminal("1\b2#3\n", ReadBack(4), {'#', 0x15, 0x17, 0x04});
    EXPECT_EQ(typed.run.output, "1^H2" + EraseAt(4) + "3\r\n<1\b3\r\n>" + kEnd);
}

TEST_F(PosixLineInput, CtrlCStaysASignalAndTheTerminalComesBack) {
    // The key is typed once the prompt is out, where the program waits for input.
    TypedRun typed = OnTypingTerminal({{"P:", "\x03"}}, [] {
        WriteText("P:");
        ReadInputCharacter();
        ::_exit(3);  // not reached: the signal ends the program
    });
    EXPECT_EQ(typed.run.status, 128 + SIGINT);
    // The colours back, and the shell's line below the prompt's row.
    EXPECT_EQ(typed.run.output, "P:\x1b[0m\r\n");
    EXPECT_TRUE(SameSettings(typed.after, typed.before));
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
    EXPECT_EQ(typed.run.output, "abc\x1b[3;1Hdef5\r\n<5\r\n>" + kEnd);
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
        {80, "\x1b[1;75Habcdefgh\r\nij"},
        {120, "\x1b[1;75Habcdef\r\ngh\r\nij"},
        {200, "\x1b[1;75Habcdef\r\ngh\r\nij"},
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
    EXPECT_EQ(run.output, std::string(80, 'x') + "\r\n" + std::string(80, 'y') + "\r\ny");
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
         "ab\r\n" + reset, 0},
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
         "\r\n" + reset + "\r\n", 128 + SIGTERM},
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
        {"SIGTERM with text on the bottom row and the cursor above it",
         [] {
             MoveCursor(1, 25);
             WriteText("ab");
             MoveCursor(5, 1);
             ::raise(SIGTERM);
         },
         "\x1b[25;1Hab\x1b[1;5H" + reset + "\x1b[25;1H\r\n", 128 + SIGTERM},
        {"SIGALRM, which ends a program too", [] { ::raise(SIGALRM); }, reset + "\r\n",
         128 + SIGALRM},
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
    pid_t child = ForkFlushed();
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

}  // namespace prunik::platform
