// Prunik: the points where a prolate spheroid, a cone with its apex at one of
// the spheroid's foci, and the geoid meet, computed at a text console or, with
// --batch, for many cases from a file or a pipe.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "batch/Batch.h"
#include "case/Variables.h"
#include "dialogue/MainMenu.h"

namespace {

constexpr const char* kNotAConsoleHint = "to compute without a console, use prunik --batch [FILE]";

// Lines of at most 79 characters, as the whole help is; the values' names come from their table.
std::string Description() {
    std::string names;
    for (const VariableInfo& variable : kVariables)
        (names += names.empty() ? "" : " ") += variable.name;
    return "Prunik computes where a prolate spheroid (foci F1, F2, major semi-axis a), a\n"
           "cone with its apex at F1 (axis u, angle fi in degrees) and the geoid (semi-axes\n"
           "ag, bg) meet. Without options it runs the interactive program at the console.\n"
           "With --batch it reads one case a line, the " +
           std::to_string(kVariableCount) + " values\n  " + names +
           "\nseparated by blanks, tabs or commas, and writes CSV to standard output.";
}

constexpr const char* kFooter =
    "Example:\n"
    "  echo 'p1 2 0 7 4 0 7 8 1 0 -1 60 6 5' | prunik --batch --id > points.csv\n"
    "Exit status of --batch: 0 every line read, 1 some line was bad_input,\n"
    "2 a usage error or unreadable input, 3 the output could not be written.";

// The command line of a program started with arguments; returns the exit status.
int RunCommandLine(int argc, char** argv) {
    CLI::App app(Description(), "prunik");
    // A FILE may begin with "/": no option is spelt the Windows way.
    app.allow_windows_style_options(false);
    app.get_formatter()->column_width(22);
    app.footer(kFooter);
    std::string file;
    CLI::Option* batch =
        app.add_option("--batch", file, "Compute the cases of FILE, or of standard input\n"
                                         "when FILE is - or absent")
            ->expected(0, 1)
            ->type_name("[FILE]");
    unsigned jobs = 0;
    CLI::Option* jobsOption =
        app.add_option("--jobs", jobs, "Threads that compute, 1 to 1024 (default: the\nhardware threads)")
            ->type_name("N")
            ->check(CLI::Range(1u, kMaxBatchJobs).description(""));
    bool noHeader = false;
    CLI::Option* noHeaderFlag = app.add_flag("--no-header", noHeader, "Write no header line");
    bool named = false;
    CLI::Option* idFlag = app.add_flag(
        "--id", named, "Each line begins with its case's name, which the\ncase column shows");
    app.set_version_flag("--version", std::string("prunik ") + PRUNIK_VERSION);
    // A FILE after other options (prunik --batch --id cases.txt) is --batch's own: what the
    // options leave is looked at below.
    app.allow_extras();
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        // Help and version are the only argument when given.
        if (argc > 2 && (argument == "--help" || argument == "-h" || argument == "--version")) {
            std::fprintf(stderr, "prunik: %s takes no other arguments (see prunik --help)\n",
                         argv[k]);
            return kBatchUsageError;
        }
        // An empty FILE is a mistake, not standard input, which an absent FILE or - names.
        if ((argument == "--batch" && k + 1 < argc && argv[k + 1][0] == '\0') ||
            argument == "--batch=") {
            std::fprintf(stderr, "prunik: --batch: FILE is empty; use - for standard input "
                                 "(see prunik --help)\n");
            return kBatchUsageError;
        }
    }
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
    const std::vector<std::string> extra = app.remaining();
    const bool anOption = !extra.empty() && extra[0].size() > 1 && extra[0][0] == '-';
    if (!extra.empty() &&
        (anOption || batch->count() == 0 || !file.empty() || extra.size() > 1)) {
        std::string arguments;
        for (const std::string& argument : extra)
            arguments += (arguments.empty() ? "" : " ") + argument;
        std::fprintf(stderr,
                     "prunik: The following argument%s not expected: %s (see prunik --help)\n",
                     extra.size() > 1 ? "s were" : " was", arguments.c_str());
        return kBatchUsageError;
    }
    if (!extra.empty())
        file = extra[0];
    if (batch->count() == 0) {
        const bool batchOnly =
            jobsOption->count() > 0 || noHeaderFlag->count() > 0 || idFlag->count() > 0;
        std::fprintf(stderr, batchOnly ? "prunik: --jobs, --no-header and --id need --batch "
                                         "(see prunik --help)\n"
                                       : "prunik: nothing to do without --batch (see prunik "
                                         "--help)\n");
        return kBatchUsageError;
    }
    BatchOptions options;
    options.jobs = jobsOption->count() > 0 ? jobs : HardwareThreads();
    options.header = !noHeader;
    options.named = named;
    return RunBatch(file.empty() ? std::string("-") : file, options);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        return RunCommandLine(argc, argv);
    SetNotAConsoleHint(kNotAConsoleHint);
    InitConsole();
    RunProgram();
}
