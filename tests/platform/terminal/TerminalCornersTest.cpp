// The POSIX terminal's hard corners on pseudo-terminals: a signal while a screen is being
// written, an end with the output stopped, the user's own settings and keys, the line mode's
// literal-next and reprint, keys typed past the line read, a stop and a continue, and an
// edit at the last column's pending wrap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "tests/platform/terminal/PseudoTerminal.h"

namespace prunik::platform {

using namespace prunik::console;

namespace {

const std::string kEnd = "\x1b[0m\r\n";

// Waits until the process sleeps, seen several times in a row so that it is waiting
// there, not passing through; false when it does not within a few seconds.
bool WaitUntilAsleep(pid_t process) {
    int asleep = 0;
    for (int polls = 0; polls < 500 && asleep < 5; ++polls) {
        asleep = StateOf(process) == 'S' ? asleep + 1 : 0;
        timespec pause{0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
    return asleep == 5;
}

// The child's status once it has ended, or -1 when it has not within a few seconds (then it
// is killed).
int EndsOnItsOwn(pid_t child) {
    for (int polls = 0; polls < 500; ++polls) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        timespec pause{0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

// Numbered lines, none like another, more than the terminal takes before its reader reads.
std::string NumberedLines(int count) {
    std::string text;
    char line[16];
    for (int number = 1; number <= count; ++number) {
        std::snprintf(line, sizeof line, "%05d\n", number);
        text += line;
    }
    return text;
}

// Opens descriptors until the next one opened is at least lowest; false where the process may
// not have that many.
bool OccupyDescriptorsBelow(int lowest) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_max != RLIM_INFINITY && files.rlim_max < static_cast<rlim_t>(lowest) + 16)
        return false;
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    const int nothing = ::open("/dev/null", O_RDONLY);
    for (int descriptor = nothing + 1; descriptor < lowest; ++descriptor)
        if (::fcntl(descriptor, F_GETFD) == -1 && ::dup2(nothing, descriptor) != descriptor)
            return false;
    return true;
}

TEST(PosixTerminalCorners, ASignalDuringAHeldWriteWritesEachByteOnce) {
    // The child's screen is far more than the terminal takes: it waits in its write for a
    // reader that reads only after the signal. The handler writes the rest, from where the
    // write stopped. The terminal's own descriptor is the first free one: as found, or past
    // every number a select() could wait for (1024), as for a program started by a server
    // with many files open.
    const std::string text = NumberedLines(8000);
    struct Case {
        int signal;
        int lowestFree;  // the lowest descriptor free when the terminal is opened, 0 as found
    };
    const Case cases[] = {{SIGTERM, 0},    {SIGINT, 0},      {SIGHUP, 0},
                          {SIGTERM, 2000}, {SIGTERM, 16000}, {SIGINT, 16000}};
    for (const Case& row : cases) {
        const std::string what = "signal " + std::to_string(row.signal) + ", descriptor " +
                                 std::to_string(row.lowestFree);
        int master = -1, slave = -1;
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
        termios mode{};
        ::tcgetattr(slave, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(slave, TCSANOW, &mode);
        int occupied[2];
        ASSERT_EQ(::pipe(occupied), 0);
        pid_t child = ForkFlushed();
        if (child == 0) {
            ::close(master);
            ::close(occupied[0]);
            ::dup2(slave, STDOUT_FILENO);
            ::close(slave);
            int nothing = ::open("/dev/null", O_RDONLY);
            ::dup2(nothing, STDIN_FILENO);
            ::close(nothing);
            const bool placed = row.lowestFree == 0 || OccupyDescriptorsBelow(row.lowestFree);
            if (::write(occupied[1], placed ? "y" : "n", 1) != 1 || !placed)
                ::_exit(4);
            InitConsole();
            // The terminal's descriptor is the one placed.
            if (row.lowestFree != 0 && !::isatty(row.lowestFree))
                ::_exit(6);
            WriteText(text);
            ReadInputCharacter();  // the screen goes out first
            ::_exit(3);
        }
        ::close(slave);
        ::close(occupied[1]);
        char placed = 0;
        ASSERT_EQ(::read(occupied[0], &placed, 1), 1);
        ::close(occupied[0]);
        if (placed != 'y') {
            std::printf("SKIPPED: posix_terminal_tests: %s: no %d descriptors for a process\n",
                        what.c_str(), row.lowestFree);
            ::close(master);
            Finish(child);
            continue;
        }
        ASSERT_TRUE(WaitUntilAsleep(child)) << what;
        ::kill(child, row.signal);
        const std::string output = ReadAll(master);
        ::close(master);
        EXPECT_EQ(Finish(child), 128 + row.signal) << what;
        std::string expected;
        for (char character : text)
            expected += character == '\n' ? std::string("\r\n") : std::string(1, character);
        // The lines scrolled the screen: the cursor stands at the start of the bottom row,
        // below every row of text; without the line input the signal's key is taken to
        // have been echoed there, and the shell's line comes below.
        expected += "\x1b[0m\r\n";
        EXPECT_EQ(output.size(), expected.size()) << what;
        // Compared apart from the message, which shows where they part.
        std::size_t same = 0;
        while (same < output.size() && same < expected.size() && output[same] == expected[same])
            ++same;
        EXPECT_TRUE(output == expected)
            << what << ": from byte " << same << " the output is "
            << ::testing::PrintToString(output.substr(same, 40)) << ", not "
            << ::testing::PrintToString(expected.substr(same, 40));
    }
}

TEST(PosixTerminalCorners, AWriteWaitsForTheTerminalOnADescriptorOfAnyNumber) {
    // The child waits in its write for room on its terminal's descriptor, numbered past what a
    // select() can wait for, until the reader reads: then it goes on to its end.
    const std::string text = NumberedLines(8000);
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
    pid_t child = ForkFlushed();
    if (child == 0) {
        ::close(master);
        ::dup2(slave, STDOUT_FILENO);
        ::close(slave);
        int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::close(nothing);
        if (!OccupyDescriptorsBelow(16000))
            ::_exit(4);
        InitConsole();
        if (!::isatty(16000))
            ::_exit(6);
        WriteText(text);
        EndProgram(ReadInputCharacter() == -1 ? 0 : 5);
    }
    ::close(slave);
    std::string output;
    if (WaitUntilAsleep(child))
        output = ReadAll(master);
    ::close(master);
    const int status = Finish(child);
    if (status == 4) {
        std::printf("SKIPPED: posix_terminal_tests: no 16000 descriptors for a process\n");
        return;
    }
    EXPECT_EQ(status, 0);
    // The lines scrolled the screen, the cursor at the start of its empty bottom row.
    std::string expected;
    for (char character : text)
        expected += character == '\n' ? std::string("\r\n") : std::string(1, character);
    EXPECT_TRUE(output == expected + "\x1b[0m")
        << "the output of " << output.size() << " bytes differs";
}

TEST(PosixTerminalCorners, ASignalEndsTheProgramWithItsOutputStopped) {
    // The terminal's output stopped as a program stops it (tcflow), which the line input's
    // own start key can't start again: the program waits to write its key's echo, and a signal
    // ends it at once all the same. What the terminal didn't take goes out once the output is
    // started again, the colours and the line end with it, and before what a shell writes
    // after the program's end, which waits behind it.
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        const std::string what = "signal " + std::to_string(signal);
        int master = -1, slave = -1;
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios mode{};
        ::tcgetattr(slave, &mode);
        mode.c_iflag |= IXON;
        mode.c_oflag &= static_cast<tcflag_t>(~OPOST);
        mode.c_lflag |= ICANON | ECHO | ISIG;
        ::tcsetattr(slave, TCSANOW, &mode);
        termios before{};
        ::tcgetattr(slave, &before);
        pid_t child = ForkFlushed();
        if (child == 0) {
            ::close(master);
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, STDIN_FILENO);
            ::dup2(slave, STDOUT_FILENO);
            ::close(slave);
            InitConsole();
            WriteText("P R O G R A M");
            ReadInputCharacter();
            ::_exit(3);
        }
        std::string output;
        ASSERT_TRUE(WaitUntilAsleep(child)) << what;
        while (output.find("P R O G R A M") == std::string::npos) {
            char buffer[256];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            ASSERT_GT(got, 0) << what;
            output.append(buffer, static_cast<std::size_t>(got));
        }
        ASSERT_EQ(::tcflow(slave, TCOOFF), 0);
        ASSERT_EQ(::write(master, "1", 1), 1);
        ASSERT_TRUE(WaitUntilAsleep(child)) << what;
        ::kill(child, signal);
        EXPECT_EQ(EndsOnItsOwn(child), 128 + signal) << what;
        termios after{};
        ::tcgetattr(slave, &after);
        EXPECT_TRUE(SameSettings(after, before)) << what;
        // A shell's prompt after the end.
        pid_t shell = ForkFlushed();
        if (shell == 0) {
            ::close(master);
            ::_exit(::write(slave, "$ ", 2) == 2 ? 0 : 4);
        }
        ASSERT_TRUE(WaitUntilAsleep(shell)) << what;
        ASSERT_EQ(::tcflow(slave, TCOON), 0);
        ::close(slave);
        EXPECT_EQ(Finish(shell), 0) << what;
        output += ReadAll(master);
        ::close(master);
        EXPECT_EQ(output, "P R O G R A M1" + kEnd + "$ ") << what;
    }
}

TEST(PosixTerminalCorners, TheUsersSettingsAreTheStartAndComeBack) {
    struct Case {
        const char* what;
        void (*settings)(termios&);
        std::string keys;
        int reads;
        std::string expected;  // after the prompt "P:"
    };
    const Case cases[] = {
        {"-isig: Ctrl+C, Ctrl+\\ and Ctrl+Z are characters",
         [](termios& mode) { mode.c_lflag &= static_cast<tcflag_t>(~ISIG); }, "\x03\x1c\x1a\n", 4,
         "^C^\\^Z\r\n<\x03\x1c\x1a\r\n>"},
        {"-iexten: Ctrl+W, Ctrl+V and Ctrl+R are characters",
         [](termios& mode) { mode.c_lflag &= static_cast<tcflag_t>(~IEXTEN); }, "a\x17\x16\x12\n",
         5, "a^W^V^R\r\n<a\x17\x16\x12\r\n>"},
        {"-onlcr: the line ends get their carriage returns from the program",
         [](termios& mode) {
             mode.c_oflag |= OPOST;
             mode.c_oflag &= static_cast<tcflag_t>(~ONLCR);
         },
         "1\n", 2, "1\r\n<1\r\n>"},
        {"ocrnl, which would make those carriage returns line feeds, is off meanwhile",
         [](termios& mode) {
             mode.c_oflag |= OPOST | OCRNL;
             mode.c_oflag &= static_cast<tcflag_t>(~ONLCR);
         },
         "1\n", 2, "1\r\n<1\r\n>"},
        {"raw: Enter's carriage return ends the line, the line ends get theirs",
         [](termios& mode) { ::cfmakeraw(&mode); }, "1\r", 2, "1\r\n<1\r\n>"},
        {"another kill character, and no end-of-file character",
         [](termios& mode) {
             mode.c_cc[VKILL] = '@';
             mode.c_cc[VEOF] = _POSIX_VDISABLE;
         },
         "ab@\x04\n", 2, "ab\x1b[1;3H\x1b[2X\x1b[1;3H^D\r\n<\x04\r\n>"},
        {"-iutf8: each byte a character of its own, the erase takes one",
         [](termios& mode) { mode.c_iflag &= static_cast<tcflag_t>(~IUTF8); }, "\xc3\xa9\b5\n", 3,
         "??\x1b[1;4H\x1b[1X\x1b[1;4H5\r\n<\xc3"
         "5\r\n>"},
        {"eol: another line end, which the line keeps, the cursor after its echo",
         [](termios& mode) { mode.c_cc[VEOL] = ';'; }, "3;", 2, "3;<3;>"},
        {"eol2 likewise", [](termios& mode) { mode.c_cc[VEOL2] = '\t'; }, "4\t", 2, "4     <4\t>"},
        {"igncr: Enter's carriage return is dropped", [](termios& mode) { mode.c_iflag |= IGNCR; },
         "1\r2\n", 3, "12\r\n<12\r\n>"},
        {"inlcr with igncr: a line feed made a carriage return still ends the line",
         [](termios& mode) { mode.c_iflag |= INLCR | IGNCR; }, "7\n", 2, "7\r\n<7\r\n>"},
        {"iuclc: capitals typed are small letters", [](termios& mode) { mode.c_iflag |= IUCLC; },
         "Ab\n", 3, "ab\r\n<ab\r\n>"},
        {"-ixon: the stop and start keys are characters",
         [](termios& mode) { mode.c_iflag &= static_cast<tcflag_t>(~IXON); }, "\x13\x11\n", 3,
         "^S^Q\r\n<\x13\x11\r\n>"},
        {"another interrupt key: Ctrl+C is a character",
         [](termios& mode) { mode.c_cc[VINTR] = 0x18; }, "\x03\n", 2, "^C\r\n<\x03\r\n>"},
    };
    for (const Case& row : cases) {
        TypingSetup setup;
        setup.settings = row.settings;
        TypedRun typed = OnTypingTerminal(
            {{"P:", row.keys}},
            [&row] {
                WriteText("P:");
                ReadBack(row.reads)();
            },
            setup);
        EXPECT_EQ(typed.run.output, "P:" + row.expected + kEnd) << row.what;
        EXPECT_EQ(typed.run.status, 0) << row.what;
        EXPECT_TRUE(SameSettings(typed.after, typed.before)) << row.what << ": not given back";
    }
}

TEST(PosixTerminalCorners, LiteralNextAndReprintAsInTheTerminalsLineMode) {
    struct Case {
        const char* what;
        std::vector<Typing> typing;
        int reads;
        std::string expected;  // after the prompt "P:"
    };
    // Ctrl+V shows "^" with the cursor on it; the next key's echo takes its place.
    const std::string literal = "1^\x1b[1;4H";
    // The key after Ctrl+V in the same write as it, before the program has read either: the
    // terminal itself would act on it as it arrives.
    auto inOneWrite = [&literal](const char* what, const std::string& key, char shown) {
        return Case{what,
                    {{"P:", "1\x16" + key + "\n"}},
                    3,
                    literal + "\x1b[1;5H" + shown + "\x1b[1;6H\r\n<1" + key + "\r\n>"};
    };
    const Case cases[] = {
        inOneWrite("Ctrl+V, Ctrl+C in one write: no SIGINT", "\x03", 'C'),
        inOneWrite("Ctrl+V, Ctrl+\\ in one write: no SIGQUIT", "\x1c", '\\'),
        inOneWrite("Ctrl+V, Ctrl+Z in one write: no stop", "\x1a", 'Z'),
        inOneWrite("Ctrl+V, Ctrl+S in one write: the output goes on", "\x13", 'S'),
        inOneWrite("Ctrl+V, Ctrl+Q in one write", "\x11", 'Q'),
        inOneWrite("Ctrl+V, Ctrl+U in one write", "\x15", 'U'),
        inOneWrite("Ctrl+V, Ctrl+D in one write: no end of the input", "\x04", 'D'),
        {"Ctrl+V, Enter in one write: a carriage return, not a line feed",
         {{"P:", "1\x16\r2\n"}},
         4,
         literal + "\x1b[1;5HM\x1b[1;6H2\r\n<1\r2\r\n>"},
        {"Ctrl+V, Ctrl+U: the kill character in the line",
         {{"P:", "1\x16"}, {"^", "\x15\n"}},
         3,
         literal + "\x1b[1;5HU\x1b[1;6H\r\n<1\x15\r\n>"},
        {"Ctrl+V, the erase character: in the line, and erased by the next",
         {{"P:", "1\x16"}, {"^", "\b\b\n"}},
         2,
         literal + "\x1b[1;5HH\x1b[1;6H\x1b[1;4H\x1b[2X\x1b[1;4H\r\n<1\r\n>"},
        {"Ctrl+V, Ctrl+C: no signal, typed once Ctrl+V stands",
         {{"P:", "1\x16"}, {"^", "\x03\n"}},
         3,
         literal + "\x1b[1;5HC\x1b[1;6H\r\n<1\x03\r\n>"},
        {"Ctrl+V, Enter: a carriage return in the line, which goes on",
         {{"P:", "1\x16"}, {"^", "\r2\n"}},
         4,
         literal + "\x1b[1;5HM\x1b[1;6H2\r\n<1\r2\r\n>"},
        {"Ctrl+R: the line again on the next row, edited there",
         {{"P:", "12\x12\b3\n"}},
         3,
         "12^R\r\n12\x1b[2;2H\x1b[1X\x1b[2;2H3\r\n<13\r\n>"},
    };
    for (const Case& row : cases) {
        TypedRun typed = OnTypingTerminal(row.typing, [&row] {
            WriteText("P:");
            ReadBack(row.reads)();
        });
        EXPECT_EQ(typed.run.output, "P:" + row.expected + kEnd) << row.what;
        EXPECT_EQ(typed.run.status, 0) << row.what;
        EXPECT_TRUE(SameSettings(typed.after, typed.before)) << row.what;
    }
}

TEST(PosixTerminalCorners, TheSignalKeysAsTheTerminalHasThem) {
    struct Case {
        const char* what;
        void (*settings)(termios&);
        std::string keys;  // typed once the prompt is out
        int status;
        std::string expected;  // after the prompt "P:"
        std::string unread;
    };
    const Case cases[] = {
        {"Ctrl+C: the keys typed after it dropped", nullptr,
         "\x03"
         "echo hi\n",
         128 + SIGINT, kEnd, ""},
        {"Ctrl+C with noflsh: they stay for the shell",
         [](termios& mode) { mode.c_lflag |= NOFLSH; },
         "\x03"
         "echo hi\n",
         128 + SIGINT, kEnd, "echo hi\n"},
        {"Ctrl+\\", nullptr, "\x1c", 128 + SIGQUIT, kEnd, ""},
        {"another interrupt key", [](termios& mode) { mode.c_cc[VINTR] = 0x18; }, "4\x18",
         128 + SIGINT, "4" + kEnd, ""},
        {"the keys of a line typed before the signal key", nullptr, "12\x03", 128 + SIGINT,
         "12" + kEnd, ""},
    };
    for (const Case& row : cases) {
        TypingSetup setup;
        setup.settings = row.settings;
        TypedRun typed = OnTypingTerminal(
            {{"P:", row.keys}},
            [] {
                rlimit noCore{0, 0};  // Ctrl+\\ dumps core by default
                ::setrlimit(RLIMIT_CORE, &noCore);
                WriteText("P:");
                ReadBack(3)();
            },
            setup);
        EXPECT_EQ(typed.run.status, row.status) << row.what;
        EXPECT_EQ(typed.run.output, "P:" + row.expected) << row.what;
        EXPECT_EQ(typed.unread, row.unread) << row.what;
        EXPECT_TRUE(SameSettings(typed.after, typed.before)) << row.what;
    }
}

TEST(PosixTerminalCorners, CtrlZLeavesTheScreenAndDropsTheKeysTypedAfterIt) {
    // The child leads a session of its own, whose process group no shell controls: the stop
    // doesn't take (an orphaned group stops on no SIGTSTP), the program goes on at once and
    // takes the terminal again, drawing its screen anew.
    TypedRun typed = OnTypingTerminal({{"P:",
                                        "\x1a"
                                        "5\n"},
                                       {"\x1b[2J", "6\n"}},
                                      [] {
                                          WriteText("P:");
                                          ReadBack(2)();
                                      });
    EXPECT_EQ(typed.run.output,
              "P:" + kEnd + "\x1b[0;37;40m\x1b[2J\x1b[1;1HP:\x1b[1;3H6\r\n<6\r\n>" + kEnd);
    EXPECT_EQ(typed.run.status, 0);
    EXPECT_TRUE(SameSettings(typed.after, typed.before));
}

// Reads lines until one that starts with "#", writing text after each; then how many.
std::function<void()> CountLines(const std::string& after) {
    return [after] {
        WriteText("P:");
        int lines = 0;
        for (int character; (character = ReadInputCharacter()) != '#' && character >= 0;) {
            if (character == '\n') {
                ++lines;
                WriteText(after);
            }
        }
        ReadInputCharacter();
        WriteText("<" + std::to_string(lines) + ">");
    };
}

TEST(PosixTerminalCorners, TheStopAndStartKeysHoldTheOutputWhileKeysAreRead) {
    struct Case {
        const char* what;
        void (*settings)(termios&);
        std::vector<Typing> typing;
        std::string expected;  // after the prompt "P:"
    };
    const Case cases[] = {
        {"Ctrl+S holds the echo and the answer, Ctrl+Q lets them go",
         nullptr,
         {{"P:",
           "\x13"
           "12\n"},
          {"", "\x11", {}, true},
          {"<1>", "#\n"}},
         "12\r\n<1>#\r\n<1>"},
        {"ixany: any key starts the output again, and is a key too",
         [](termios& mode) { mode.c_iflag |= IXANY; },
         {{"P:", "\x13"}, {"", "12\n", {}, true}, {"<1>", "#\n"}},
         "12\r\n<1>#\r\n<1>"},
    };
    for (const Case& row : cases) {
        TypingSetup setup;
        setup.settings = row.settings;
        TypedRun typed = OnTypingTerminal(row.typing, CountLines("<1>"), setup);
        EXPECT_EQ(typed.run.status, 0) << row.what;
        EXPECT_EQ(typed.run.output, "P:" + row.expected + kEnd) << row.what;
        // Nothing came while the output was stopped.
        ASSERT_EQ(typed.seen.size(), row.typing.size()) << row.what;
        EXPECT_EQ(typed.seen[1], "P:") << row.what;
        EXPECT_TRUE(SameSettings(typed.after, typed.before)) << row.what;
    }
}

TEST(PosixTerminalCorners, KeysTypedAheadWhileTheOutputIsStoppedNeverFillTheTerminal) {
    // 8 KB typed while the output is stopped, twice the terminal's own queue of keys, then
    // Ctrl+Q, all in one write: the keys are read meanwhile, so that Ctrl+Q gets through.
    // What the program writes for them fits the held output, or is far more than it holds,
    // which is dropped and the screen drawn anew from its shadow.
    std::string lines;
    for (int line = 0; line < 1000; ++line)
        lines += "1234567\n";
    struct Case {
        const char* what;
        std::string after;  // written after each line read
    };
    const Case cases[] = {
        {"the screen held", ""},
        {"far more than the held output takes", std::string(100, 'w')},
    };
    for (const Case& row : cases) {
        TypedRun typed = OnTypingTerminal("\x13" + lines + "\x11#\n", CountLines(row.after));
        EXPECT_EQ(typed.run.status, 0) << row.what;
        const std::string end = "#\r\n<1000>" + kEnd;
        EXPECT_TRUE(
            typed.run.output.size() >= end.size() &&
            typed.run.output.compare(typed.run.output.size() - end.size(), end.size(), end) == 0)
            << row.what << ": the output ends "
            << ::testing::PrintToString(typed.run.output.substr(
                   typed.run.output.size() - std::min<std::size_t>(40, typed.run.output.size())));
        if (!row.after.empty()) {
            // The 100 KB written meanwhile never went out: a screen drawn anew instead.
            EXPECT_LT(typed.run.output.size(), std::size_t{20000}) << row.what;
            EXPECT_NE(typed.run.output.find("\x1b[2J"), std::string::npos) << row.what;
        }
        EXPECT_TRUE(SameSettings(typed.after, typed.before)) << row.what;
    }
}

TEST(PosixTerminalCorners, AnEndWithTheOutputStoppedComesAtOnceAndLeavesTheScreen) {
    // Ctrl+S, and then the program's end: by the end of its input, by its closing entry, by a
    // signal. It ends without Ctrl+Q, its held screen and the terminal's colours and line end
    // out first.
    struct Case {
        const char* what;
        std::vector<Typing> typing;
        int status;
        std::string expected;  // after the prompt "P:"
    };
    const Case cases[] = {
        {"the end of the input",
         {{"P:",
           "\x13"
           "\x04"}},
         0,
         "<##>" + kEnd},
        {"the closing entry",
         {{"P:",
           "\x13"
           "0\n"}},
         0,
         "0\r\n<0\r\n>" + kEnd},
        {"SIGTERM",
         {{"P:",
           "\x13"
           "1"},
          {"", "", {SIGTERM}, true}},
         128 + SIGTERM,
         "1" + kEnd},
        {"SIGHUP",
         {{"P:",
           "\x13"
           "1"},
          {"", "", {SIGHUP}, true}},
         128 + SIGHUP,
         "1" + kEnd},
        {"Ctrl+C, which starts the output as it ends the program",
         {{"P:",
           "\x13"
           "1"},
          {"", "\x03", {}, true}},
         128 + SIGINT,
         "1" + kEnd},
    };
    for (const Case& row : cases) {
        TypedRun typed = OnTypingTerminal(row.typing, [] {
            WriteText("P:");
            ReadBack(2)();
        });
        EXPECT_EQ(typed.run.status, row.status) << row.what;
        EXPECT_EQ(typed.run.output, "P:" + row.expected) << row.what;
        EXPECT_TRUE(SameSettings(typed.after, typed.before)) << row.what;
    }
}

TEST(PosixTerminalCorners, KeysTypedPastTheLinesReadStayInTheTerminal) {
    TypedRun typed = OnTypingTerminal("1\n2\necho hi\n", ReadBack(2));
    EXPECT_EQ(typed.run.output, "1\r\n<1\r\n>" + kEnd);
    EXPECT_EQ(typed.unread, "2\necho hi\n");
}

TEST(PosixTerminalCorners, AStopAndAContinueDrawTheScreenAgain) {
    // The child waits for input with its prompt out; stopped and continued, it takes the
    // terminal again and draws its screen anew, the cursor after the prompt.
    TypedRun typed = OnTypingTerminal({{"P:", "", {SIGSTOP, SIGCONT}}, {"\x1b[2J", "5\n"}}, [] {
        WriteText("P:");
        ReadBack(2)();
    });
    EXPECT_EQ(typed.run.output, "P:\x1b[0;37;40m\x1b[2J\x1b[1;1HP:\x1b[1;3H5\r\n<5\r\n>" + kEnd);
    EXPECT_TRUE(SameSettings(typed.after, typed.before));
}

TEST(PosixTerminalCorners, AnEditPastTheLastColumnLeavesTheWrapPending) {
    // "ab" fills the row to column 80; "c" goes to the next row and is erased: the cursor
    // waits at column 80 again, as after "ab" alone (the last cell written again), and
    // Enter moves one row down.
    const std::string prompt(78, '>');
    TypedRun typed = OnTypingTerminal({{prompt, "abc\b\n"}}, [&prompt] {
        WriteText(prompt);
        ReadBack(3)();
    });
    EXPECT_EQ(typed.run.output, prompt + "abc\x1b[2;1H\x1b[1X\x1b[1;80Hb\r\n<ab\r\n>" + kEnd);
}

}  // namespace

}  // namespace prunik::platform
