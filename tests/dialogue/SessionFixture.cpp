/*
 * Runs the whole program against the scripted test console and checks the screen it leaves. Each
 * session resets the console and the program's global state, queues its input lines, and turns the
 * exception that stops the program into a SessionEnd. The screen stays in the test console
 * afterwards, so ExpectScreen can compare it with an ExpectedScreen built by Put and Write.
 */
#include "tests/dialogue/SessionFixture.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "console/ConsoleCrt.h"
#include "dialogue/InputDialog.h"
#include "dialogue/MainMenu.h"

namespace prunik::dialogue {

using namespace prunik::console;
using namespace prunik::dialogue;

namespace {

// Background 2 in the high four bits and foreground 15 in the low four: 2 * 16 + 15 = 0x2F.
constexpr std::uint8_t kWhiteOnGreen = 0x2F;

template <typename Lines>
SessionEnd Run(const Lines& lines, ScriptEnd end, int width, int height) {
    TestConsoleReset(width, height);
    TestConsoleSetScriptEnd(end);
    for (const auto& line : lines)
        TestConsoleType(line);
    // These globals outlive a session, so without the reset one test's choice and values would
    // leak into the next.
    MenuChoice = 0;
    VariableTable = VariableTableRecord{};
    try {
        InitConsole();
        RunProgram();
    } catch (const TestConsoleExit& exit) {
        return SessionEnd{true, exit.status, false};
    } catch (const TestConsoleWaiting&) {
        return SessionEnd{false, 0, true};
    }
    // Reached only when RunProgram returns by itself, with neither exit nor wait.
    return SessionEnd{false, 0, false};
}

}  // namespace

SessionEnd RunSession(std::initializer_list<std::string_view> lines, ScriptEnd end, int width,
                      int height) {
    return Run(lines, end, width, height);
}

SessionEnd RunSession(const std::vector<std::string>& lines, ScriptEnd end, int width, int height) {
    return Run(lines, end, width, height);
}

// Turns the 1-based position into 0-based indexes. The wrap happens as soon as the last column is
// filled, so a newline right after a full row skips one more row. There is no scrolling here: the
// text must fit in the rows.
ExpectedScreen& ExpectedScreen::Put(int column, int row, std::string_view text) {
    int x = column - 1, y = row - 1;
    for (char c : text) {
        if (c == '\n') {
            x = 0;
            ++y;
            continue;
        }
        rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c;
        if (++x == width) {
            x = 0;
            ++y;
        }
    }
    cursorColumn = x + 1;
    cursorRow = y + 1;
    return *this;
}

ExpectedScreen MainMenuScreen() {
    ExpectedScreen screen;
    screen.Put(20, 5, "P R O G R A M    P R U N I K")
        .Put(5, 7, "P r o g r a m   n a l e z a   p r u n i k")
        .Put(5, 9, "g e o i d u,  k u z e l e    a   r o t a c n i h o    e l i p s o i d u.")
        .Put(5, 15, "Program se ovlada volbou z nabidnutych moznosti - napiseme jeji cislo")
        .Put(5, 16, "a odesleme klavesou ENTER.")
        .Put(5, 17, "Moznosti: 1. Zadani vstupnich hodnot.")
        .Put(15, 18, "2. Vypocet.")
        .Put(15, 19, "3. Konec.")
        .Put(44, 20, "Zvolena moznost:");
    // The last Put also sets the expected cursor: 16 characters from column 44 leave it at column
    // 60 of row 20.
    return screen;
}

void ExpectScreen(const ExpectedScreen& expected) {
    for (int row = 1; row <= expected.height; ++row)
        EXPECT_EQ(TestConsoleRowText(row), expected.rows[static_cast<std::size_t>(row - 1)])
            << "row " << row;
    // Wrong cells are counted so that a wrong colour gives one failure instead of one for each
    // cell.
    int wrongAttributes = 0;
    for (int row = 1; row <= expected.height; ++row)
        for (int column = 1; column <= expected.width; ++column)
            if (TestConsoleAttributeAt(column, row) != kWhiteOnGreen)
                ++wrongAttributes;
    EXPECT_EQ(wrongAttributes, 0) << "cells not in white on green";
    EXPECT_EQ(TestConsoleCursorColumn(), expected.cursorColumn);
    EXPECT_EQ(TestConsoleCursorRow(), expected.cursorRow);
}

std::vector<std::string> EnterValues(const double (&values)[13]) {
    std::vector<std::string> lines = {"1"};
    for (int k = 1; k <= 13; ++k) {
        if (std::isnan(values[k - 1]))
            continue;
        std::ostringstream value;
        // Seventeen significant digits are enough for a double to be read back exactly.
        value.precision(17);
        value << values[k - 1];
        // Each value takes three lines: 0.5 as the first variable is typed as 1, 1, 0.5.
        lines.insert(lines.end(), {"1", std::to_string(k), value.str()});
    }
    lines.push_back("2");
    return lines;
}

std::string ReadFixture(const std::string& name) {
    // Binary mode keeps line endings as stored. A file that can't be opened gives an empty string,
    // not an error.
    std::ifstream file(std::string(PRUNIK_FIXTURE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace prunik::dialogue
