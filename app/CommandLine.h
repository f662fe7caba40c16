// The program's command line: what the arguments ask for (the interactive program, the help, the
// version or the batch with its options), or the usage error they make, in the program's own
// words: what was wrong, what is allowed, and where to read more.
#pragma once

#include <string>
#include <string_view>

#include "batch/Batch.h"

namespace prunik::app {

// What the arguments ask for.
enum class Command {
    Interactive,  // no arguments: the program at the console
    Help,         // --help or -h, alone
    Version,      // --version, alone
    Batch,        // --batch [FILE] with its options
    UsageError,   // anything else; the error says what was wrong
};

// The arguments, read.
struct CommandLine {
    Command command = Command::Interactive;
    std::string file = "-";       // for Batch: the FILE, "-" for standard input
    bool jobsGiven = false;       // --jobs was given; else the batch takes the hardware threads
    batch::BatchOptions options;  // for Batch; options.jobs only when jobsGiven
    std::string error;            // for UsageError: the line for standard error, without its end
};

// Every option, as --help lists it and as a mistyped one is matched against.
inline constexpr std::string_view kOptionNames[] = {
    "--batch", "--jobs", "--no-header", "--id", "--format", "--messages", "--help", "--version"};

// Reads the arguments argv[1] to argv[argc − 1]. Options may come in any order; a FILE may
// follow --batch or stand after the other options; "--" ends the options, so that every
// argument after it is a FILE.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// The option a mistyped one was most likely meant to be, or empty when none is close.
std::string_view ClosestOption(std::string_view argument);

}  // namespace prunik::app
