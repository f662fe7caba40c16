// The program on consoles of other sizes than 80 x 25, and the console given
// back as it was when the program ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "console/TestConsole.h"
#include "dialogue/MainMenu.h"
#include "tests/dialogue/SessionFixture.h"

namespace prunik::dialogue {

using namespace prunik::console;
using namespace prunik::dialogue;

namespace {

// Plays whole scripted sessions on test consoles of several sizes and checks what they leave
// behind. A wide console is compared with an 80-column one of the same height, cell by cell,
// through snapshots. Other tests check that a console too small is refused untouched, and that
// each way of ending restores the start attribute, which is the constant below. All sessions share
// one test console, so its state must be read or captured before the next session replaces it.
constexpr std::uint8_t kStartAttribute = 0x07;

// What a session left on the console: every row's text and attributes, and
// the cursor.
struct Shown {
    // Both vectors are indexed from 0 while the console counts rows from 1, so row 1 is text[0]
    // and attributes[0].
    std::vector<std::string> text;
    std::vector<std::vector<std::uint8_t>> attributes;
    int cursorColumn, cursorRow;
};

// Reads the console as the last session left it, so it must be called before another RunSession.
// The width and height have to be those of that session.
Shown Capture(int width, int height) {
    Shown shown{{}, {}, TestConsoleCursorColumn(), TestConsoleCursorRow()};
    for (int row = 1; row <= height; ++row) {
        shown.text.push_back(TestConsoleRowText(row));
        std::vector<std::uint8_t> attributes;
        for (int column = 1; column <= width; ++column)
            attributes.push_back(TestConsoleAttributeAt(column, row));
        shown.attributes.push_back(attributes);
    }
    return shown;
}

// The input lines that enter all 13 values and, with compute, the main menu's choice 2 that starts
// the run.
std::vector<std::string> Session(const double (&values)[13], bool compute) {
    std::vector<std::string> lines = EnterValues(values);
    if (compute)
        lines.push_back("2");
    return lines;
}

TEST(ConsoleSize, AWiderConsoleShowsTheEightyColumnScreensInItsFirstColumns) {
    const double example[13] = {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5};
    // Two pairs of lines: the control data run past row 25 and scroll it.
    const double fourPoints[13] = {0, 1, -1, -1, 1, 3, 5, -1, 2, -1, 120, 3, 6};
    struct Case {
        const char* what;
        std::vector<std::string> lines;
    };
    // In the scripts typed out here, the first 1 opens the input dialog, the second starts an
    // entry, 7 names the variable and 2.5 is its value. In the last script one 2 leaves the dialog
    // and the next asks for the computation, which finds the other variables unset.
    const Case sessions[] = {
        {"main menu", {}},
        {"input dialog after an entry", {"1", "1", "7", "2.5"}},
        {"a rejected value", {"1", "1", "7", "2.5", "1", "7", "3,5"}},
        {"results of the worked example", Session(example, true)},
        {"results of four points", Session(fourPoints, true)},
        {"an incomplete table", {"1", "1", "7", "2.5", "2", "2"}},
    };
    struct Size {
        int width, height;
    };
    // The size of 120 x 25 widens the console without adding rows, so the four points' results
    // scroll there as they do on 80 x 25.
    for (const Size size : {Size{120, 40}, Size{200, 50}, Size{120, 25}}) {
        for (const Case& session : sessions) {
            SCOPED_TRACE(testing::Message()
                         << session.what << " on " << size.width << " x " << size.height);
            // The narrow run has the same height as the wide one, so both scroll alike and only
            // the width can make a difference.
            ASSERT_TRUE(RunSession(session.lines, ScriptEnd::Waiting, 80, size.height).waiting);
            const Shown narrow = Capture(80, size.height);
            ASSERT_TRUE(
                RunSession(session.lines, ScriptEnd::Waiting, size.width, size.height).waiting);
            const Shown wide = Capture(size.width, size.height);
            for (int row = 0; row < size.height; ++row) {
                const auto r = static_cast<std::size_t>(row);
                EXPECT_EQ(wide.text[r].substr(0, 80), narrow.text[r]) << "row " << row + 1;
                // Text that wrapped at the wide console's edge instead of at column 80 would show
                // up here: on 120 columns the last 40 must be blank in every row.
                EXPECT_EQ(wide.text[r].substr(80), std::string(size.width - 80, ' '))
                    << "row " << row + 1;
                EXPECT_EQ(std::vector<std::uint8_t>(wide.attributes[r].begin(),
                                                    wide.attributes[r].begin() + 80),
                          narrow.attributes[r])
                    << "row " << row + 1;
            }
            EXPECT_EQ(wide.cursorColumn, narrow.cursorColumn);
            EXPECT_EQ(wide.cursorRow, narrow.cursorRow);
        }
    }
}

// The refusal comes before any output and before any input is read: the scripted 1 stays unread,
// and the attribute is still the one the console started with.
TEST(ConsoleSize, AConsoleTooSmallIsRefusedBeforeAnythingIsDrawn) {
    struct Case {
        int width, height;
        const char* message;
    };
    // 79 columns and 22 rows are each one short of the need. A console of 200 columns is reported
    // as having 80, because the program counts no more than the columns it uses.
    const Case cases[] = {
        {79, 25,
         "prunik: the console has 79 columns and 25 rows; "
         "Prunik needs at least 80 columns and 23 rows\n"},
        {60, 20,
         "prunik: the console has 60 columns and 20 rows; "
         "Prunik needs at least 80 columns and 23 rows\n"},
        {80, 22,
         "prunik: the console has 80 columns and 22 rows; "
         "Prunik needs at least 80 columns and 23 rows\n"},
        {200, 22,
         "prunik: the console has 80 columns and 22 rows; "
         "Prunik needs at least 80 columns and 23 rows\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
        SessionEnd end = RunSession({"1"}, ScriptEnd::Waiting, row.width, row.height);
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.status, 1);
        EXPECT_EQ(TestConsoleErrorOutput(), row.message);
        EXPECT_EQ(TestConsoleOutput(), "");
        EXPECT_EQ(TestConsoleLinesRead(), 0);
        EXPECT_EQ(TestConsoleAttribute(), kStartAttribute);
    }
    // A Windows console's window of 20 rows over a buffer of 300: the rows
    // that count are the window's.
    TestConsoleReset(80, 300);
    // The visible rows are set after the reset and before InitConsole, so the program starts with
    // the small window already in place. These steps are done by hand because RunSession is given
    // only a width and a height.
    TestConsoleSetVisibleRows(20);
    InitConsole();
    try {
        RunProgram();
    } catch (const TestConsoleExit& exit) {
        EXPECT_EQ(exit.status, 1);
    }
    EXPECT_EQ(TestConsoleErrorOutput(),
              "prunik: the console has 80 columns and 20 rows; "
              "Prunik needs at least 80 columns and 23 rows\n");
    // The smallest console that the screens fit.
    EXPECT_TRUE(RunSession({}, ScriptEnd::Waiting, 80, kScreenRowsNeeded).waiting);
    // A console of exactly the needed size passes, so only smaller ones are refused.
    EXPECT_EQ(TestConsoleErrorOutput(), "");
}

// A fresh row means column 1 of a row with nothing typed on it. The menu's prompt ends on row 20,
// so when the input ends there the program itself has to move on to row 21; after a closing entry
// it must not add another empty row.
TEST(ConsoleSize, TheEndGivesTheConsoleItsAttributeAndAFreshRow) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int status;
        int cursorColumn, cursorRow;
    };
    const Case cases[] = {
        // The Enter of the closing entry has already taken the cursor to a
        // fresh row.
        {"the closing read", {"3", "0"}, 0, 1, 22},
        // The input ends with the cursor after the menu's prompt.
        {"the end of the input at the main menu", {}, 0, 1, 21},
        {"the end of the input in the dialog", {"1"}, 0, 1, 21},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        SessionEnd end = RunSession(row.lines, ScriptEnd::EndOfInput);
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.status, row.status);
        EXPECT_EQ(TestConsoleAttribute(), kStartAttribute);
        EXPECT_EQ(TestConsoleCursorColumn(), row.cursorColumn);
        EXPECT_EQ(TestConsoleCursorRow(), row.cursorRow);
        // The last screen stays: the main menu's first title is still there.
        EXPECT_EQ(TestConsoleRowText(5).substr(19, 28), "P R O G R A M    P R U N I K");
    }
    // A failing write: the console is given back before the message.
    TestConsoleReset(80, 25);
    // RunProgram is not called in this part, so the attribute must be restored by the failing
    // write's own way out, from what InitConsole found.
    InitConsole();
    // These colours make the attribute 0x2F, so finding 0x07 at the end proves that it was put
    // back.
    SetTextBackground(2);
    SetTextColor(15);
    TestConsoleFailWrites(5);
    try {
        WriteText("x");
        // ADD_FAILURE, unlike FAIL, does not leave the test, so the attribute below is checked
        // even when the write goes through.
        ADD_FAILURE() << "the failed write did not end the program";
    } catch (const TestConsoleExit& exit) {
        EXPECT_EQ(exit.status, kIoErrorExitStatus);
    }
    EXPECT_EQ(TestConsoleAttribute(), kStartAttribute);
}

}  // namespace

}  // namespace prunik::dialogue
