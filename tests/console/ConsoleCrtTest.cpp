// The console module over the in-memory test console: colours, cursor
// placement, clearing, and the failure of a console that isn't one.
#include <gtest/gtest.h>

#include <string>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "console/TestConsole.h"

namespace prunik::console {

using namespace prunik::console;

namespace {

// Runs the console module against a fresh in-memory console for each case, then reads the outcome
// back both from the shared ConsoleCrt record and from the test console's cells, cursor and error
// output. The reset has to come before InitConsole, which fills the record from the console it
// finds. Some tests then write to the record directly to set up an attribute or a window. The end
// of the program arrives as a thrown TestConsoleExit, so a test can catch it and go on to check
// what was reported.
void StartConsole(int width, int height, std::uint32_t notConsoleError = 0) {
    TestConsoleReset(width, height, notConsoleError);
    InitConsole();
}

// The window's edges count from 0 and are inclusive, so a buffer of 80 by 300 gives 79 and 299,
// while BufferSize holds the plain counts.
TEST(ConsoleCrt, InitialisationTakesTheWholeBufferAndItsAttribute) {
    StartConsole(80, 300);
    EXPECT_EQ(ConsoleCrt.TextWindow.left, 0);
    EXPECT_EQ(ConsoleCrt.TextWindow.top, 0);
    EXPECT_EQ(ConsoleCrt.TextWindow.right, 79);
    EXPECT_EQ(ConsoleCrt.TextWindow.bottom, 299);
    EXPECT_EQ(ConsoleCrt.BufferSize.width, 80);
    EXPECT_EQ(ConsoleCrt.BufferSize.height, 300);
    EXPECT_EQ(ConsoleCrt.CurrentAttribute, 0x07);
}

// One change of colour: the attribute before it, which of the two setters is called with what
// colour, and the whole attribute byte after it.
struct ColourCase {
    std::uint8_t startAttribute;
    bool background;  // SetTextBackground, else SetTextColor
    std::uint8_t colour;
    std::uint8_t expected;
};

// The background is the high nibble of the attribute and the text colour the low one, and only the
// low four bits of a colour count. Background 18 is 0x12, so its 2 turns 0x07 into 0x27; text
// colour 16 is 0x10, so its 0 turns 0x2F into 0x20.
TEST(ConsoleCrt, ColourChangesTouchOnlyTheirNibble) {
    const ColourCase cases[] = {
        {0x07, true, 2, 0x27},   {0x27, false, 15, 0x2F}, {0x2F, false, 16, 0x20},
        {0x2F, true, 255, 0xFF}, {0x07, true, 18, 0x27},  {0x2F, false, 0x9A, 0x2A},
    };
    for (const ColourCase& row : cases) {
        StartConsole(80, 25);
        // Only the record is changed here, not the console, so the setter has to take the nibble
        // it keeps from the record.
        ConsoleCrt.CurrentAttribute = row.startAttribute;
        if (row.background)
            SetTextBackground(row.colour);
        else
            SetTextColor(row.colour);
        SCOPED_TRACE(testing::Message()
                     << "start " << int(row.startAttribute) << " colour " << int(row.colour));
        EXPECT_EQ(ConsoleCrt.CurrentAttribute, row.expected);
        // The console itself was given the new attribute.
        EXPECT_EQ(TestConsoleAttribute(), row.expected);
    }
}

// Positions count from 1 and the last column and row are still inside: 80 and 25 are taken, 81, 26
// and 0 are not. A refused move changes neither coordinate, so (81, 1) leaves the row at 5 too.
TEST(ConsoleCrt, MoveCursorIgnoresPositionsOutsideTheWindow) {
    struct Case {
        std::int16_t column, row;
        int expectedColumn, expectedRow;
    };
    // The cursor starts at (10, 5) each time.
    const Case cases[] = {{80, 1, 80, 1}, {1, 25, 1, 25}, {81, 1, 10, 5},  {0, 1, 10, 5},
                          {1, 0, 10, 5},  {1, 26, 10, 5}, {-1, -1, 10, 5}, {32767, 1, 10, 5}};
    for (const Case& row : cases) {
        StartConsole(80, 25);
        // A start away from every target and from the home position tells an ignored move from one
        // that was clamped or sent home.
        MoveCursor(10, 5);
        MoveCursor(row.column, row.row);
        SCOPED_TRACE(testing::Message() << "MoveCursor(" << row.column << ", " << row.row << ")");
        EXPECT_EQ(TestConsoleCursorColumn(), row.expectedColumn);
        EXPECT_EQ(TestConsoleCursorRow(), row.expectedRow);
    }
}

TEST(ConsoleCrt, MoveCursorCountsFromTheTopOfTheBufferAfterScrolling) {
    StartConsole(80, 300);
    for (int line = 0; line < 120; ++line)
        WriteText("line\n");
    // 120 line ends from row 1 lead to row 121, still inside the 300 rows, so no row has been lost
    // off the top and row 1 is the buffer's first.
    ASSERT_EQ(TestConsoleCursorRow(), 121);
    MoveCursor(1, 1);
    EXPECT_EQ(TestConsoleCursorColumn(), 1);
    EXPECT_EQ(TestConsoleCursorRow(), 1);
}

// The number of fills must not grow with the rows: 300 rows still take two. Background 2 and text
// colour 15 make the attribute 0x2F that each blank cell must carry.
TEST(ConsoleCrt, ClearScreenBlanksTheWholeBufferWithTwoFills) {
    StartConsole(80, 300);
    SetTextBackground(2);
    SetTextColor(15);
    for (int line = 0; line < 300; ++line)
        WriteText("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n");
    // The cursor is put away from the top left corner so that its place at (1, 1) afterwards is
    // the work of ClearScreen.
    MoveCursor(40, 200);
    int fillsBefore = TestConsoleFillCalls();
    ClearScreen();
    EXPECT_EQ(TestConsoleFillCalls() - fillsBefore, 2);
    // The wrong cells are counted and checked once, since an expectation for each of the 24000
    // cells could flood the report with failures.
    int wrongCells = 0;
    for (int row = 1; row <= 300; ++row)
        for (int column = 1; column <= 80; ++column)
            if (TestConsoleCharAt(column, row) != ' ' ||
                TestConsoleAttributeAt(column, row) != 0x2F)
                ++wrongCells;
    EXPECT_EQ(wrongCells, 0);
    EXPECT_EQ(TestConsoleCursorColumn(), 1);
    EXPECT_EQ(TestConsoleCursorRow(), 1);
}

TEST(ConsoleCrt, ClearScreenOfANarrowerWindowClearsOnlyItsRectangle) {
    // The 24 runs of 80 characters have no line ends and fill rows 1 to 24 by wrapping. Row 25
    // gets no text, which is why the check below stops at row 24.
    StartConsole(80, 25);
    for (int line = 0; line < 24; ++line)
        WriteText(std::string(80, 'x'));
    // Set after the text is written, so the x cells keep 0x07 and only cleared cells can show
    // 0x1E.
    ConsoleCrt.CurrentAttribute = 0x1E;
    ConsoleCrt.TextWindow = ConsoleRect{10, 4, 19, 6};  // columns 11-20, rows 5-7
    ClearScreen();
    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) {
            bool inside = column >= 11 && column <= 20 && row >= 5 && row <= 7;
            SCOPED_TRACE(testing::Message() << "cell " << column << "," << row);
            ASSERT_EQ(TestConsoleCharAt(column, row), inside ? ' ' : 'x');
            ASSERT_EQ(TestConsoleAttributeAt(column, row), inside ? 0x1E : 0x07);
        }
    }
    // The cursor goes to the window's own corner: the 0-based left 10 and top 4 are column 11 and
    // row 5.
    EXPECT_EQ(TestConsoleCursorColumn(), 11);
    EXPECT_EQ(TestConsoleCursorRow(), 5);
}

TEST(ConsoleCrt, AnEmptyWindowClearsNothing) {
    StartConsole(80, 25);
    // With inclusive edges the height is 5 - 6 + 1 = 0 rows, so there is nothing to fill.
    ConsoleCrt.TextWindow = ConsoleRect{10, 6, 19, 5};  // bottom above top
    int fillsBefore = TestConsoleFillCalls();
    ClearScreen();
    EXPECT_EQ(TestConsoleFillCalls(), fillsBefore);
}

// InitConsole keeps quiet about an output that is no console, and so do the colour and clearing
// calls; the first write reports it and ends the program.
TEST(ConsoleCrt, AStandardOutputThatIsNoConsoleStopsTheFirstWrite) {
    constexpr std::uint32_t kNotATerminal = 25;
    StartConsole(80, 25, kNotATerminal);
    // Nothing but the handle was set, and nothing has been reported yet.
    EXPECT_EQ(ConsoleCrt.BufferSize.width, 0);
    EXPECT_EQ(ConsoleCrt.BufferSize.height, 0);
    EXPECT_EQ(ConsoleCrt.TextWindow.right, 0);
    EXPECT_EQ(ConsoleCrt.CurrentAttribute, 0);
    EXPECT_NE(ConsoleCrt.OutputHandle, 0);
    SetTextBackground(2);
    ClearScreen();
    EXPECT_EQ(TestConsoleErrorOutput(), "");
    try {
        WriteText("P R O G R A M");
        FAIL() << "the write went through";
    } catch (const TestConsoleExit& exit) {
        EXPECT_EQ(exit.status, kIoErrorExitStatus);
    }
    EXPECT_EQ(TestConsoleOutput(), "");
    EXPECT_EQ(TestConsoleErrorOutput(),
              "prunik: I/O error 25 (test console error): standard output is not a console\n");

    // The program's hint on how to work without a console follows the reason.
    SetNotAConsoleHint("try the other way");
    StartConsole(80, 25, kNotATerminal);
    EXPECT_THROW(WriteText("P R O G R A M"), TestConsoleExit);
    EXPECT_EQ(TestConsoleErrorOutput(),
              "prunik: I/O error 25 (test console error): standard output is not a console; try "
              "the other way\n");
    // The hint survives StartConsole, as the second run shows, so it has to be taken back here or
    // it would appear in the messages of later tests.
    SetNotAConsoleHint("");
}

TEST(ConsoleCrt, AFailedWriteStopsTheProgramWithItsCode) {
    StartConsole(80, 25);
    // This write succeeds before failures are switched on, so the exit below can come only from
    // the second one.
    WriteText("first");
    TestConsoleFailWrites(5);
    try {
        WriteText("second");
        FAIL() << "the write went through";
    } catch (const TestConsoleExit& exit) {
        EXPECT_NE(exit.status, 0);
    }
    EXPECT_EQ(TestConsoleErrorOutput(),
              "prunik: I/O error 5 (test console error): writing to standard output failed\n");
}

// A loop over the ended input: the streams give the end at once on every read
// without asking the console again, so only the output shows that it never
// stops. The test console stops it after hundreds of screens, not after a few.
TEST(TestConsole, EndlessOutputAfterTheInputEndedIsARunaway) {
    const std::string screen(80 * 25, ' ');
    struct Case {
        bool inputEnded;  // a read found the end first
        int screens;      // then this many screens are written
        bool runaway;
    };
    const Case cases[] = {
        {true, 10, false},
        {true, 100000, true},
        {false, 1000, false},
    };
    for (const Case& row : cases) {
        StartConsole(80, 25);
        TestConsoleType("3");
        if (row.inputEnded) {
            // A negative character marks the end of the input, so this loop uses up the typed
            // entry and meets the end before the first screen is written.
            while (ReadInputCharacter() >= 0) {
            }
        }
        int written = 0;
        try {
            // A runaway leaves the loop by an exception before the increment, so written stays
            // below row.screens exactly when the test console stopped it.
            for (; written < row.screens; ++written) {
                (void)ReadInputCharacter();
                WriteText(screen);
                // Each turn reads one character and types at least one more, so the input never
                // ends and 1000 screens pass as a normal session.
                if (!row.inputEnded)
                    TestConsoleType("3");
            }
        } catch (const TestConsoleRunaway&) {
        }
        EXPECT_EQ(written < row.screens, row.runaway)
            << "ended " << row.inputEnded << ", " << row.screens << " screens";
    }
}

}  // namespace

}  // namespace prunik::console
