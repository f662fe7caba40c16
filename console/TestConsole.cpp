// The console services on the in-memory test console. It follows the Windows
// console: writing the last cell of a row moves the cursor to the start of the
// next row at once, a line feed moves it to column 1 of the next row, and
// moving past the bottom row scrolls the buffer up by one row. A console wider
// than the program's 80 columns is used as the Windows layer uses one: text
// wraps at column 80, fills count cells in the first 80 columns, and the
// clearing of the whole buffer blanks every cell.
#include "console/TestConsole.h"

#include <deque>
#include <string>
#include <vector>

#include "platform/console/ColumnWrap.h"
#include "platform/console/Console.h"

namespace prunik::console {

using namespace platform;

namespace {

// Reads at the end of the input after which the program counts as looping.
constexpr int kRunawayReads = 10000;
// Output after the end of the input after which the program counts as looping:
// hundreds of screens. The standard streams take the end once and never read
// again, so a loop over the ended input shows only as output without end.
constexpr std::size_t kRunawayOutput = std::size_t{1} << 20;
constexpr std::uint8_t kInitialAttribute = 0x07;

struct Cell {
    char character;
    std::uint8_t attribute;
};

// The whole test console.
struct TestConsoleState {
    int width, height;                // buffer size in cells
    std::vector<Cell> cells;          // row-major, width × height
    int cursorX, cursorY;             // 0-based cursor cell
    std::uint8_t attribute;           // attribute of text written now
    std::uint32_t notConsoleError;    // non-zero: the buffer query fails with it
    std::uint32_t writeError;         // non-zero: writes fail with it
    std::deque<std::string> typed;    // lines not yet taken by the program
    ScriptEnd scriptEnd;              // what comes after the last line
    std::string pendingInput;         // the rest of the line being read
    int linesRead;                    // lines taken so far
    int readsAfterEnd;                // reads made after the input ended
    int fillCalls;                    // character and attribute fills so far
    std::string output, errorOutput;  // the raw standard output and error
    std::size_t mark;                 // start of the output since the mark
    std::size_t writtenAfterEnd;      // output written since a read found the end
    bool restored;                    // the console was given back at the end
    int visibleRows;                  // rows shown at once; 0 for all of them
};

TestConsoleState Console{80,
                         25,
                         std::vector<Cell>(80 * 25, Cell{' ', kInitialAttribute}),
                         0,
                         0,
                         kInitialAttribute,
                         0,
                         0,
                         {},
                         ScriptEnd::EndOfInput,
                         {},
                         0,
                         0,
                         0,
                         {},
                         {},
                         0,
                         0,
                         false,
                         0};

Cell& CellAt(int x, int y) {
    return Console.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(Console.width) +
                         static_cast<std::size_t>(x)];
}

void NextRow() {
    Console.cursorX = 0;
    if (Console.cursorY + 1 < Console.height) {
        ++Console.cursorY;
        return;
    }
    // Scroll: every row moves up one, the new bottom row is blank in the
    // current attribute.
    Console.cells.erase(Console.cells.begin(), Console.cells.begin() + Console.width);
    Console.cells.insert(Console.cells.end(), static_cast<std::size_t>(Console.width),
                         Cell{' ', Console.attribute});
}

// Puts text on the screen as the console does with written or echoed text.
void Display(std::string_view text) {
    for (char character : text) {
        if (character == '\n') {
            NextRow();
            continue;
        }
        CellAt(Console.cursorX, Console.cursorY) = Cell{character, Console.attribute};
        if (++Console.cursorX == Console.width)
            NextRow();
    }
}

// The width of the buffer as the program sees it.
int ProgramWidth() {
    return Console.width < kConsoleColumns ? Console.width : kConsoleColumns;
}

template <typename Write>
void ForCells(std::uint32_t count, int x, int y, Write write) {
    const int width = ProgramWidth();
    if (x < 0 || y < 0 || x >= width || y >= Console.height)
        return;
    // The whole buffer as the program sees it is the whole console.
    if (x == 0 && y == 0 && count >= static_cast<std::uint32_t>(width * Console.height)) {
        for (Cell& cell : Console.cells)
            write(cell);
        return;
    }
    for (; count > 0 && y < Console.height; --count) {
        write(CellAt(x, y));
        if (++x == width) {
            x = 0;
            ++y;
        }
    }
}

}  // namespace

void TestConsoleReset(int width, int height, std::uint32_t notConsoleError) {
    Console = TestConsoleState{};
    Console.width = width;
    Console.height = height;
    Console.cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                         Cell{' ', kInitialAttribute});
    Console.attribute = kInitialAttribute;
    Console.notConsoleError = notConsoleError;
}

void TestConsoleSetVisibleRows(int rows) {
    Console.visibleRows = rows;
}

void TestConsoleFailWrites(std::uint32_t errorCode) {
    Console.writeError = errorCode;
}

void TestConsoleSetScriptEnd(ScriptEnd end) {
    Console.scriptEnd = end;
}

void TestConsoleType(std::string_view line) {
    Console.typed.emplace_back(line);
}

char TestConsoleCharAt(int column, int row) {
    return CellAt(column - 1, row - 1).character;
}

std::uint8_t TestConsoleAttributeAt(int column, int row) {
    return CellAt(column - 1, row - 1).attribute;
}

std::string TestConsoleRowText(int row) {
    std::string text;
    for (int x = 0; x < Console.width; ++x)
        text += CellAt(x, row - 1).character;
    return text;
}

int TestConsoleCursorColumn() {
    return Console.cursorX + 1;
}
int TestConsoleCursorRow() {
    return Console.cursorY + 1;
}
std::uint8_t TestConsoleAttribute() {
    return Console.attribute;
}
const std::string& TestConsoleOutput() {
    return Console.output;
}
const std::string& TestConsoleErrorOutput() {
    return Console.errorOutput;
}
int TestConsoleLinesRead() {
    return Console.linesRead;
}
int TestConsoleFillCalls() {
    return Console.fillCalls;
}
void TestConsoleMarkOutput() {
    Console.mark = Console.output.size();
}
std::string TestConsoleOutputSinceMark() {
    return Console.output.substr(Console.mark);
}

}  // namespace prunik::console

// The console services themselves, which the console module calls in the platform layer's names.
namespace prunik::platform {

using namespace console;

bool PlatformOpen(StandardStream, std::uint32_t&) {
    return true;
}

// The test console's one buffer has no real handle; any fixed value does.
PlatformHandle PlatformOutputHandle() {
    return 1;
}

bool PlatformQueryBuffer(PlatformHandle, PlatformBufferInfo& info, std::uint32_t& errorCode) {
    if (Console.notConsoleError != 0) {
        errorCode = Console.notConsoleError;
        return false;
    }
    info = PlatformBufferInfo{
        static_cast<std::int16_t>(ProgramWidth()), static_cast<std::int16_t>(Console.height),
        static_cast<std::int16_t>(Console.visibleRows > 0 ? Console.visibleRows : Console.height),
        kInitialAttribute};
    return true;
}

void PlatformSetAttribute(PlatformHandle, std::uint8_t attribute) {
    if (Console.notConsoleError == 0)
        Console.attribute = attribute;
}

void PlatformSetCursor(PlatformHandle, std::int16_t x, std::int16_t y) {
    if (Console.notConsoleError != 0 || x < 0 || y < 0 || x >= Console.width || y >= Console.height)
        return;
    Console.cursorX = x;
    Console.cursorY = y;
}

void PlatformFillCharacter(PlatformHandle, char character, std::uint32_t count, std::int16_t x,
                           std::int16_t y) {
    if (Console.notConsoleError != 0)
        return;
    ++Console.fillCalls;
    ForCells(count, x, y, [character](Cell& cell) { cell.character = character; });
}

void PlatformFillAttribute(PlatformHandle, std::uint8_t attribute, std::uint32_t count,
                           std::int16_t x, std::int16_t y) {
    if (Console.notConsoleError != 0)
        return;
    ++Console.fillCalls;
    ForCells(count, x, y, [attribute](Cell& cell) { cell.attribute = attribute; });
}

bool PlatformWriteOutput(const char* text, std::size_t length, std::uint32_t& errorCode) {
    if (Console.writeError != 0) {
        errorCode = Console.writeError;
        return false;
    }
    if (Console.readsAfterEnd > 0) {
        Console.writtenAfterEnd += length;
        if (Console.writtenAfterEnd > kRunawayOutput)
            throw TestConsoleRunaway{};
    }
    std::string_view written(text, length);
    Console.output += written;
    if (Console.notConsoleError == 0) {
        if (Console.width > kConsoleColumns) {
            std::string wrapped;
            int column = Console.cursorX;  // Display moves the cursor itself
            WrapAtColumn(written, kConsoleColumns, WrapStyle::AtOnce, "\n", column, wrapped);
            Display(wrapped);
        } else {
            Display(written);
        }
    }
    return true;
}

// Every text is on the test console as it is written.
bool PlatformFlushOutput(std::uint32_t&) {
    return true;
}

bool PlatformInputIsTaken() {
    return !Console.pendingInput.empty();
}

int PlatformReadInput() {
    if (Console.pendingInput.empty()) {
        if (Console.typed.empty()) {
            if (Console.scriptEnd == ScriptEnd::Waiting)
                throw TestConsoleWaiting{};
            if (++Console.readsAfterEnd > kRunawayReads)
                throw TestConsoleRunaway{};
            return -1;
        }
        // The console's line input: the line is echoed where the cursor is,
        // and Enter moves to the start of the next row.
        std::string line = Console.typed.front();
        Console.typed.pop_front();
        ++Console.linesRead;
        Display(line);
        Display("\n");
        Console.pendingInput = line + "\n";
    }
    auto character = static_cast<unsigned char>(Console.pendingInput.front());
    Console.pendingInput.erase(0, 1);
    return character;
}

void PlatformWriteError(const char* text, std::size_t length) {
    Console.errorOutput.append(text, length);
}

const char* PlatformErrorText(std::uint32_t) {
    return "test console error";
}

void PlatformRestoreConsole() {
    if (Console.notConsoleError != 0 || Console.restored)
        return;
    Console.restored = true;
    Console.attribute = kInitialAttribute;
    if (Console.cursorX != 0)
        Display("\n");
}

void PlatformExit(int status) {
    PlatformRestoreConsole();
    throw TestConsoleExit{status};
}

}  // namespace prunik::platform
