// The stops of a program that writes whole records: SIGINT, SIGTERM and SIGHUP on POSIX (Ctrl+C,
// a kill, a terminal that goes away), Ctrl+C, Ctrl+Break and the console's closing on Windows.
// Caught, a stop ends the reads of input (PlatformReadSome says -1) and nothing else: what the
// program has read it finishes and writes, and then it ends as the stop would have ended it.
#pragma once

namespace prunik::platform {

// Catches the stops, once, before the program starts any thread. A signal that whoever started
// the program ignores (nohup, a shell's background job) stays ignored. On POSIX the stops are
// held back from then on except while PlatformReadSome waits for input, so that no other call
// (a write of the records above all) is ever cut short by one.
void PlatformCatchStops();

// True once a stop has come.
bool PlatformStopCaught();

// The stop that came, for messages: "SIGINT", "SIGTERM", "SIGHUP"; "Ctrl+C", "Ctrl+Break" or
// "the console's closing" on Windows.
const char* PlatformStopName();

// Ends the program as the stop that came would have ended it without being caught: on POSIX by
// the same signal, whose parent sees it so (a shell reports 128 + its number: 130 for SIGINT,
// 143 for SIGTERM, 129 for SIGHUP); on Windows with STATUS_CONTROL_C_EXIT, as the console ends a
// program at Ctrl+C.
[[noreturn]] void PlatformEndByStop();

}  // namespace prunik::platform
