// Prunik: the points where a prolate spheroid, a cone with its apex at one of
// the spheroid's foci, and the geoid meet, computed at a text console or, with
// --batch, for many cases from a file or a pipe.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/CommandLine.h"
#include "batch/Batch.h"
#include "case/Variables.h"
#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "dialogue/MainMenu.h"
#include "platform/streams/Streams.h"

namespace prunik::app {

using namespace batch;
using namespace cases;
using namespace console;
using namespace dialogue;
namespace {

constexpr const char* kNotAConsoleHint = "to compute without a console, use prunik --batch [FILE]";

// The help, in lines of at most 79 characters; the values' names come from their table.
std::string Help() {
    std::string names;
    for (const VariableInfo& variable : kVariables)
        (names += names.empty() ? "" : " ") += variable.name;
    return "Usage: prunik                     the interactive program, at a console\n"
           "       prunik --batch [FILE] [--jobs N] [--no-header] [--id] [--format F]\n"
           "                     [--messages M]\n"
           "       prunik --help | --version\n"
           "\n"
           "Prunik computes where a prolate spheroid (foci F1, F2, major semi-axis a), a\n"
           "cone with its apex at F1 (axis u, angle fi in degrees) and the geoid (semi-axes\n"
           "ag, bg) meet. Without options it runs the interactive program at the console.\n"
           "With --batch it reads one case a line, the " +
           std::to_string(kVariableCount) + " values\n  " + names +
           "\n"
           "separated by blanks, tabs or commas, and writes CSV to standard output. Lines\n"
           "end in LF, CR LF or CR; # begins a comment, at the start of a line or after\n"
           "the values; a first line without a number is a header, and is skipped.\n"
           "\n"
           "Options:\n"
           "  --batch [FILE]  Compute the cases of FILE, or of standard input when FILE is\n"
           "                  - or absent\n"
           "  --jobs N        Threads that compute, 1 to " +
           std::to_string(kMaxBatchJobs) +
           " (default: the hardware\n"
           "                  threads)\n"
           "  --no-header     Write no header line\n"
           "  --id            Each line begins with its case's name, which the case column\n"
           "                  shows\n"
           "  --format F      csv (the default) or geojson: the points as a GeoJSON\n"
           "                  FeatureCollection, at their longitude and latitude\n"
           "  --messages M    cs (the default, the program's own) or en: the rows'\n"
           "                  messages in English\n"
           "  -h, --help      Print this help and exit\n"
           "  --version       Print the version and exit\n"
           "\n"
           "Example:\n"
           "  echo 'p1 2 0 7 4 0 7 8 1 0 -1 60 6 5' | prunik --batch --id > points.csv\n"
           "\n"
           "Exit status of --batch: 0 every line read, 1 some line was bad_input, 2 a\n"
           "usage error or unreadable input, 3 the output could not be written, 128+N\n"
           "ended by signal N (130: Ctrl+C) once the rows of the lines read are written.\n";
}

// Writes the help or the version; a failed write is an error, as it is for the batch.
int WriteOut(const std::string& text) {
    // Past the file size limit too, where the system would end the program without a word.
    platform::PlatformFileSizeLimitAsWriteError();
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return 0;
    std::fprintf(stderr, "prunik: writing to standard output failed: %s\n", std::strerror(errno));
    return kBatchWriteError;
}

}  // namespace

// The program: the command line read, then the interactive program or the batch.
int Main(int argc, char** argv) {
    const CommandLine line = ReadCommandLine(argc, argv);
    switch (line.command) {
        case Command::Interactive:
            SetNotAConsoleHint(kNotAConsoleHint);
            InitConsole();
            RunProgram();
        case Command::Help:
            return WriteOut(Help());
        case Command::Version:
            return WriteOut(std::string("prunik ") + PRUNIK_VERSION + "\n");
        case Command::UsageError:
            std::fprintf(stderr, "%s\n", line.error.c_str());
            return kBatchUsageError;
        case Command::Batch:
            break;
    }
    BatchOptions options = line.options;
    if (!line.jobsGiven)
        options.jobs = HardwareThreads();
    return RunBatch(line.file, options);
}

}  // namespace prunik::app

int main(int argc, char** argv) {
    return prunik::app::Main(argc, argv);
}
