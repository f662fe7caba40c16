// The operations the dialogue's screens share: the line of blanks and the row
// clearing, on the test console (the closing read is the main menu's test's).
#include <gtest/gtest.h>

#include <string>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "console/TestConsole.h"
#include "dialogue/DialogueOperations.h"

namespace prunik::dialogue {

using namespace prunik::console;
using namespace prunik::dialogue;

namespace {

TEST(WriteBlankLine, CoversTheRestOfTheRowAndMovesOneRowDown) {
    TestConsoleReset(80, 25);
    InitConsole();
    SetTextBackground(2);
    SetTextColor(15);
    ClearScreen();
    WriteText(std::string(80 * 3, 'x'));
    MoveCursor(31, 1);
    WriteBlankLine();
    EXPECT_EQ(TestConsoleRowText(1), std::string(30, 'x') + std::string(50, ' '));
    EXPECT_EQ(TestConsoleRowText(2), std::string(30, ' ') + std::string(50, 'x'));
    EXPECT_EQ(TestConsoleCursorColumn(), 31);
    EXPECT_EQ(TestConsoleCursorRow(), 2);
}

TEST(ClearRows, BlanksColumnsOneTo79AndLeavesColumn80) {
    TestConsoleReset(80, 25);
    InitConsole();
    WriteText(std::string(80 * 5, 'x'));
    ClearRows(2, 3);
    EXPECT_EQ(TestConsoleRowText(1), std::string(80, 'x'));
    EXPECT_EQ(TestConsoleRowText(2), std::string(79, ' ') + "x");
    EXPECT_EQ(TestConsoleRowText(3), std::string(79, ' ') + "x");
    EXPECT_EQ(TestConsoleRowText(4), std::string(80, 'x'));
    EXPECT_EQ(TestConsoleCursorColumn(), 80);
    EXPECT_EQ(TestConsoleCursorRow(), 3);
    // A range that runs backwards does nothing.
    TestConsoleMarkOutput();
    ClearRows(5, 4);
    EXPECT_EQ(TestConsoleOutputSinceMark(), "");
}

}  // namespace

}  // namespace prunik::dialogue
