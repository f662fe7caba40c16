// Whole program sessions on the test console: a fresh start, scripted lines
// typed at the keyboard, and the screen compared cell for cell with the one
// expected.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/TestConsole.h"

namespace prunik::dialogue {

// How a session ended.
struct SessionEnd {
    bool exited;  // the program ended, with status
    int status;
    bool waiting;  // the program waits for a line after the last one typed
};

// Starts the program afresh (console, menu choice and variable table as at
// launch), types the lines and runs until the program ends or waits.
SessionEnd RunSession(std::initializer_list<std::string_view> lines,
                      console::ScriptEnd end = console::ScriptEnd::Waiting, int width = 80,
                      int height = 25);
SessionEnd RunSession(const std::vector<std::string>& lines,
                      console::ScriptEnd end = console::ScriptEnd::Waiting, int width = 80,
                      int height = 25);

// A screen as it should look: blank in white on green, with texts put at
// (column, row) positions and wrapped at the right edge as the console does.
struct ExpectedScreen {
    int width = 80, height = 25;
    std::vector<std::string> rows = std::vector<std::string>(25, std::string(80, ' '));

    ExpectedScreen() = default;
    ExpectedScreen(int w, int h)
        : width(w), height(h), rows(static_cast<std::size_t>(h), std::string(w, ' ')) {}
    int cursorColumn = 1, cursorRow = 1;

    ExpectedScreen& Put(int column, int row, std::string_view text);
    // Puts the text where the last one ended.
    ExpectedScreen& Write(std::string_view text) { return Put(cursorColumn, cursorRow, text); }
};

// The lines that enter the thirteen values through the input dialog, from the
// main menu back to the main menu; a variable given as NaN is left out.
std::vector<std::string> EnterValues(const double (&values)[13]);

// A file of tests/dialogue/fixtures.
std::string ReadFixture(const std::string& name);

// The main menu as ShowMenu draws it, waiting for the choice at (60, 20).
ExpectedScreen MainMenuScreen();

// Compares every cell of the test console with the expected screen, characters
// and attributes (all white on green), and the cursor.
void ExpectScreen(const ExpectedScreen& expected);

}  // namespace prunik::dialogue
