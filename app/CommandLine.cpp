/*
 * Turns the arguments into a CommandLine, or into one usage error worded by Said. ReadCommandLine
 * goes over argv twice: first for help and version, which must stand alone, then for the batch's
 * options and FILEs, which it gathers in any order. Checks that depend on several arguments wait
 * until that second pass is over. The first error ends the reading, and an unknown option goes
 * through ClosestOption, which measures it against kOptionNames with EditDistance.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace prunik::app {

using namespace batch;

namespace {

// The usage errors, each said as "prunik: " + its text + kSeeHelp; every %s is filled in turn.
constexpr const char* kAloneMessage = "%s takes no other arguments";
constexpr const char* kGivenTwiceMessage = "%s is given twice; give it once";
constexpr const char* kNoValueMessage = "%s takes no value, not '%s'";
constexpr const char* kJobsValueMessage = "--jobs takes a whole number from 1 to %s, not '%s'";
constexpr const char* kJobsMissingMessage = "--jobs needs a whole number from 1 to %s after it";
constexpr const char* kChoiceValueMessage = "%s takes %s, not '%s'";
constexpr const char* kChoiceMissingMessage = "%s needs %s after it";
constexpr const char* kHeaderOfCsvMessage =
    "--no-header leaves out the CSV's header; --format geojson writes one whole collection";
constexpr const char* kEmptyFileMessage = "--batch: FILE is empty; use - for standard input";
constexpr const char* kTwoFilesMessage = "two FILEs, '%s' and '%s': --batch reads one";
// Filled with the option's name, then the option as it was given: "--jobs 4" alone yields "--jobs
// needs --batch, as in prunik --batch --jobs 4 FILE".
constexpr const char* kNeedsBatchMessage = "%s needs --batch, as in prunik --batch %s FILE";
constexpr const char* kNotAnOptionMessage =
    "'%s' is no option; to compute the cases of a file, use prunik --batch %s";
constexpr const char* kDidYouMeanMessage = "there is no option %s; did you mean %s?";
constexpr const char* kUnknownOptionMessage = "there is no option %s; the options are %s";
constexpr const char* kNothingToDoMessage = "nothing to do without --batch";
constexpr const char* kEmptyArgumentMessage = "an empty argument is neither an option nor a FILE";
constexpr const char* kSeeHelp = " (see prunik --help)";

// The format with each %s replaced by the next of the texts.
std::string Said(const char* format, std::initializer_list<std::string_view> texts) {
    std::string line = "prunik: ";
    const std::string_view* next = texts.begin();
    for (const char* at = format; *at != '\0'; ++at) {
        // Only the format is scanned, not the texts put in, so an argument that itself contains %s
        // is shown as typed. A %s with no text left for it stays as it is.
        if (at[0] == '%' && at[1] == 's' && next != texts.end()) {
            line += *next++;
            ++at;
        } else {
            line += *at;
        }
    }
    return line + kSeeHelp;
}

// "--batch, --jobs, ... and --version".
std::string OptionList() {
    std::string list;
    const std::size_t count = std::size(kOptionNames);
    for (std::size_t k = 0; k < count; ++k) {
        list += k == 0 ? "" : k + 1 == count ? " and " : ", ";
        list += kOptionNames[k];
    }
    return list;
}

// --jobs's value: decimal digits alone (leading zeros allowed, as in 08), from 1 to kMaxBatchJobs.
bool ReadJobs(std::string_view text, unsigned& jobs) {
    if (text.empty())
        return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // The value so far is at most kMaxBatchJobs here, since a larger one has already returned.
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > kMaxBatchJobs)  // also keeps the sum from wrapping
            return false;
    }
    if (value == 0)
        return false;
    // Written only on success; a refused text leaves the caller's number alone.
    jobs = value;
    return true;
}

// The number of single-character edits (insert, delete, replace, swap two neighbours) that make
// a into b: how far a mistyped option is from a real one.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the number of edits between the first i characters of a and the first j of b. Row
    // 0 and column 0 stand for an empty text, which takes one insert or delete a character.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
            // The last two characters are each other's swapped: one edit on top of what came
            // before the pair. "ojbs" against "jobs" has d[2][2] = d[0][0] + 1 = 1, where two
            // replacements would make 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// An option that takes one of a few words, and what each sets.
struct Choice {
    std::string_view option;  // "--format"
    std::string_view words;   // the words as its messages list them
    // The order matters: ReadCommandLine takes the second word as the one that selects GeoJson or
    // English, and the first as the other setting.
    std::string_view first, second;
};
constexpr Choice kFormats{"--format", "csv or geojson", "csv", "geojson"};
constexpr Choice kMessages{"--messages", "cs (the program's own) or en (English)", "cs", "en"};

// A lone "-" is a FILE, and so is an empty argument; "--" and "-3" count as options.
bool IsOption(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-';
}

}  // namespace

std::string_view ClosestOption(std::string_view argument) {
    // The word itself: no dashes, no value, in lower case, "_" for "-".
    std::string_view word = argument.substr(0, argument.find('='));
    // An argument of dashes alone finds no other character, and npos would reach past the end; the
    // minimum removes the whole word instead, and the empty key then matches nothing.
    word.remove_prefix(std::min(word.find_first_not_of('-'), word.size()));
    std::string key;
    for (char c : word)
        key += c == '_' ? '-' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (key.empty())
        return {};
    std::string_view best;
    // Short words may differ by one edit, longer ones by two; a single letter is an option's
    // first, as short options are, when only one option begins with it.
    std::size_t bestDistance = key.size() <= 3 ? 2 : 3;
    for (std::string_view option : kOptionNames) {
        // Relies on every name in kOptionNames beginning with two dashes and having at least a
        // letter after them.
        const std::string_view name = option.substr(2);
        if (key.size() == 1) {
            if (name[0] != key[0])
                continue;
            // A second option with the same first letter makes the letter ambiguous, so none is
            // suggested.
            if (!best.empty())
                return {};
            best = option;
            continue;
        }
        // "header" is three edits from "no-header", one too many for the limit; the rule for parts
        // below lowers that to 1, so --header still finds --no-header.
        std::size_t distance = EditDistance(key, name);
        // A part of the name, as "header" of "no-header".
        if (key.size() >= 4 && name.find(key) != std::string_view::npos)
            distance = std::min<std::size_t>(distance, 1);
        // Strictly less, so the starting value is one above the edits allowed, and of two equally
        // close options the earlier in kOptionNames wins.
        if (distance < bestDistance) {
            best = option;
            bestDistance = distance;
        }
    }
    return best;
}

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    // Returns a copy of line with whatever options were already read still in it; only command and
    // error count then.
    auto fail = [&line](std::string error) {
        line.command = Command::UsageError;
        line.error = std::move(error);
        return line;
    };
    if (argc <= 1)
        return line;
    // Help and version are the only argument when given.
    for (int k = 1; k < argc; ++k) {
        // The whole argument is compared, so --help=x is not caught here and ends as an unknown
        // option in the second pass.
        const std::string_view argument = argv[k];
        if (argument == "--help" || argument == "-h" || argument == "--version") {
            if (argc > 2)
                return fail(Said(kAloneMessage, {argument}));
            line.command = argument == "--version" ? Command::Version : Command::Help;
            return line;
        }
    }
    const std::string largest = std::to_string(kMaxBatchJobs);
    bool batch = false, optionsEnded = false, formatGiven = false, messagesGiven = false;
    // The first of the batch's own options, as it was given, and its name.
    std::string batchOption, batchOptionName;
    std::vector<std::string_view> files;
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        if (optionsEnded || !IsOption(argument)) {
            files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "--jobs=" has a value, an empty one, while "--jobs" has none: valued keeps the two
        // apart, as value is empty in both.
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool valued = equals != std::string_view::npos;
        const std::string_view value = valued ? argument.substr(equals + 1) : std::string_view();
        if (name == "--batch") {
            if (batch)
                return fail(Said(kGivenTwiceMessage, {name}));
            batch = true;
            // A FILE may follow: anything that is not an option, "-" included.
            const bool followed = !valued && k + 1 < argc && !IsOption(argv[k + 1]);
            // Stepping k takes the FILE here, so that the loop does not add it to files a second
            // time.
            const std::string_view file = followed ? std::string_view(argv[++k]) : value;
            if ((valued || followed) && file.empty())
                return fail(Said(kEmptyFileMessage, {}));
            // Put in front, so that the FILE given to --batch is named first when there are two:
            // "x --batch y" complains of 'y' and 'x'.
            if (valued || followed)
                files.insert(files.begin(), file);
            continue;
        }
        if (name == "--jobs") {
            if (line.jobsGiven)
                return fail(Said(kGivenTwiceMessage, {name}));
            // The value is the next argument whatever it looks like, as in --jobs -3.
            if (!valued && k + 1 >= argc)
                return fail(Said(kJobsMissingMessage, {largest}));
            // The check above made sure that there is a next argument to step to.
            const std::string_view jobs = valued ? value : std::string_view(argv[++k]);
            if (!ReadJobs(jobs, line.options.jobs))
                return fail(Said(kJobsValueMessage, {largest, jobs}));
            line.jobsGiven = true;
            // Kept in the form it was typed, --jobs=4 or --jobs 4, for the example in
            // kNeedsBatchMessage.
            if (batchOption.empty())
                batchOption = valued ? std::string(argument) : "--jobs " + std::string(jobs);
        } else if (name == "--format" || name == "--messages") {
            const Choice& choice = name == "--format" ? kFormats : kMessages;
            bool& given = name == "--format" ? formatGiven : messagesGiven;
            if (given)
                return fail(Said(kGivenTwiceMessage, {name}));
            if (!valued && k + 1 >= argc)
                return fail(Said(kChoiceMissingMessage, {name, choice.words}));
            const std::string_view word = valued ? value : std::string_view(argv[++k]);
            if (word != choice.first && word != choice.second)
                return fail(Said(kChoiceValueMessage, {name, choice.words, word}));
            given = true;
            if (name == "--format")
                line.options.format =
                    word == choice.second ? BatchFormat::GeoJson : BatchFormat::Csv;
            else
                line.options.english = word == choice.second;
            if (batchOption.empty())
                batchOption =
                    valued ? std::string(argument) : std::string(name) + " " + std::string(word);
        } else if (name == "--no-header" || name == "--id") {
            // Unlike the options with values, these two may be repeated: each only sets its flag
            // again.
            if (valued)
                return fail(Said(kNoValueMessage, {name, value}));
            if (name == "--id")
                line.options.named = true;
            else
                line.options.header = false;
            if (batchOption.empty())
                batchOption = argument;
        } else {
            const std::string_view closest = ClosestOption(argument);
            return fail(closest.empty() ? Said(kUnknownOptionMessage, {argument, OptionList()})
                                        : Said(kDidYouMeanMessage, {argument, closest}));
        }
        // Reached after every accepted option but --batch, so it is filled by the same option as
        // batchOption.
        if (batchOptionName.empty())
            batchOptionName = name;
    }
    // Without --batch every path is a usage error; an option of the batch is reported before a
    // stray FILE. Nothing at all is left when the only argument was "--".
    if (!batch) {
        if (!batchOption.empty())
            return fail(Said(kNeedsBatchMessage, {batchOptionName, batchOption}));
        if (files.empty())
            return fail(Said(kNothingToDoMessage, {}));
        if (files.front().empty())
            return fail(Said(kEmptyArgumentMessage, {}));
        return fail(Said(kNotAnOptionMessage, {files.front(), files.front()}));
    }
    if (files.size() > 1)
        return fail(Said(kTwoFilesMessage, {files[0], files[1]}));
    // Checked only now because --no-header and --format may come in either order.
    if (!line.options.header && line.options.format == BatchFormat::GeoJson)
        return fail(Said(kHeaderOfCsvMessage, {}));
    // With no FILE the default "-" stays, which means standard input.
    if (!files.empty())
        line.file = files.front();
    line.command = Command::Batch;
    return line;
}

}  // namespace prunik::app
