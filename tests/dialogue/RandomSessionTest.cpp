// Whole sessions from a fixed seed: random mixes of menu choices, entries,
// values (valid, rejected, huge, tiny, negative zero, hexadecimal, garbage
// bytes) and an early end of the input, typed at the test console. A model of
// the dialogue, which reads the same bytes through the fuzzer's independent
// oracle of the number grammar, says what each session must do; every session
// is checked against it:
// - it ends, with exit code 0, having taken exactly the lines the model took,
//   and with output bounded by the number of reads (a loop over the ended
//   input is stopped by the test console as a runaway; a loop that neither
//   reads nor writes is left to the test's timeout);
// - nothing on the screen or in the output is a NaN or an infinity;
// - the variable table holds exactly the last valid value of each variable;
// - a run that computes shows the points that the geometry gives when called
//   directly, formatted by FormatReal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/TestConsole.h"
#include "dialogue/ComputationRun.h"
#include "dialogue/InputDialog.h"
#include "dialogue/ResultsScreen.h"
#include "geometry/Intersection.h"
#include "geometry/Section.h"
#include "tests/dialogue/SessionFixture.h"
#include "tests/fuzz/NumberOracle.h"
#include "tests/fuzz/ReaderCheck.h"

namespace prunik::dialogue {

using namespace fuzz;

using namespace prunik::geometry;

using namespace prunik::cases;
using namespace prunik::console;
using namespace prunik::dialogue;

namespace {

constexpr std::uint64_t kSeed = 0x5052554e494b3037;  // fixed: every run sees the same sessions
constexpr int kSessions = 3000;
// Sessions whose failures are shown in full; the rest are only counted.
constexpr int kFailuresShown = 5;
// Output one read may cause at most: a whole screen redrawn and the results.
constexpr std::size_t kOutputPerRead = 4096;

// The two configurations of the worked examples: F1, F2, a, u, fi, ag, bg.
constexpr double kConfigurations[2][kVariableCount] = {
    {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5},
    {0, 1, -1, -1, 1, 3, 5, -1, 2, -1, 120, 3, 6},
};

// Random choices from the generator's raw 64-bit output, mapped here rather
// than by the standard distributions, whose results differ between libraries.
struct Random {
    std::mt19937_64 engine;

    explicit Random(std::uint64_t seed) : engine(seed) {}
    // 0 to n − 1; the bias of the modulo is below 2^-40 for these n.
    int Below(int n) { return static_cast<int>(engine() % static_cast<std::uint64_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    // Uniform in [0, 1), from the top 53 bits.
    double Unit() { return static_cast<double>(engine() >> 11) * 0x1.0p-53; }
    double Between(double low, double high) { return low + (high - low) * Unit(); }
    template <typename T, std::size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(static_cast<int>(N))];
    }
};

std::string Printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// 10^n, correctly rounded (the C library's conversion of "1en").
double PowerOfTen(int n) {
    return std::strtod(("1e" + std::to_string(n)).c_str(), nullptr);
}

// A whole-number token meant to be n, in one of its spellings.
std::string WholeToken(Random& random, int n) {
    char text[48];
    const bool hexadecimal = n >= 0 && random.Chance(25);
    if (hexadecimal) {
        const char* prefixes[] = {"$", "x", "X", "0x", "0X"};
        std::snprintf(text, sizeof text, random.Chance(50) ? "%s%x" : "%s%X", random.Pick(prefixes),
                      static_cast<unsigned>(n));
    } else {
        const char* forms[] = {"%d", "%d", "%d", "+%d", "%03d", "%+d"};
        std::snprintf(text, sizeof text, random.Pick(forms), n);
    }
    return text;
}

// Bytes above the blank, mostly printable, sometimes longer than a token.
std::string GarbageToken(Random& random) {
    std::string token;
    const int length = random.Chance(10) ? 30 + random.Below(50) : 1 + random.Below(6);
    for (int i = 0; i < length; ++i) {
        const bool printable = random.Chance(80);
        token += static_cast<char>(printable ? 33 + random.Below(94) : 127 + random.Below(129));
    }
    return token;
}

// A token where a whole number is asked for: mostly one, sometimes not.
std::string ChoiceToken(Random& random, int intended) {
    if (random.Chance(90))
        return WholeToken(random, intended);
    const char* others[] = {"2147483648", "-2147483649", "$80000000",   "1.0",       "1e0",
                            "abc",        "3,5",         "--1",         "0x",        "$",
                            "+",          "2147483647",  "-2147483648", "0XFFFFFFFF"};
    return random.Chance(60) ? std::string(random.Pick(others)) : GarbageToken(random);
}

// A number near x (or x itself), in one of the spellings a person might type,
// some of them rounded; the model reads whatever the text says.
std::string RealNear(Random& random, double x) {
    if (random.Chance(40))
        x *= 1.0 + random.Between(-0.1, 0.1);
    const char* forms[] = {"%.17g", "%.17g", "%.17E", "%.6f", "%g", "%.3e"};
    return Printed(random.Pick(forms), x);
}

// A value entry of every kind: ordinary, huge, tiny, signed zeros, spellings
// at the edges of the grammar, and tokens that are no real number.
std::string ValueToken(Random& random) {
    switch (random.Below(10)) {
        case 0:
        case 1:
        case 2:
            return RealNear(random, random.Between(-100, 100));
        case 3: {
            const char* huge[] = {
                "1e300", "-1e300", "1.7976931348623157e308", "1e308", "-8.98846567431158e307",
                "1e154", "3e200"};
            return random.Pick(huge);
        }
        case 4: {
            const char* tiny[] = {"1e-300",
                                  "-1e-300",
                                  "4.9406564584124654e-324",
                                  "2.2250738585072014e-308",
                                  "1e-400",
                                  "-1e-400",
                                  "1e-160",
                                  "-2.5e-320"};
            return random.Pick(tiny);
        }
        case 5: {
            const char* zeros[] = {"-0", "-0.0", "-.0e7", "+0", "0", "-0e-999", "0.000"};
            return random.Pick(zeros);
        }
        case 6: {
            const char* edges[] = {
                ".5", "5.", "+.5E+1", "-1e3", "1E-2", "00000000000012.500", "9007199254740993",
                "0.1"};
            return random.Pick(edges);
        }
        case 7: {
            const char* rejected[] = {"1e999",     "-1e999", "1.8e308", "nan", "NaN", "inf",
                                      "-Infinity", "3,5",    "0x10",    "$10", "1e",  "e5",
                                      ".",         "1.2.3",  "++1",     "1d5"};
            return random.Pick(rejected);
        }
        case 8:
            return GarbageToken(random);
        default:
            return std::string(random.Chance(50) ? 70 : 40, '7');  // cut into tokens
    }
}

// The tokens of one session, in the order a user would mean them. The model
// decides what they do; the generator need not keep in step with it.
std::vector<std::string> SessionTokens(Random& random) {
    std::vector<std::string> tokens;
    auto entry = [&](int k, const std::string& value) {
        tokens.push_back(ChoiceToken(random, 1));
        tokens.push_back(ChoiceToken(random, k));
        tokens.push_back(value);
    };
    const int actions = random.Below(25);
    for (int action = 0; action < actions; ++action) {
        switch (random.Below(9)) {
            case 0:  // open the dialog
                tokens.push_back(ChoiceToken(random, 1));
                break;
            case 1:
            case 2:  // one entry, any value
                entry(1 + random.Below(kVariableCount), ValueToken(random));
                break;
            case 3: {  // an entry for a number that names no variable
                const int numbers[] = {0, 14, 15, -1, 99, 2147483647};
                entry(random.Pick(numbers), ValueToken(random));
                break;
            }
            case 4:  // leave the dialog, or compute from the main menu
                tokens.push_back(ChoiceToken(random, 2));
                break;
            case 5: {  // an unlisted choice
                const int unlisted[] = {0, 4, 5, 99, -1, -4};
                tokens.push_back(ChoiceToken(random, random.Pick(unlisted)));
                break;
            }
            case 6:
            case 7: {  // a whole configuration near a worked example, then compute
                double values[kVariableCount];
                std::copy_n(kConfigurations[random.Below(2)], kVariableCount, values);
                if (random.Chance(30)) {
                    // The same figure at another scale, up to the ends of the
                    // double range; the axis u at a scale of its own.
                    const double lengths = PowerOfTen(random.Below(601) - 300);
                    const double axis = PowerOfTen(random.Below(601) - 300);
                    for (int k : {0, 1, 2, 3, 4, 5, 6, 11, 12})
                        values[k] *= lengths;
                    for (int k : {7, 8, 9})
                        values[k] *= axis;
                }
                tokens.push_back(ChoiceToken(random, 1));
                int order[kVariableCount];
                for (int k = 0; k < kVariableCount; ++k)
                    order[k] = k;
                for (int k = kVariableCount - 1; k > 0; --k)
                    std::swap(order[k], order[random.Below(k + 1)]);
                for (int k : order)
                    entry(k + 1,
                          random.Chance(3) ? ValueToken(random) : RealNear(random, values[k]));
                tokens.push_back(ChoiceToken(random, 2));
                tokens.push_back(ChoiceToken(random, 2));
                break;
            }
            default:  // the closing read
                tokens.push_back(ChoiceToken(random, 3));
                if (random.Chance(50))
                    tokens.push_back(ChoiceToken(random, random.Below(10)));
                break;
        }
    }
    return tokens;
}

// Tokens grouped into typed lines, between separators of every kind: blanks,
// tabs, control characters, carriage returns, and lines with nothing on them.
std::vector<std::string> Lines(Random& random, const std::vector<std::string>& tokens) {
    const char* separators[] = {" ", " ", "  ", "\t", "\x01", "\x1f", "\r", "\x0b\x0c"};
    std::vector<std::string> lines;
    std::size_t next = 0;
    while (next < tokens.size()) {
        std::string line = random.Chance(10) ? random.Pick(separators) : "";
        const int onLine = random.Chance(70) ? 1 : 2 + random.Below(4);
        for (int i = 0; i < onLine && next < tokens.size(); ++i) {
            if (i > 0)
                line += random.Pick(separators);
            line += tokens[next++];
        }
        if (random.Chance(10))
            line += random.Pick(separators);
        lines.push_back(line);
        if (random.Chance(5))
            lines.emplace_back();
    }
    return lines;
}

// What the model expects of a session.
struct Expected {
    int linesTaken = 0;       // lines the program has taken when it ends
    int reads = 0;            // reads the dialogue made
    bool inputEnded = false;  // a read found the end of the input
    double value[kVariableCount + 1] = {};
    bool assigned[kVariableCount + 1] = {};
    bool computed = false;                // a run showed results
    std::string refusal;                  // the run's message when it didn't compute
    std::vector<std::string> pointLines;  // the results' point lines, in order
};

// The dialogue, step by step as its screens lead the user, over the same bytes.
class Model {
public:
    explicit Model(const std::vector<std::string>& lines) {
        std::string bytes;
        for (const std::string& line : lines)
            bytes += line + "\n";
        input_ = OracleInputFrom(bytes);
    }

    Expected Run() {
        for (;;) {
            const OracleRead choice = Read(true);
            const int menuChoice = choice.status == OracleStatus::Number ? choice.whole : 0;
            if (menuChoice == 3 || choice.status == OracleStatus::InputEnded)
                return Finish();
            if (menuChoice == 1)
                Dialog();
            if (menuChoice == 2 && Computation())
                return Finish();
        }
    }

private:
    OracleRead Read(bool whole) {
        const OracleRead read = OracleNextRead(input_, whole);
        ++expected_.reads;
        expected_.inputEnded |= read.status == OracleStatus::InputEnded;
        expected_.linesTaken = read.status == OracleStatus::InputEnded
                                   ? static_cast<int>(input_.lines.size())
                                   : read.line;
        return read;
    }

    Expected Finish() {
        Read(true);
        return expected_;
    }

    void Dialog() {
        for (;;) {
            const OracleRead choice = Read(true);
            if (choice.status == OracleStatus::InputEnded)
                return;
            const int subChoice = choice.status == OracleStatus::Number ? choice.whole : 0;
            if (subChoice == 2)
                return;
            if (subChoice != 1)
                continue;
            const OracleRead number = Read(true);
            if (number.status == OracleStatus::InputEnded)
                return;
            const int k = number.status == OracleStatus::Number ? number.whole : 0;
            if (k < 1 || k > kVariableCount)
                continue;
            const OracleRead value = Read(false);
            if (value.status == OracleStatus::InputEnded)
                return;
            if (value.status == OracleStatus::Number) {
                expected_.value[k] = value.real;
                expected_.assigned[k] = true;
            }
        }
    }

    // True when the run computed and the program ends after its closing read.
    bool Computation() {
        for (int k = 1; k <= kVariableCount; ++k) {
            if (!expected_.assigned[k]) {
                expected_.refusal =
                    std::string(VariableTable.label[k]) + std::string(kUnassignedMessage);
                Read(true);
                return false;
            }
        }
        const double* v = expected_.value;
        RunInputsRecord inputs{Vec4{.w = 1, .x = v[1], .y = v[2], .z = v[3]},
                               Vec4{.w = 1, .x = v[4], .y = v[5], .z = v[6]},
                               v[7],
                               Vec4{.w = 0, .x = v[8], .y = v[9], .z = v[10]},
                               v[11],
                               v[12],
                               v[13]};
        // Which inputs the run can't compute with, and what it computes, are the case
        // computation's own decisions; the session shows them. Every refusal, an out-of-range
        // result among them, waits for one entry and goes back to the main menu.
        CaseResult result;
        ComputeCase(inputs, result);
        if (result.status != CaseStatus::Computed) {
            expected_.refusal = std::string(CauseMessage(result.refusal));
            Read(true);
            return false;
        }
        expected_.refusal.clear();
        expected_.computed = true;
        const ResultPoints& points = result.points;
        if (points.linesFound) {
            for (int i = 1; i <= 2; ++i) {
                const ResultLine& line = points.line[i - 1];
                if (!line.valid)
                    continue;
                for (int j = 1; j <= 2; ++j) {
                    const Vec4& P = line.point[j - 1];
                    expected_.pointLines.push_back(
                        "      P(" + std::to_string(i) + "," + std::to_string(j) + ")=[" +
                        FormatReal(P.x) + "," + FormatReal(P.y) + "," + FormatReal(P.z) + "]");
                }
            }
        }
        return true;
    }

    OracleInput input_;
    Expected expected_;
};

bool HasNonFiniteText(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text.find("nan") != std::string::npos || text.find("inf") != std::string::npos ||
           text.find(std::string(kRealTextWidth, '*')) != std::string::npos;
}

// Every difference between the session and the model, one per line.
std::string Differences(const std::vector<std::string>& lines, const Expected& expected,
                        const SessionEnd& end) {
    std::string problems;
    auto problem = [&problems](const std::string& text) { problems += "  " + text + "\n"; };

    if (!end.exited || end.status != 0)
        problem(end.exited ? "exit status " + std::to_string(end.status)
                           : "the program did not end");
    if (TestConsoleLinesRead() != expected.linesTaken)
        problem("took " + std::to_string(TestConsoleLinesRead()) + " lines, the model " +
                std::to_string(expected.linesTaken));
    const std::string& output = TestConsoleOutput();
    if (output.size() > (static_cast<std::size_t>(expected.reads) + 1) * kOutputPerRead)
        problem("wrote " + std::to_string(output.size()) + " bytes in " +
                std::to_string(expected.reads) + " reads");

    if (HasNonFiniteText(output))
        problem("the output shows a non-finite number");
    // Typed text is echoed on the screen; where it spells one of the words,
    // only the output can be judged.
    bool typedNonFinite = false;
    for (const std::string& line : lines)
        typedNonFinite |= HasNonFiniteText(line);
    if (!typedNonFinite) {
        for (int row = 1; row <= 25; ++row)
            if (HasNonFiniteText(TestConsoleRowText(row)))
                problem("row " + std::to_string(row) + " shows a non-finite number");
    }

    for (int k = 1; k <= kVariableCount; ++k) {
        const bool sameValue =
            std::memcmp(&VariableTable.value[k], &expected.value[k], sizeof(double)) == 0;
        if (VariableTable.assigned[k] != expected.assigned[k] || !sameValue)
            problem("variable " + std::to_string(k) + " holds " +
                    Printed("%a", VariableTable.value[k]) +
                    (VariableTable.assigned[k] ? " (assigned)" : " (unassigned)") + ", the model " +
                    Printed("%a", expected.value[k]) +
                    (expected.assigned[k] ? " (assigned)" : " (unassigned)"));
    }

    if (!expected.refusal.empty() && output.find(expected.refusal) == std::string::npos)
        problem("the run's message \"" + expected.refusal + "\" is missing");
    // The point lines, in order, and no others.
    std::size_t shown = 0;
    for (std::size_t at = output.find("      P("); at != std::string::npos;
         at = output.find("      P(", at + 1))
        ++shown;
    if (shown != expected.pointLines.size())
        problem(std::to_string(shown) + " point lines shown, the geometry gives " +
                std::to_string(expected.pointLines.size()));
    std::size_t from = 0;
    for (const std::string& line : expected.pointLines) {
        const std::size_t at = output.find(line, from);
        if (at == std::string::npos) {
            problem("missing or out of order: " + line);
            break;
        }
        from = at + line.size();
    }
    return problems;
}

TEST(RandomSessions, EndCleanlyAndAgreeWithTheModel) {
    Random random(kSeed);
    int failures = 0, computed = 0, withPoints = 0, refused = 0, endedEarly = 0;
    for (int session = 0; session < kSessions; ++session) {
        const std::vector<std::string> lines = Lines(random, SessionTokens(random));
        const Expected expected = Model(lines).Run();
        SessionEnd end{};
        try {
            end = RunSession(lines, ScriptEnd::EndOfInput);
        } catch (const TestConsoleRunaway&) {
            end = SessionEnd{false, 0, false};
        }
        const std::string problems = Differences(lines, expected, end);
        if (!problems.empty()) {
            if (++failures <= kFailuresShown) {
                std::string typed;
                for (const std::string& line : lines)
                    typed += "    \"" + Escaped(line) + "\"\n";
                ADD_FAILURE() << "session " << session << ":\n" << problems << "typed:\n" << typed;
            }
            continue;
        }
        computed += expected.computed;
        withPoints += !expected.pointLines.empty();
        refused += !expected.refusal.empty();
        endedEarly += expected.inputEnded;
    }
    EXPECT_EQ(failures, 0) << "sessions that differ from the model";
    RecordProperty("computed", computed);
    RecordProperty("withPoints", withPoints);
    RecordProperty("refused", refused);
    RecordProperty("inputEnded", endedEarly);
    // The mix reaches every part of the dialogue: without these the checks
    // above would hold for want of cases.
    EXPECT_GT(computed, kSessions / 10);
    EXPECT_GT(withPoints, kSessions / 10);
    EXPECT_GT(refused, kSessions / 10);
    EXPECT_GT(endedEarly, kSessions / 10);
}

}  // namespace

}  // namespace prunik::dialogue
