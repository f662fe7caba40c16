// Prunik: the points where a prolate spheroid, a cone with its apex at one of
// the spheroid's foci, and the geoid meet, computed at a text console or, with
// --batch, for many cases from a file or a pipe.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "dialogue/Batch.h"
#include "dialogue/MainMenu.h"

namespace {

constexpr const char* kNotAConsoleHint = "to compute without a console, use prunik --batch [FILE]";

constexpr const char* kDescription =
    "Prunik computes where a prolate spheroid (foci F1, F2, major semi-axis a), a cone with its\n"
    "apex at F1 (axis u, angle fi in degrees) and the geoid (semi-axes ag, bg) meet.\n"
    "Without options it runs the interactive program at the console. With --batch it reads one\n"
    "case a line, the 13 values F1[1] F1[2] F1[3] F2[1] F2[2] F2[3] a u1 u2 u3 fi ag bg\n"
    "separated by blanks, tabs or commas, and writes CSV to standard output.\n"
    "Exit status of --batch: 0 every line read, 1 some line was bad_input, 2 a usage error or\n"
    "unreadable input, 3 the output could not be written.";

// The command line of a program started with arguments; returns the exit status.
int RunCommandLine(int argc, char** argv) {
    CLI::App app(kDescription, "prunik");
    std::string file;
    CLI::Option* batch =
        app.add_option("--batch", file,
                       "Compute the cases of FILE, or of standard input when FILE is - or absent")
            ->expected(0, 1)
            ->type_name("[FILE]");
    app.set_version_flag("--version", std::string("prunik ") + PRUNIK_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        return 0;
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "prunik: %s (see prunik --help)\n", error.what());
        return kBatchUsageError;
    }
    if (batch->count() == 0) {
        std::fprintf(stderr, "prunik: nothing to do without --batch (see prunik --help)\n");
        return kBatchUsageError;
    }
    return RunBatch(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        return RunCommandLine(argc, argv);
    SetNotAConsoleHint(kNotAConsoleHint);
    InitConsole();
    RunProgram();
}
