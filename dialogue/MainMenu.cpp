#include "dialogue/MainMenu.h"

#include <string>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "dialogue/ComputationRun.h"
#include "dialogue/DialogueOperations.h"
#include "dialogue/InputDialog.h"
#include "dialogue/NumberReading.h"

namespace prunik::dialogue {

using namespace console;
using namespace platform;

std::int32_t MenuChoice = 0;

namespace {

// The colours of every screen: white on green.
constexpr std::uint8_t kBackgroundGreen = 2;
constexpr std::uint8_t kForegroundWhite = 15;

// Exit status of a program refused by a console too small for its screens.
constexpr int kConsoleTooSmallExitStatus = 1;

// A console too small for the screens is refused before anything is drawn.
// The check needs the console's size: when standard output is no console, the
// first write reports that instead.
void RefuseTooSmallConsole() {
    const ConsoleSize& size = ConsoleCrt.BufferSize;
    if (size.width == 0)
        return;
    const std::int16_t rows =
        ConsoleCrt.VisibleRows < size.height ? ConsoleCrt.VisibleRows : size.height;
    if (size.width >= kConsoleColumns && rows >= kScreenRowsNeeded)
        return;
    StopWithMessage("the console has " + std::to_string(size.width) + " columns and " +
                        std::to_string(rows) + " rows; Prunik needs at least " +
                        std::to_string(kConsoleColumns) + " columns and " +
                        std::to_string(kScreenRowsNeeded) + " rows",
                    kConsoleTooSmallExitStatus);
}

}  // namespace

void RunProgram() {
    RefuseTooSmallConsole();
    SetTextBackground(kBackgroundGreen);
    SetTextColor(kForegroundWhite);
    for (;;) {
        ShowMenu(kMenuTitle1, kMenuTitle2, kMenuTitle3, MenuChoice);
        // Once the input has ended every read gives 0: the menu would come back
        // without end, so the program finishes as if the user had chosen 3.
        if (MenuChoice == 3 || LastReadStatus() == ReadStatus::InputEnded)
            FinishProgram();
        if (MenuChoice == 1)
            RunInputDialog();
        if (MenuChoice == 2)
            RunComputation();
    }
}

void ShowMenu(const char* title1, const char* title2, const char* title3, std::int32_t& choice) {
    ClearScreen();
    struct Placed {
        std::int16_t column, row;
        const char* text;
    };
    const Placed texts[] = {
        {20, 5, title1},
        {5, 7, title2},
        {5, 9, title3},
        {5, 15, "Program se ovlada volbou z nabidnutych moznosti - napiseme jeji cislo"},
        {5, 16, "a odesleme klavesou ENTER."},
        {5, 17, "Moznosti: 1. Zadani vstupnich hodnot."},
        {15, 18, "2. Vypocet."},
        {15, 19, "3. Konec."},
        {44, 20, "Zvolena moznost:"},
    };
    for (const Placed& placed : texts) {
        MoveCursor(placed.column, placed.row);
        WriteText(placed.text);
    }
    // Anything that isn't a whole number reads as 0, an unlisted choice.
    choice = ReadWholeNumber();
}

}  // namespace prunik::dialogue
