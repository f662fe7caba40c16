// The program start, the main menu and the closing read, on the test console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/TestConsole.h"
#include "dialogue/MainMenu.h"
#include "tests/dialogue/SessionFixture.h"

namespace prunik::dialogue {

using namespace prunik::console;

namespace {

TEST(MainMenu, IsDrawnWhiteOnGreenAndWaitsAfterThePrompt) {
    SessionEnd end = RunSession({});
    ASSERT_TRUE(end.waiting);
    ExpectedScreen screen = MainMenuScreen();
    screen.cursorColumn = 60;
    screen.cursorRow = 20;
    ExpectScreen(screen);
}

TEST(MainMenu, UnlistedChoicesDrawTheMenuAgain) {
    // Numbers outside 1 to 3, and tokens that are no whole number.
    for (const char* entry : {"0", "4", "99", "-1", "abc", "1.5", "2147483648", "$FFFFFFFF"}) {
        SessionEnd end = RunSession({entry});
        ASSERT_TRUE(end.waiting) << entry;
        EXPECT_EQ(TestConsoleLinesRead(), 1) << entry;
        ExpectedScreen screen = MainMenuScreen();
        screen.cursorColumn = 60;
        screen.cursorRow = 20;
        SCOPED_TRACE(entry);
        ExpectScreen(screen);
    }
}

TEST(MainMenu, ChoiceThreeWaitsForOneMoreEntryWithoutAPrompt) {
    SessionEnd end = RunSession({"3"});
    ASSERT_TRUE(end.waiting);
    ExpectedScreen screen = MainMenuScreen();
    screen.Put(60, 20, "3\n");
    ExpectScreen(screen);
}

TEST(MainMenu, TheClosingReadEndsOnAnEntryWithExitCodeZero) {
    struct Case {
        std::vector<std::string> lines;
        int linesRead;
    };
    const Case cases[] = {
        {{"3", "5"}, 2},    {{"+3", "", "   ", "5"}, 4},  // empty lines are skipped
        {{"$3", "abc"}, 2},                               // any entry ends it
        {{"0x3", "1"}, 2},  {{" 3 7"}, 1},                // the 7 on the same line ends it at once
        {{"3"}, 1},                                       // and so does the end of the input
    };
    for (const Case& row : cases) {
        SessionEnd end = RunSession(row.lines, ScriptEnd::EndOfInput);
        SCOPED_TRACE(row.lines.front());
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(TestConsoleLinesRead(), row.linesRead);
    }
}

TEST(MainMenu, TheEndOfInputEndsTheProgram) {
    // The menu's reads then give 0 for ever: the program ends instead of
    // drawing the menu again and again.
    SessionEnd end = RunSession({"0", "7"}, ScriptEnd::EndOfInput);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0);
}

TEST(MainMenu, ChoiceOneAndTwoOnOneLineOpenAndLeaveTheDialog) {
    // The dialog takes the 2 as its own sub-choice and returns at once.
    SessionEnd end = RunSession({"1 2"});
    ASSERT_TRUE(end.waiting);
    EXPECT_EQ(TestConsoleLinesRead(), 1);
    ExpectedScreen screen = MainMenuScreen();
    screen.cursorColumn = 60;
    screen.cursorRow = 20;
    ExpectScreen(screen);
}

}  // namespace

}  // namespace prunik::dialogue
