// The POSIX terminal's held output: what the program writes, held for one write, written
// through the terminal's own descriptor, which never blocks, so that a signal can always end
// the program; held while the user stops the output; and the write of the ends, which hands
// what the terminal doesn't take at once to a process that waits for it.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/terminal/TerminalControl.h"

namespace prunik::platform {

// Output held for one write: several screens.
inline constexpr std::size_t kOutputCapacity = 1 << 16;
// A writer that the rest of an end's output is handed to is looked at this often, and at most
// this many times, until it waits in its write: a process that has just started gets there
// in microseconds, and only where it hasn't in this time could another's write come first.
inline constexpr long kHandOverPollNanoseconds = 1'000'000;
inline constexpr int kHandOverPolls = 200;

// The output held for the terminal. Appended to by the program, written out by it or by a
// signal handler, which reads only what the length covers and starts where the last write
// stopped: the program's write and its count of what went out happen with the handlers'
// signals blocked, so that no byte goes out twice.
struct HeldOutput {
    char bytes[kOutputCapacity];      // the output held
    std::atomic<std::size_t> start;   // how many of bytes went out already
    std::atomic<std::size_t> length;  // how many of bytes are held
    static_assert(std::atomic<std::size_t>::is_always_lock_free);
    // The code of a failed write that no caller has been told of yet.
    std::uint32_t pendingError;
    // The terminal's descriptor for writing, opened apart from standard output so that it
    // can be non-blocking alone; standard output itself where it can't be (then shared: made
    // non-blocking for each write and given back its flags after).
    int descriptor;
    bool shared;
    char name[256];  // the terminal's file, opened again for a writer that waits ("" for none)
    // Set by the terminal's stop key, cleared by its start key: the output is held meanwhile.
    // What the held output can't take then is dropped, and the screen drawn anew from its
    // shadow once the output goes on (dropped).
    volatile sig_atomic_t stopped;
    bool dropped;
};

// Opens the terminal's descriptor for writing (HeldOutput::descriptor).
void OpenTerminalOutput(HeldOutput& output);
// Writes out the held output, waiting for the terminal to take it, with the handlers' signals
// (control.writers) blocked around each write; nothing while the terminal is not the
// program's (control.taken), where the held output is dropped, or while the output is
// stopped, where it stays held. False when the terminal failed; the failure is kept for
// TakeWriteError.
bool WriteHeld(HeldOutput& output, const TerminalControl& control);
// Writes out the held output and then length bytes of data as far as the terminal takes them
// now, and hands the rest to a process of the program's own that waits for the terminal and
// writes it: the caller never waits, so that an end or a stop comes at once whatever the
// terminal does (its output stopped, a reader that doesn't read), and the rest goes out once
// the terminal takes output again, ahead of what another process writes to it then. The
// handlers' signals are blocked meanwhile; a failure is kept for TakeWriteError.
// Async-signal-safe, for the handlers too.
void WriteHeldAndHandOver(HeldOutput& output, const TerminalControl& control, const char* data,
                          std::size_t length);
// Adds bytes to the held output, writing it out first when they don't fit, or, while the
// output is stopped, dropping it.
void Hold(HeldOutput& output, const TerminalControl& control, const char* data, std::size_t length);
// The code of a failed write that no caller was told of, into errorCode; false for none.
bool TakeWriteError(HeldOutput& output, std::uint32_t& errorCode);

}  // namespace prunik::platform
