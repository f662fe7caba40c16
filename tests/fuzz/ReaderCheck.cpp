/*
 * Runs the number readers and the oracle side by side over the same bytes and describes the first
 * read on which they differ. Each of three passes resets the test console, types the lines the
 * oracle has split off, and then asks both sides for the same kind of number in turn. A reader
 * returns only the value; its status and the count of lines taken are asked for separately, before
 * the next read. The passes share the one console, so each must start with its own reset.
 */
#include "tests/fuzz/ReaderCheck.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/ConsoleCrt.h"
#include "console/TestConsole.h"
#include "dialogue/NumberReading.h"
#include "tests/fuzz/NumberOracle.h"

namespace prunik::fuzz {

using namespace prunik::console;
using namespace prunik::dialogue;

namespace {

// Reads a pass makes after the one that found the end of the input: the end
// must stay, for both kinds.
constexpr int kReadsAfterEnd = 2;

// The text after the switch keeps a message printable even for a status outside the three named
// ones.
const char* StatusName(ReadStatus status) {
    switch (status) {
        case ReadStatus::Number:
            return "Number";
        case ReadStatus::NotANumber:
            return "NotANumber";
        case ReadStatus::InputEnded:
            return "InputEnded";
    }
    return "?";
}

// The end of the input leaves the switch and shares the final return, so every path yields a
// status.
ReadStatus AsReadStatus(OracleStatus status) {
    switch (status) {
        case OracleStatus::Number:
            return ReadStatus::Number;
        case OracleStatus::NotANumber:
            return ReadStatus::NotANumber;
        case OracleStatus::InputEnded:
            break;
    }
    return ReadStatus::InputEnded;
}

// Seventeen significant digits tell any two finite doubles apart, and the hexadecimal form shows
// the exact value behind them.
std::string RealText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%a)", value, value);
    return text;
}

// One pass; kindOf(i) tells whether read i is a whole read.
template <typename KindOf>
std::string CheckPass(const std::string& bytes, const char* passName, KindOf kindOf) {
    // Typing the oracle's own lines gives both sides the same line numbers. A last line without a
    // line feed is typed like the others, so "1\n2" and "1\n2\n" type the same two lines.
    OracleInput input = OracleInputFrom(bytes);
    TestConsoleReset(80, 25);
    for (const std::string& line : input.lines)
        TestConsoleType(line);
    InitConsole();

    // Every read that doesn't find the end takes at least one byte.
    const std::size_t maxReads = bytes.size() + input.lines.size() + 1;
    // Stays -1 until a read finds the end, which makes it 0; two more reads bring it to 2 and stop
    // the loop.
    int afterEnd = -1;
    for (std::size_t i = 0; afterEnd < kReadsAfterEnd; ++i) {
        // Guards against an oracle that stops advancing, as its status alone ends the loop. For
        // "7\n" the limit is 2 + 1 + 1 = 4, so reads 0 to 4 may run before the pass gives up.
        if (afterEnd < 0 && i > maxReads)
            return std::string(passName) + ": the input never ends";
        const bool whole = kindOf(i);
        // Must be asked for the same kind as the reader, once per turn: the kinds cut long tokens
        // at different lengths, so the two positions would otherwise drift apart.
        const OracleRead expected = OracleNextRead(input, whole);
        const ReadStatus wantStatus = AsReadStatus(expected.status);
        std::string problem;
        if (whole) {
            // Without a number the oracle's value is 0, so the reader must return 0 then too, not
            // just report the status.
            const std::int32_t got = ReadWholeNumber();
            if (got != expected.whole)
                problem = "whole read gave " + std::to_string(got) + ", expected " +
                          std::to_string(expected.whole);
        } else {
            const double got = ReadRealNumber();
            // Bit for bit: the sign of a zero counts.
            if (std::memcmp(&got, &expected.real, sizeof got) != 0)
                problem =
                    "real read gave " + RealText(got) + ", expected " + RealText(expected.real);
        }
        // Value, status and lines are checked in this order, and only the first difference is
        // kept.
        if (problem.empty() && LastReadStatus() != wantStatus)
            problem = std::string("status ") + StatusName(LastReadStatus()) + ", expected " +
                      StatusName(wantStatus);
        // The reader takes no line beyond the token's own: the rest of that
        // line, and the lines after it, wait for the next read.
        const int wantLines = expected.status == OracleStatus::InputEnded
                                  ? static_cast<int>(input.lines.size())
                                  : expected.line;
        // For "5 6\n7" the count must be 1 after the first two reads and 2 after the third, and it
        // stays 2 at the end.
        if (problem.empty() && TestConsoleLinesRead() != wantLines)
            problem = "the reader had taken " + std::to_string(TestConsoleLinesRead()) +
                      " lines, expected " + std::to_string(wantLines);
        if (!problem.empty())
            return std::string(passName) + ", read " + std::to_string(i) + ": " + problem;
        if (expected.status == OracleStatus::InputEnded)
            ++afterEnd;
    }
    return {};
}

}  // namespace

std::string CheckNumberReaders(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Empty input has no first byte to look at; its mixed pass then reads real numbers only.
    const unsigned mixBits = size > 0 ? data[0] : 0u;
    struct Pass {
        const char* name;
        bool (*kindOf)(std::size_t, unsigned);
    };
    // Bit i % 8 picks the kind of read i. A first byte of '5', 0x35, makes reads 0, 2, 4 and 5
    // whole and the other four real, and the pattern repeats from read 8.
    const Pass passes[] = {
        {"whole reads", [](std::size_t, unsigned) { return true; }},
        {"real reads", [](std::size_t, unsigned) { return false; }},
        {"mixed reads", [](std::size_t i, unsigned bits) { return ((bits >> (i % 8)) & 1u) != 0; }},
    };
    for (const Pass& pass : passes) {
        std::string problem = CheckPass(
            bytes, pass.name, [&pass, mixBits](std::size_t i) { return pass.kindOf(i, mixBits); });
        if (!problem.empty())
            return problem + "; input \"" + Escaped(bytes) + "\"";
    }
    return {};
}

std::string Escaped(const std::string& bytes) {
    std::string text;
    for (char c : bytes) {
        // Without the unsigned type, a byte above 127 could be negative where char is signed and
        // would print with more than two digits. As it is, a tab becomes \x09 and the byte 255
        // \xff, which fit the buffer with their closing null.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\' || byte == '"') {
            text += '\\';
            text += c;
        } else if (byte >= 32 && byte < 127) {
            text += c;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            text += escape;
        }
    }
    return text;
}

}  // namespace prunik::fuzz
