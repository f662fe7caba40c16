// The tests' pseudo-terminals: a child process runs the console module with its standard
// streams on a terminal whose other side the test reads and types into.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

namespace prunik::platform {

struct ChildRun {
    std::string output;  // what reached standard output
    std::string errors;  // what reached standard error
    int status;          // the child's exit status
};

// Reads the descriptor to its end (EIO once a terminal's child side is gone).
std::string ReadAll(int fd);

// fork() with this process's standard streams flushed first: a child that ends by exit() flushes
// what it inherited, which would reach the terminal under test (the test runner's own lines).
pid_t ForkFlushed();

// The child's exit status as a shell reports it: 128 + the signal's number for a child that
// a signal ended.
int Finish(pid_t child);

// Runs body with standard output on a raw pseudo-terminal of the given size, standard input
// on /dev/null; what the body left held is written out at its end.
ChildRun OnTerminal(int columns, int rows, const std::function<void()>& body);

// Runs body with standard output and standard error on pipes.
ChildRun OnPipe(const std::function<void()>& body);

struct EditingKeys {
    cc_t erase, kill, wordErase, endOfFile;
};

inline constexpr EditingKeys kUsualKeys{'\b', 0x15, 0x17, 0x04};

// Keys typed once the output holds the text after (at once for an empty one), and where
// whenWaiting once the child also waits (seen asleep, nothing coming from it), the signals
// sent to the child first, in their order. The keys go in as fast as the terminal takes them.
struct Typing {
    std::string after;
    std::string keys;
    std::vector<int> signals = {};
    bool whenWaiting = false;
};

// The state letter of a process (S sleeping, T stopped, Z ended), or 0 once it is gone.
char StateOf(pid_t process);

// How a typing terminal is set up before the child starts: the terminal's usual cooked mode
// with the editing keys and UTF-8 input, its output as the child writes it (no OPOST), then
// changed by settings where given.
struct TypingSetup {
    EditingKeys editing = kUsualKeys;
    std::function<void(termios&)> settings;
};

// A child on a pseudo-terminal of 80 x 25 that is its standard input and output and its
// controlling terminal. Gives also the terminal's settings before the child started and
// after it ended, and the typed bytes it left unread.
struct TypedRun {
    ChildRun run;
    tcflag_t modesBefore, modesAfter;  // the local modes
    termios before, after;             // all of the settings
    std::string early;                 // what reached the terminal in the child's first 150 ms
    std::string unread;                // the typed bytes still in the terminal at the end
    std::vector<std::string> seen;     // what had reached the terminal as each step was typed
};

// Runs body after InitConsole, typing each of typing's keys once the child has its mode and
// the output holds their text; the child ends by EndProgram(0) after the body. One still
// running after a few seconds is killed.
TypedRun OnTypingTerminal(const std::vector<Typing>& typing, const std::function<void()>& body,
                          const TypingSetup& setup = {});
// The keys typed ahead, at once.
TypedRun OnTypingTerminal(const std::string& keys, const std::function<void()>& body,
                          EditingKeys editing = kUsualKeys);

// Reads count characters and writes them back after the echo, "<" and ">" around them, with
// -1 as "#".
std::function<void()> ReadBack(int count);

// True when every setting of the two is the same: modes, speeds and control characters.
bool SameSettings(const termios& one, const termios& other);

}  // namespace prunik::platform
